// Autoplay: reads the scene, plans the next gesture, and keeps the sequence's books.
#include "Autoplay.h"

#include "engine/Components.h"
#include "engine/Physics2D.h"
#include "engine/Registry.h"
#include "game/core/GameManager.h"
#include "game/core/LevelEssentials.h"
#include "game/levels/BoyEscapeLevel.h"
#include "game/mechanics/DragAndDrop.h"
#include "game/mechanics/LipStickFunctionality.h"
#include "game/mechanics/PairSelection.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>

namespace pt {

// ---- Finger ----

void Finger::tap(Vec2 p, int holdFrames) {
    // The press takes one step and holdFrames - 1 empty steps follow, so tap(p, 2) queues Down,
    // one empty step, then Up. A count of 0 or 1 puts Up directly after Down.
    press(p);
    idle(std::max(0, holdFrames - 1));
    release();
}

void Finger::press(Vec2 p) {
    steps_.push_back({true, {PointerEvent::Down, p}});
    last_ = p;
}

// The path starts where the last press or move ended, so calls made in a row join into one drag.
// The start point is not repeated and the last step lands on the target: 4 frames from x = 0 to x
// = 100 give 25, 50, 75, 100.
void Finger::moveTo(Vec2 to, int frames) {
    Vec2 from = last_;
    frames = std::max(1, frames);
    for (int i = 1; i <= frames; ++i) {
        float u = float(i) / float(frames);
        steps_.push_back({true, {PointerEvent::Move, {lerp(from.x, to.x, u), lerp(from.y, to.y, u)}}});
    }
    last_ = to;
}

void Finger::release() {
    steps_.push_back({true, {PointerEvent::Up, last_}});
}

void Finger::idle(int frames) {
    for (int i = 0; i < frames; ++i)
        steps_.push_back({});
}

// Hands over one step per call, so a gesture lasts as many drive() calls as it has steps; an idle
// step uses up its call without queueing an event.
void Finger::feed() {
    if (steps_.empty()) return;
    Step s = steps_.front();
    steps_.pop_front();
    if (s.event) w_.queuePointer(s.e);
}

// ---- reading the scene ----

static bool isLevelScene(const std::string& name) {
    // Level0 and Level12 pass, Level2b does not. The size test is needed because a bare "Level"
    // has no tail in which a non-digit could be found, and would pass too.
    return name.rfind("Level", 0) == 0 && name.size() > 5 &&
           name.find_first_not_of("0123456789", 5) == std::string::npos;
}

// A registered field of a component, as the dump would print it (null when absent).
static json fieldOf(const Component& c, const char* name) {
    const FieldInfo* f = c.type().field(name);
    return f ? f->write(c) : json();
}

// A field that is absent or not a boolean reads as false, so the caller carries on instead of
// waiting.
static bool flag(const Component& c, const char* name) {
    json j = fieldOf(c, name);
    return j.is_boolean() && j.get<bool>();
}

// The item of an item button: the child that is neither the outline nor a hint hand.
static Object* itemOf(const Object& button) {
    for (auto& ch : button.children())
        if (ch->name != "outline" && ch->tag != "hint") return ch.get();
    return nullptr;
}

// Where a world object's collider sits on the screen (its shape's centre, not its pivot).
static Vec2 colliderPoint(const Object& o) {
    Camera* cam = Camera::main();
    if (!cam) return screenPointOf(o);
    if (auto* box = o.getComponent<BoxCollider2D>()) {
        Vec2 c[4];
        box->corners(c);
        // Corners 0 and 2 are opposite each other, so their midpoint is the box's centre even when
        // the box is rotated.
        return cam->worldToScreen({(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, 0});
    }
    if (auto* circle = o.getComponent<CircleCollider2D>()) {
        Vec2 c = circle->worldCenter();
        return cam->worldToScreen({c.x, c.y, 0});
    }
    return screenPointOf(o);
}

// A point where a press reaches the object's collider, as a player would find one: the centre if
// it is free, otherwise any uncovered part of the shape. Empty when no part can be pressed.
static std::optional<Vec2> grabPoint(World& w, const Object& o, unsigned layers) {
    Camera* cam = Camera::main();
    auto* box = o.getComponent<BoxCollider2D>();
    // Only box colliders can be grabbed here; an object with just a circle gives no point,
    // although colliderPoint() can still place it.
    if (!cam || !box) return std::nullopt;
    Vec2 c[4];
    box->corners(c);
    // The centre is tried first, then a 7 by 7 grid at 1/8 to 7/8 of each side, which keeps the
    // candidates off the box's edges.
    std::vector<std::pair<float, float>> grid{{0.5f, 0.5f}};
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j)
            grid.push_back({i / 8.f, j / 8.f});
    for (auto [u, v] : grid) {
        // u runs along the side from corner 0 to corner 1 and v along the side from corner 0 to
        // corner 3, so the grid turns with the box.
        Vec2 world{c[0].x + u * (c[1].x - c[0].x) + v * (c[3].x - c[0].x),
                   c[0].y + u * (c[1].y - c[0].y) + v * (c[3].y - c[0].y)};
        Vec2 p = cam->worldToScreen({world.x, world.y, 0});
        // A point off the 1080 x 1920 screen, within a pixel of its border or under a UI object is
        // passed over.
        if (p.x < 1 || p.x > 1079 || p.y < 1 || p.y > 1919 || w.uiObjectAt(p)) continue;
        Vec3 back = cam->screenToWorld(p);
        Collider2D* hit = Physics2D::raycast({back.x, back.y}, layers);
        // The hit must be on this very object; a point where the ray meets another collider would
        // grab the wrong thing.
        if (hit && &hit->object() == &o) return p;
    }
    return std::nullopt;
}

static std::string pointText(Vec2 p) {
    char s[48];
    std::snprintf(s, sizeof s, "(%.0f, %.0f)", p.x, p.y);
    return s;
}

// ---- SceneIndex ----

void SceneIndex::refresh() {
    // While the tree version stands still the lists are reused. walked_ forces the first walk,
    // whatever the version is then. On a change all three go together, since they hold raw
    // pointers into the tree.
    if (walked_ && version_ == w_.treeVersion()) return;
    walked_ = true;
    version_ = w_.treeVersion();
    objects_.clear();
    byName_.clear();
    byType_.clear();
    w_.forEachObject([&](Object& o) { objects_.push_back(&o); });
}

// The list for a name is filtered on first request and kept, even when empty, until the tree
// version changes. The returned reference must not be held across such a change, because refresh()
// clears the map.
const std::vector<Object*>& SceneIndex::named(const std::string& name) {
    refresh();
    auto it = byName_.find(name);
    if (it != byName_.end()) return it->second;
    auto& list = byName_[name];
    for (Object* o : objects_)
        if (o->name == name && !o->destroyPending()) list.push_back(o);
    return list;
}

Object* SceneIndex::activeNamed(const std::string& name) {
    // Activity is tested on each call rather than stored with the list.
    for (Object* o : named(name))
        if (o->activeInHierarchy()) return o;
    return nullptr;
}

// The cache is keyed by type alone, so the same type must come with an equivalent pick. Inactive
// objects are listed too, and callers that care check for themselves.
const std::vector<Component*>& SceneIndex::ofType(std::type_index type, Pick pick) {
    refresh();
    auto it = byType_.find(type);
    if (it != byType_.end()) return it->second;
    auto& list = byType_[type];
    for (Object* o : objects_)
        if (Component* c = pick(*o)) list.push_back(c);
    return list;
}

// ---- Autoplay ----

Autoplay::Autoplay(World& w, Goal goal, double levelTimeout)
    : w_(w), finger_(w), index_(w), goal_(goal), timeout_(levelTimeout) {
    scene_ = w.activeSceneName();
    sceneStart_ = w.time;
    // Coins already in the preferences are the baseline, so they are not taken for a level just
    // completed.
    lastCoin_ = w.prefs.getInt("coin");
}

// A new gesture is planned only when the last one has been fed out, then one step is fed. decide()
// can end the run, hence the second test of done_ before any event is queued.
bool Autoplay::drive() {
    if (done_) return false;
    if (!finger_.busy()) decide();
    if (done_) return false;
    finger_.feed();
    return true;
}

void Autoplay::fail(const std::string& why) {
    // The first outcome stands: a later failure cannot overwrite it or turn a finished run into a
    // failed one.
    if (done_) return;
    failure_ = why;
    done_ = true;
}

std::string Autoplay::whereNow() const {
    if (done_) return failure_;
    return "stopped in " + scene_ + " after " + std::to_string(int(w_.time - sceneStart_)) + " s" +
           (waitingFor_.empty() ? "" : ", " + waitingFor_);
}

void Autoplay::decide() {
    int coin = w_.prefs.getInt("coin");
    // A rise in coins marks the level as completed, and only the first rise in a scene sets the
    // time. This comes before the scene check below, so that coins gained on the way out are
    // booked to the scene that earned them.
    if (coin > lastCoin_ && completedAt_ < 0 && isLevelScene(scene_)) completedAt_ = w_.time - sceneStart_;
    lastCoin_ = coin;

    if (w_.activeSceneName() != scene_) enterScene(w_.activeSceneName());
    if (done_) return;
    std::string name = scene_; // a copy: a jump over a missing level replaces the scene
    // The limit counts world time since the scene was entered, and gestures made in between do not
    // extend it.
    if (w_.time - sceneStart_ > timeout_) {
        char secs[32];
        std::snprintf(secs, sizeof secs, "%.0f", timeout_);
        fail("stuck in " + scene_ + " for " + secs +
             " s: " + (waitingFor_.empty() ? "no idea what to do" : waitingFor_));
        return;
    }
    if (w_.time < waitUntil_ || w_.loadPending()) return;
    // From here the handlers run from what lies on top down to the level itself. One that returns
    // true has claimed this call, so no gesture is planned for anything beneath it.
    if (handleOverlays() || handleSettings()) return;
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->LoadingScreen && gm->LoadingScreen->activeInHierarchy()) {
        waitingFor_ = "waiting for the loading screen";
        return;
    }
    if (handleMenu() || handleCompletePanel()) return;
    if (!isLevelScene(name)) {
        waitingFor_ = "waiting for " + name + " to move on";
        return;
    }
    // The level is won, so the solver must make no further gestures; handleCompletePanel() above
    // takes over once the panel is active.
    if (completedAt_ >= 0) {
        waitingFor_ = "waiting for the level-complete panel and its next button";
        return;
    }
    solveLevel();
}

