// What a screen reader is told: every pressable of every scene named from the string tables in
// each language, Level0 solved through the named presses alone, and the lines said on the way.
#include "engine/DataFolder.h"
#include "engine/Strings.h"
#include "game/core/KeyboardFocus.h"
#include "game/core/ScreenReader.h"
#include "game_fixture.h"

#include <algorithm>
#include <set>

namespace {

using nlohmann::json;

class ScreenReaderTest : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        focus = std::make_unique<pt::KeyboardFocus>(*world);
        reader = std::make_unique<pt::ScreenReader>(*world, *focus);
        world->afterInput = [this] { focus->frame(); };
        world->loadBuildList(pt::assetPath("scenes/build.json"));
    }
    void TearDown() override {
        pt::strings().setLanguage("en");
        world->afterInput = nullptr;
        GameFixture::TearDown();
    }
    void seconds(double s) { step(int(s * 60)); }
    std::string idOf(const json& look, const std::string& name) {
        for (auto& p : look["pressables"])
            if (p["name"] == name) return p["id"];
        return "";
    }
    std::vector<std::string> said(const json& look) {
        std::vector<std::string> out;
        for (auto& l : look["said"])
            out.push_back(l["text"]);
        return out;
    }
    std::unique_ptr<pt::KeyboardFocus> focus;
    std::unique_ptr<pt::ScreenReader> reader;
};

TEST_F(ScreenReaderTest, Level0IsSolvedByItsNamedPressesAndSaysWhatHappens) {
    world->loadNow("Level0");
    seconds(0.7);
    json look = reader->look();
    std::vector<std::string> names;
    for (auto& p : look["pressables"])
        names.push_back(p["name"]);
    for (const char* item : {"fan", "shower", "fuel can", "firewood", "balloon", "tap"})
        EXPECT_NE(std::find(names.begin(), names.end(), item), names.end()) << item;
    EXPECT_NE(std::find(names.begin(), names.end(), "hint, 50 coins"), names.end());
    EXPECT_EQ(said(look), std::vector<std::string>{"Put out the fire!"});

    // A wrong pair first: said once.
    ASSERT_TRUE(reader->press(idOf(look, "fan")));
    seconds(0.3);
    ASSERT_TRUE(reader->press(idOf(reader->look(), "balloon")));
    seconds(1);
    reader->look();
    seconds(2.5);
    look = reader->look();
    EXPECT_EQ(said(look).back(), "Not a pair. Try again!");
    EXPECT_FALSE(reader->press("/no/such/thing"));

    ASSERT_TRUE(reader->press(idOf(look, "shower")));
    seconds(0.3);
    ASSERT_TRUE(reader->press(idOf(reader->look(), "tap")));
    for (int i = 0; i < 40; ++i) {
        seconds(0.25);
        look = reader->look();
    }
    EXPECT_EQ(world->prefs.getCount("coin"), 50);
    auto lines = said(look);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"Well Done!", "Coins: 50"}));
    EXPECT_EQ(look["said"].back()["n"], lines.size()) << "counted from 1";
}

// Every scene's pressables have names from the tables in every language: an id a table lacks
// would read as itself ("spoken.item.fan"), a thing without a rule as its object's name. The consent
// card comes first (accepted through its named button), and the menu's level list is opened.
TEST_F(ScreenReaderTest, EveryPressableOfEverySceneIsNamedInEveryLanguage) {
    const char* scenes[] = {"Menu",   "Level0", "Level1", "Level2", "Level3",  "Level4",  "Level5",
                            "Level6", "Level7", "Level8", "Level9", "Level10", "Level11", "Level12"};
    std::set<std::string> seen;
    auto checkNames = [&seen](const json& look, const std::string& where) {
        EXPECT_FALSE(look["pressables"].empty()) << where;
        for (auto& p : look["pressables"]) {
            std::string name = p["name"], id = p["id"];
            std::string object = id.substr(id.rfind('/') + 1);
            seen.insert(object);
            EXPECT_FALSE(name.empty()) << where << " " << id;
            // The object's name is what a thing without a rule gets; German's "Hammer" is one.
            EXPECT_TRUE(where.rfind("en ", 0) != 0 || name != object) << where << " " << id;
            for (const char* raw : {"spoken.", "item.", "place.", "button.", "tile."})
                EXPECT_NE(name.rfind(raw, 0), 0u) << where << " " << id << ": " << name;
        }
    };
    for (auto& lang : pt::strings().languages()) {
        pt::strings().setLanguage(lang.code);
        for (const char* scene : scenes) {
            std::string where = lang.code + " " + scene;
            world->loadNow(scene);
            seconds(0.7);
            json look = reader->look();
            EXPECT_EQ(look["lang"], lang.code);
            checkNames(look, where);
            if (std::string accept = idOf(look, pt::strings().get("consent.accept")); !accept.empty()) {
                reader->press(accept);
                seconds(0.5);
                look = reader->look();
                checkNames(look, where);
            }
            if (std::string levels = idOf(look, pt::strings().get("menu.levels")); !levels.empty()) {
                reader->press(levels);
                seconds(0.3);
                look = reader->look();
                checkNames(look, where + " levels");
                if (lang.code == "en") {
                    EXPECT_NE(idOf(look, "level 1"), "");
                    EXPECT_NE(idOf(look, "level 2, locked"), "");
                }
            }
            if (std::string(scene) == "Level0") { // the settings card's toggles say their state
                gm().OpenSettings();
                seconds(0.3);
                look = reader->look();
                checkNames(look, where + " settings");
                if (lang.code == "en") {
                    EXPECT_NE(idOf(look, "Sound, on"), "");
                }
                gm().CloseSettings();
            }
        }
    }
    // The kinds of thing there are, each named by its own rule.
    for (const char* kind : {"AcceptButton", "HintButton", "SettingsButton", "Button1", "PlayButton", "Tile1",
                             "Ad0", "SoundToggle", "LanguageButton", "CloseButton"})
        EXPECT_TRUE(seen.count(kind)) << kind;
}

// The drag levels: the places are named while a thing is carried, and a press of a place
// carries it there and lets it go after a hold.
TEST_F(ScreenReaderTest, APressedDraggableIsCarriedToThePlacePressed) {
    world->loadNow("Level4");
    seconds(0.3);
    json look = reader->look();
    ASSERT_TRUE(reader->press(idOf(look, "doughnut")));
    seconds(0.2);
    look = reader->look();
    EXPECT_EQ(said(look).back(), "doughnut: where should it go?");
    std::vector<std::string> names;
    for (auto& p : look["pressables"])
        names.push_back(p["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"the boy", "the girl"}));
    ASSERT_TRUE(reader->press(idOf(look, "the boy")));
    seconds(pt::ScreenReader::kPlaceHoldSeconds + 0.5);
    EXPECT_TRUE(world->findPath("/boy/Fed")->activeInHierarchy()) << "the boy was fed";
    EXPECT_EQ(focus->carried(), nullptr);
}

} // namespace
