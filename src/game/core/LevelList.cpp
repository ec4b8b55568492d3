// LevelList: tiles, locks and the open-tile load.
#include "LevelList.h"

#include "GameManager.h"
#include "Progress.h"
#include "engine/Components.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/StoryTweens.h"
#include "game/feedback/SoundManager.h"
#include "platform/Overlay.h"

namespace pt {

static constexpr Color kLockedTint{0.55f, 0.55f, 0.6f, 1};

// The level scenes of the build: Level0, Level1, ... up to the first one missing.
// The levels of the build list, counted once: the list does not change while the game runs.
int LevelList::countLevels() const {
    int n = 0;
    while (n < kMaxLevels && world().hasScene("Level" + std::to_string(n)))
        ++n;
    return n;
}

void LevelList::awake() {
    levels_ = countLevels();
    build();
}

// One tile per level: the slot, its picture, its number, a star and a lock.
void LevelList::build() {
    if (!grid) return;
    const Vec2 t = tileSize;
    for (int i = 0; i < levels_; ++i) {
        Image& slot = overlay::image(*grid, "Tile" + std::to_string(i + 1), "ui_slot", t);
        Object& tile = slot.object();
        std::string picture = i < int(pictures.size()) ? pictures[size_t(i)] : "";
        if (!picture.empty())
            overlay::image(tile, "Picture", picture, {t.x * 0.62f, t.y * 0.62f}, {0, t.y * 0.08f, 0})
                .raycastTarget = false;
        overlay::label(tile, "Number", std::to_string(i + 1), {t.x * 0.5f, t.y * 0.36f}, int(t.y * 0.24f),
                       {-t.x * 0.27f, -t.y * 0.3f, 0}, {1, 1, 1, 1})
            .outline = {0.23f, 0.16f, 0.23f, 1};
        overlay::image(tile, "Star", "ui_star_gold", {t.x * 0.4f, t.y * 0.4f}, {t.x * 0.28f, -t.y * 0.28f, 0})
            .raycastTarget = false;
        overlay::image(tile, "Lock", "item_padlock", {t.x * 0.42f, t.y * 0.42f},
                       {t.x * 0.25f, -t.y * 0.25f, 0})
            .raycastTarget = false;
        Ref<LevelList> self = this;
        tile.addComponent<Button>()->listeners.push_back([self, i] {
            if (self) self->tapTile(i);
        });
        tiles_.push_back(&tile);
    }
    refresh();
}

bool LevelList::isOpen(int level) const {
    const Prefs& prefs = world().prefs;
    int n = levels_;
    if (level < 0 || level >= n) return false;
    return isSolved(prefs, level, n) || level == prefs.getInt("CurrentLevel") ||
           (level > 0 && isSolved(prefs, level - 1, n));
}

// Stars and locks as the stored progress says.
void LevelList::refresh() {
    int n = levels_;
    for (int i = 0; i < int(tiles_.size()); ++i) {
        Object* tile = tiles_[size_t(i)].get();
        if (!tile) continue;
        if (Object* star = tile->find("Star")) star->setActive(isSolved(world().prefs, i, n));
        if (Object* lock = tile->find("Lock")) lock->setActive(!isOpen(i));
        // A locked level's picture is greyed, so the lock reads before the tap.
        if (Object* picture = tile->find("Picture"))
            picture->getComponent<Image>()->color = isOpen(i) ? Color{1, 1, 1, 1} : kLockedTint;
    }
}

void LevelList::Open() {
    if (!panel) return;
    refresh();
    panel->setActive(true);
    SoundManager::i->Play("uitap");
}

void LevelList::Close() {
    if (!panel || !panel->activeSelf()) return;
    panel->setActive(false);
    SoundManager::i->Play("uitap");
}

void LevelList::update() {
    if (panel && panel->activeInHierarchy() && world().backPressed()) Close();
}

void LevelList::tapTile(int level) {
    Object* tile = level < int(tiles_.size()) ? tiles_[size_t(level)].get() : nullptr;
    if (!tile) return;
    if (!isOpen(level)) {
        // A shake the player cannot miss, back to straight: six swings of 14 degrees, while the
        // lock, which says why, jumps up to half as large again and back. With reduced motion
        // nothing moves: the lock fades to a third and back, twice.
        killTweens(*tile);
        tile->localEuler = {0, 0, 0};
        Object* lock = tile->find("Lock");
        if (lock) {
            killTweens(*lock);
            lock->localScale = {1, 1, 1};
        }
        if (CameraShake::reducedMotion) {
            if (auto* img = lock ? lock->getComponent<Image>() : nullptr) {
                img->color.a = 1;
                doFade(*img, 0.3f, 0.25f).setEase(Ease::InOutSine).setLoops(4, LoopType::Yoyo);
            }
        } else {
            story::localRotate(*tile, {0, 0, 14}, 0.05f).setLoops(6, LoopType::Yoyo);
            if (lock) story::scale(*lock, {1.5f, 1.5f, 1}, 0.15f).setLoops(2, LoopType::Yoyo);
        }
        SoundManager::i->Play("locked");
        return;
    }
    if (GameManager::instance) GameManager::instance->PlayLevel("Level" + std::to_string(level));
}

void LevelList::describe(TypeBuilder<LevelList>& b) {
    b.field("panel", &LevelList::panel)
        .field("grid", &LevelList::grid)
        .field("pictures", &LevelList::pictures)
        .field("tileSize", &LevelList::tileSize)
        .op("Open", &LevelList::Open)
        .op("Close", &LevelList::Close);
}

} // namespace pt