// Starts the new scene's books, then judges the arrival only if a next button led here. Other
// scene changes, such as from the menu into a level, are accepted as they are.
void Autoplay::enterScene(std::string name) {
    scene_ = name;
    sceneStart_ = w_.time;
    completedAt_ = -1;
    rowRecorded_ = false;
    waitingFor_.clear();
    if (!nextTapped_) return;
    nextTapped_ = false;
    // A level that names a scene still missing from the build: the game falls back to Level0.
    if (name == "Level0" && name != expectNext_ && !w_.hasScene(expectNext_)) {
        std::string jump = nextExistingLevel(expectNext_);
        notes_.push_back(expectNext_ + " (named by " + tappedFrom_ + ") is not in the build yet" +
                         (jump.empty() ? "; the sequence ends there" : "; went on at " + jump));
        if (!jump.empty()) {
            w_.loadNow(jump); // as a script's "scene" line would
            scene_ = jump;
        }
        // With the OneLevel goal the run ends here too, since the level before the jump has been
        // played.
        if (jump.empty() || goal_ == Goal::OneLevel) done_ = true;
        return;
    }
    if (goal_ == Goal::OneLevel) {
        done_ = true;
        return;
    }
    if (name == expectNext_) {
        // The last-level test must come first: in a full run Level0 is already among the completed
        // scenes, and the regular end would otherwise be reported as a loop.
        if (lastWasLast_ && name == "Level0") {
            done_ = true; // the whole sequence, back at the start
        } else if (completedScenes_.count(name)) {
            fail("the sequence came back to " + name + " after " + tappedFrom_ + " before its last level");
        }
        return;
    }
    fail("the next button of " + tappedFrom_ + " loaded " + name + ", expected " + expectNext_);
}

