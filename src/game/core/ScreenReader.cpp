// ScreenReader: the names of what can be pressed and the lines a screen reader says.
#include "ScreenReader.h"

#include "GameManager.h"
#include "LevelEssentials.h"
#include "engine/Components.h"
#include "engine/Strings.h"

#include <algorithm>

namespace pt {

namespace {

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

// An item's picture on the thing or under it (a slot holds its item as a child).
std::string itemSprite(const Object& o, int depth = 2) {
    if (auto* img = o.getComponent<Image>(); img && startsWith(img->sprite, "item_")) return img->sprite;
    if (auto* s = o.getComponent<SpriteRenderer>(); s && startsWith(s->sprite, "item_")) return s->sprite;
    if (depth == 0) return "";
    for (auto& c : o.children())
        if (c->activeSelf())
            if (auto found = itemSprite(*c, depth - 1); !found.empty()) return found;
    return "";
}

// The first label under the thing, on one line.
std::string labelOf(const Object& o) {
    auto* t = o.getComponentInChildren<Text>();
    if (!t) return "";
    std::string s = t->text;
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

bool shown(const Object* o) {
    return o && o->activeInHierarchy();
}

} // namespace

ScreenReader::ScreenReader(World& w, KeyboardFocus& focus) : w_(w), focus_(focus) {}

std::string ScreenReader::nameOf(const Object& o) {
    auto& s = strings();
    // A level tile: its number, locked or solved (its lock is a padlock, no item).
    if (Object* number = o.find("Number"); number && o.getComponent<Button>()) {
        std::string n = labelOf(*number);
        if (shown(o.find("Lock"))) return s.get("spoken.tile.locked", n);
        if (shown(o.find("Star"))) return s.get("spoken.tile.solved", n);
        return s.get("spoken.tile.open", n);
    }
    if (std::string item = itemSprite(o); !item.empty()) return s.get("spoken.item." + item.substr(5));
    if (!o.getComponent<Button>()) {
        std::string id = "spoken.place." + o.name;
        std::transform(id.begin(), id.end(), id.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return s.get(id);
    }
    std::string sprite = o.getComponent<Image>() ? o.getComponent<Image>()->sprite : "";
    if (startsWith(sprite, "ui_hint"))
        return s.get("spoken.button.hint", std::to_string(GameManager::kHintCost));
    if (startsWith(sprite, "ui_settings")) return s.get("settings.title");
    if (startsWith(sprite, "ui_close")) return s.get("spoken.button.close");
    if (startsWith(sprite, "ui_replay")) return s.get("spoken.button.replay");
    if (startsWith(sprite, "ui_language")) return s.get("spoken.button.language");
    if (startsWith(sprite, "house_ad_")) return s.get("spoken.button.advert");
    std::string label = labelOf(o);
    if (label.empty()) label = o.name;
    // A toggle's picture says whether it is on.
    if (sprite.size() > 3 && sprite.ends_with("_on")) return s.get("spoken.button.on", label);
    if (sprite.size() > 4 && sprite.ends_with("_off")) return s.get("spoken.button.off", label);
    return label;
}

void ScreenReader::say(const std::string& text) {
    if (text.empty()) return;
    said_.push_back({{"n", ++count_}, {"text", text}});
    while (said_.size() > kKeptLines)
        said_.pop_front();
}

nlohmann::json ScreenReader::look() {
    auto& s = strings();
    // A new level: its problem.
    auto* level = w_.findFirst<LevelEssentials>(true);
    if (level && &level->object() != level_.get()) {
        level_ = &level->object();
        done_ = failed_ = wrong_ = false;
        say(s.get(level->LevelGuide));
    }
    // Its outcome: a wrong pair's cross, the end (the confetti comes with the coins), a failure.
    bool wrong = false;
    for (Object* o : w_.findByName("NoMatchCross"))
        wrong = wrong || o->activeInHierarchy();
    if (wrong && !wrong_) say(s.get("spoken.said.nomatch"));
    wrong_ = wrong;
    GameManager* gm = GameManager::instance.get();
    bool done = gm && (shown(gm->Confetti.get()) || shown(gm->LevelCompletePanel.get()));
    if (done && !done_) say(s.get("complete.welldone"));
    done_ = done;
    bool failed = gm && shown(gm->LevelFailPanel.get());
    if (failed && !failed_) say(s.get("tryagain"));
    failed_ = failed;
    // The coins, when they change (not at the first look: nothing happened yet).
    long coins = w_.prefs.getCount("coin");
    if (coins_ >= 0 && coins != coins_) say(s.get("spoken.said.coins", std::to_string(coins)));
    coins_ = coins;
    // What the keyboard or a press of the page picked up.
    Object* carried = focus_.carried();
    if (carried && carried != carried_.get()) say(s.get("spoken.said.carry", nameOf(*carried)));
    carried_ = carried;

    nlohmann::json out = {{"lang", s.language().code}, {"rtl", s.language().rtl}};
    out["said"] = nlohmann::json::array();
    for (auto& line : said_)
        out["said"].push_back(line);
    out["pressables"] = nlohmann::json::array();
    for (Object* o : focus_.pressables())
        out["pressables"].push_back({{"id", o->path()}, {"name", nameOf(*o)}});
    return out;
}

bool ScreenReader::press(const std::string& id) {
    for (Object* o : focus_.pressables())
        if (o->path() == id) return focus_.press(*o, focus_.carried() ? kPlaceHoldSeconds : 0);
    return false;
}

} // namespace pt