// The next level scene after a missing one that exists, in build order.
std::string Autoplay::nextExistingLevel(const std::string& missing) const {
    const auto& list = w_.buildList();
    int at = w_.buildIndexOf(missing);
    // A name that is not in the build list has no position to search on from.
    if (at < 0) return {};
    for (size_t i = size_t(at) + 1; i < list.size(); ++i)
        if (isLevelScene(list[i]) && w_.hasScene(list[i]) && !completedScenes_.count(list[i])) return list[i];
    return {};
}

// The topmost button at the point must be the wanted one, so a covered button, or a null want,
// leads to waiting and a false result. True means that the tap is queued, not that it has been
// delivered yet.
bool Autoplay::tapWhenClickable(const Object& o, const Button* want, const std::string& what) {
    Vec2 p = screenPointOf(o);
    if (!o.activeInHierarchy() || !want || w_.buttonAt(p) != want) {
        waitingFor_ = "waiting for " + what + " to take a tap";
        return false;
    }
    finger_.tap(p, 2);
    finger_.idle(10); // a beat between taps, as a player leaves
    return true;
}

// Adverts and consent forms cover everything; headless they close themselves, in a window the
// bot presses their button after a moment.
bool Autoplay::handleOverlays() {
    Object* card = index_.activeNamed("AdCard");
    Object* form = index_.activeNamed("ConsentForm");
    if (!card && !form) {
        overlaySince_ = -1;
        return false;
    }
    // The clock starts when an overlay is first seen and is reset to -1 once neither is active.
    if (overlaySince_ < 0) overlaySince_ = w_.time;
    waitingFor_ = card ? "waiting for the advert to close" : "waiting for the consent form to close";
    double patience = w_.backend && w_.backend->headless() ? 3.0 : 1.0;
    if (w_.time - overlaySince_ < patience) return true;
    Object* root = card ? card : form;
    const char* buttonName = card ? "CloseButton" : "AcceptButton";
    // The settings panel has a CloseButton as well, so the button must lie under this overlay's
    // root.
    for (auto* b : index_.named(buttonName))
        if (b->isDescendantOf(root)) {
            tapWhenClickable(*b, b->getComponent<Button>(), buttonName);
            break;
        }
    return true;
}

bool Autoplay::handleSettings() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->SettingsScreen || !gm->SettingsScreen->activeInHierarchy()) return false;
    Object* close = nullptr;
    for (auto* b : index_.named("CloseButton"))
        if (b->isDescendantOf(gm->SettingsScreen.get())) close = b;
    if (close)
        tapWhenClickable(*close, close->getComponent<Button>(), "the settings close button");
    else
        waitingFor_ = "the settings panel has no close button";
    return true;
}

// The menu's play button: whichever button calls PreMainMenu.ClickLoad.
bool Autoplay::handleMenu() {
    // Inside a level the search is skipped, so a button with that call there is never taken for
    // the menu's.
    if (isLevelScene(scene_)) return false;
    Button* play = nullptr;
    for (Component* c : index_.ofType<Button>()) {
        auto* b = static_cast<Button*>(c);
        if (!b->enabled() || !b->object().activeInHierarchy()) continue;
        for (auto& call : b->onClick)
            if (call.call == "PreMainMenu.ClickLoad") play = b;
        if (play) break;
    }
    if (!play) return false;
    // The pause gives the load time to begin before the play button is looked for again.
    if (tapWhenClickable(play->object(), play, "the play button")) waitUntil_ = w_.time + 1;
    return true;
}

bool Autoplay::handleCompletePanel() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->LevelCompletePanel || !gm->LevelCompletePanel->activeInHierarchy()) return false;
    Object* next = gm->LevelCompletePanel->find("NextButton");
    if (!next) {
        waitingFor_ = "the level-complete panel has no NextButton";
        return true;
    }
    // The button is tapped only at practically full size; 0.999 instead of 1 allows for rounding
    // in the scale.
    if (next->localScale.x < 0.999f) {
        waitingFor_ = "waiting for the next button to grow";
        return true;
    }
    auto* le = index_.first<LevelEssentials>();
    if (!tapWhenClickable(*next, next->getComponent<Button>(), "the next button")) return true;
    // If the scene does not change after the tap, the button can be tapped again, but the level
    // still gets only one row.
    if (!rowRecorded_) {
        rowRecorded_ = true;
        rows_.push_back({le ? le->LevelName : "?", scene_, completedAt_, w_.prefs.getInt("coin")});
        completedScenes_.insert(scene_);
    }
    // These fields are what enterScene() checks the next scene against. A LevelIndex of 4 expects
    // Level4, while the last level expects Level0.
    nextTapped_ = true;
    tappedFrom_ = scene_;
    lastWasLast_ = le && le->isLastLevel;
    expectNext_ = lastWasLast_ ? "Level0" : "Level" + std::to_string(le ? le->LevelIndex : 0);
    waitUntil_ = w_.time + 0.5;
    return true;
}

// The order decides how a scene is played: an active lipstick with its script comes before pair
// selection, and pair selection before dragging.
void Autoplay::solveLevel() {
    auto* lips = index_.first<LipStickFunctionality>(true);
    Object* stick = index_.activeNamed("lipstick");
    if (lips && stick) return lipstickStep(*lips, *stick);
    if (auto* ps = index_.first<PairSelection>()) return pairStep(*ps);
    if (index_.first<DragAndDrop>()) return dragStep();
    waitingFor_ = "no level script the bot knows in this scene";
}

void Autoplay::pairStep(PairSelection& ps) {
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->isLevelPause) {
        waitingFor_ = "waiting for the story to play (the level is paused)";
        return;
    }
    if (flag(ps, "pairInFlight") || flag(ps, "itemInFlight")) {
        waitingFor_ = "waiting for the picked items to arrive";
        return;
    }
    std::vector<Object*> items;
    for (auto& b : ps.SelectableButtons)
        if (Object* button = b.get())
            if (Object* it = itemOf(*button)) items.push_back(it);
    // The tap is aimed at the item, but the button that has to take it is the item's parent.
    auto tapItem = [&](Object* it) {
        Object* button = it->parent();
        tapWhenClickable(*it, button ? button->getComponent<Button>() : nullptr, "the item " + it->name);
    };

    // This level is a PairSelection too, but its answer is one named item, so it must be caught
    // before the search for matching tags.
    if (dynamic_cast<BoyEscapeLevel*>(&ps)) {
        for (Object* it : items)
            if (it->name == "police") return tapItem(it);
        waitingFor_ = "no item named police among the buttons";
        return;
    }
    Object *a = nullptr, *b = nullptr;
    // Takes the first two items in button order with equal tags and different names. With tags x,
    // y, x it picks the first and third, provided their names differ. Setting a also ends the
    // outer loop.
    for (size_t i = 0; i < items.size() && !a; ++i)
        for (size_t j = i + 1; j < items.size(); ++j)
            if (items[i]->tag == items[j]->tag && items[i]->name != items[j]->name) {
                a = items[i], b = items[j];
                break;
            }
    if (!a) {
        waitingFor_ = "no two items on the buttons share a tag";
        return;
    }
    // A pick already made (by an earlier tap) counts: only its partner is missing then.
    json sel = fieldOf(ps, "selectedObj1");
    // One item is tapped per call. With nothing selected this is empty and a is tapped; once the
    // selection holds a's path, the next call taps b.
    std::string picked = sel.is_string() ? sel.get<std::string>() : "";
    if (picked == a->path())
        tapItem(b);
    else
        tapItem(a);
}

// Press the lipstick, carry it onto the lips and rub back and forth, then let go; the first
// release once the lips are fully red ends the level.
void Autoplay::lipstickStep(LipStickFunctionality& lips, Object& stick) {
    if (flag(lips, "islevelend")) {
        waitingFor_ = "waiting for the lipstick level to end";
        return;
    }
    auto grab = grabPoint(w_, stick, Physics2D::kDefaultRaycastLayers);
    if (!grab) {
        Vec2 at = colliderPoint(stick);
        Object* cover = w_.uiObjectAt(at);
        waitingFor_ = "waiting for the lipstick at " + pointText(at) + " to be uncovered" +
                      (cover ? " (" + cover->path() + " is over it)" : "");
        return;
    }
    Vec2 from = *grab;
    Vec2 to = colliderPoint(lips.object());
    // The whole gesture is planned from the current positions: 1 press, 20 moves, 6 rubs of 16, 4
    // moves back, 1 release and 40 idle steps, 162 in all. decide() does not run again until they
    // are used up; if the level has not ended by then, the rub is repeated.
    finger_.press(from);
    finger_.moveTo(to, 20);
    for (int k = 0; k < 6; ++k) {
        finger_.moveTo({to.x + 50, to.y}, 8);
        finger_.moveTo({to.x - 50, to.y}, 8);
    }
    finger_.moveTo(to, 4);
    finger_.release();
    finger_.idle(40);
    waitingFor_ = "rubbing the lipstick over the lips";
}

// Every item whose target names a character in the scene goes onto that character.
void Autoplay::dragStep() {
    // Items are tried in turn: a press during an item's pulse does nothing, and the next round
    // tries it again, as a player would.
    std::vector<std::pair<Object*, Object*>> todo;
    // The list is built afresh each round, so an item that has become inactive or disabled, or
    // whose target is no longer active, drops out.
    for (Component* c : index_.ofType<DragAndDrop>()) {
        auto* d = static_cast<DragAndDrop*>(c);
        Object& o = d->object();
        if (!o.activeInHierarchy() || !d->enabled() || d->targetObjname.empty()) continue;
        if (Object* t = index_.activeNamed(d->targetObjname)) todo.push_back({&o, t});
    }
    if (todo.empty()) {
        waitingFor_ = "no drag item has a character to go to";
        return;
    }
    // The counter advances even when the chosen item turns out to be covered, so one blocked item
    // does not hold up the others. With three items the rounds go 0, 1, 2, 0, and the remainder
    // stays in range when the list shrinks.
    auto [item, target] = todo[size_t(dragRound_++) % todo.size()];
    auto grab = grabPoint(w_, *item, Physics2D::kAllLayers);
    if (!grab) {
        Vec2 at = colliderPoint(*item);
        Object* cover = w_.uiObjectAt(at);
        waitingFor_ = "waiting for " + item->name + " at " + pointText(at) + " to be uncovered" +
                      (cover ? " (" + cover->path() + " is over it)" : "");
        return;
    }
    Vec2 from = *grab;
    finger_.press(from);
    finger_.moveTo(colliderPoint(*target), 30);
    // The pointer rests on the target for two steps before the release.
    finger_.idle(2);
    finger_.release();
    finger_.idle(30);
    waitingFor_ = "dragging " + item->name + " onto " + target->name;
}

void Autoplay::printTable(std::ostream& out) const {
    char line[160];
    std::snprintf(line, sizeof line, "%-8s %-8s %8s %6s\n", "level", "scene", "seconds", "coins");
    out << line;
    for (auto& r : rows_) {
        // The dash stays when no rise in coins was seen before the next button was tapped, as the
        // time is then still -1.
        char secs[32] = "-";
        if (r.seconds >= 0) std::snprintf(secs, sizeof secs, "%.2f", r.seconds);
        std::snprintf(line, sizeof line, "%-8s %-8s %8s %6d\n", r.level.c_str(), r.scene.c_str(), secs,
                      r.coins);
        out << line;
    }
    for (auto& n : notes_)
        out << "note: " << n << "\n";
    // Rows and notes are printed either way; without success, whereNow() supplies the failure or,
    // for a run cut short, the scene and what it was waiting for.
    if (succeeded())
        out << "the sequence returned to Level0 after " << rows_.size() << " levels\n";
    else
        out << "autoplay failed: " << whereNow() << "\n";
}

} // namespace pt
