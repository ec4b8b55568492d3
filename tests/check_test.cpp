// pairtales --check: each kind of content problem, in a small assets folder of its own, gives
// one line FILE: PATH: what and exit 1; a file that does not parse gives exit 2; our own content
// is clean.
#include "engine/backend/Offscreen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Holds what one run of the real binary with --check gave back: its exit code and its output and
// error text together. Each test builds a small assets folder with Fixture, writes scenes from the
// JSON helpers, runs check on the folder and looks for expected lines in the text. The status
// stays at -1 when the command could not be started or did not exit normally.
struct CheckRun {
    int status = -1;
    std::string out;
};

// The assets folder is passed through the environment of a shell command, and 2>&1 puts error
// output into the same stream. The path is in single quotes, so it may hold spaces but no single
// quote.
CheckRun check(const fs::path& assets) {
    std::string cmd = "PAIRTALES_ASSETS='" + assets.string() + "' '" PT_BINARY "' --check 2>&1";
    CheckRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    // Reads to the end of the stream before pclose, so the child is never left blocked on a full
    // pipe or cut off while writing.
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A small assets folder: the build list, the scenes, the links, and any other files.
class Fixture {
  public:
    // Sets up everything but the build list, so a test calls scenes() before check. The links file
    // is a valid one and adds no problem of its own.
    Fixture() {
        char tmpl[] = "/tmp/pairtales-check-XXXXXX";
        dir_ = mkdtemp(tmpl);
        fs::create_directories(dir_ / "scenes");
        fs::create_directories(dir_ / "templates");
        fs::create_directories(dir_ / "clips");
        // The built pictures, sounds and font, so that only the names a case breaks are unknown.
        fs::create_directory_symlink(fs::path(PT_DATA_DIR) / "sprites", dir_ / "sprites");
        fs::create_directory_symlink(fs::path(PT_DATA_DIR) / "sounds", dir_ / "sounds");
        fs::create_directory_symlink(fs::path(PT_DATA_DIR) / "fonts", dir_ / "fonts");
        write("scenes/links.json", R"({"privacyPolicy": "https://example.com/privacy", "houseAds": {}})");
    }
    // remove_all deletes symbolic links without following them, so the built sprites, sounds and
    // fonts stay in place.
    ~Fixture() { fs::remove_all(dir_); }
    // Replaces an existing file, which lets a test spoil a scene or the links after the fixture
    // wrote good ones. The folder must exist already, as a stream does not create it.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
    // Scenes named S0, S1, ... in the build list, each a list of root objects.
    void scenes(const std::vector<json>& roots) {
        json build = json::array();
        for (size_t i = 0; i < roots.size(); ++i) {
            std::string name = "S" + std::to_string(i);
            build.push_back(name);
            write("scenes/" + name + ".json", json{{"objects", roots[i]}}.dump(1));
        }
        write("scenes/build.json", build.dump());
    }
    fs::path dir() const { return dir_; }

  private:
    fs::path dir_;
};

// The root is named UI, so paths in the expected messages start with /UI.
json canvas(json children) {
    return {{"name", "UI"}, {"components", {{{"type", "Canvas"}}}}, {"children", children}};
}
// Positions count from the parent's centre with y upwards, as the expected ranges in the tests
// show.
json image(const std::string& name, const std::string& sprite, json pos, json size) {
    return {{"name", name},
            {"position", pos},
            {"components", {{{"type", "Image"}, {"sprite", sprite}, {"size", size}}}}};
}
json label(const std::string& name, const std::string& text, json size, int fontSize) {
    return {{"name", name},
            {"components", {{{"type", "Text"}, {"text", text}, {"size", size}, {"fontSize", fontSize}}}}};
}
// A level-like scene: the level script, and a panel with one item button (with a hint hand) at y.
json level(float buttonY, float handY) {
    // The hand is a child of the button, so its height adds to the button's: level(700, 150) puts
    // it at 850 above the centre.
    json hand = image("Hand", "ui_hand", {70, handY, 0}, {160, 180});
    hand["tag"] = "hint";
    json button = image("Button1", "ui_slot", {0, buttonY, 0}, {260, 260});
    // The target, the argument and the HandIndicators entry below are paths, so renaming UI,
    // Level, Button1, Item or Hand means changing them too.
    button["components"].push_back({{"type", "Button"},
                                    {"onClick",
                                     {{{"target", "/Level"},
                                       {"call", "ObjectSelection.ObjectSelectFun"},
                                       {"arg", "/UI/Button1/Item"}}}}});
    button["children"] = {image("Item", "item_fan", {0, 0, 0}, {220, 220}), hand};
    return json::array({{{"name", "Level"},
                         {"components",
                          {{{"type", "LevelEssentials"},
                            {"LevelGuide", "Go"},
                            {"LevelName", "LevelX"},
                            {"HandIndicators", {"/UI/Button1/Hand"}}},
                           {{"type", "ObjectSelection"}}}}},
                        canvas({button})});
}

TEST(ContentCheck, OurOwnScenesAreClean) {
    auto r = check(PT_DATA_DIR);
    EXPECT_EQ(r.status, 0) << r.out;
    // One line, naming what was looked at: every scene of the build list.
    std::ifstream in(fs::path(PT_DATA_DIR) / "scenes/build.json");
    // Counted from the build list, so a new scene needs no change here. The whole output must
    // match, so one extra line of any kind fails the test.
    size_t scenes = json::parse(in).size();
    EXPECT_TRUE(
        std::regex_match(r.out, std::regex("checked " + std::to_string(scenes) +
                                           " scenes of the build list, [1-9][0-9]* templates, [1-9][0-9]* "
                                           "clips and the links: clean\n")))
        << r.out;
}

// All cases share one folder and one run: case i becomes scene Si, and its line is found by that
// file name.
TEST(ContentCheck, EachKindOfProblemIsOneLineNamingFileAndPath) {
    struct Case {
        const char* what;
        json roots;
        std::string expect; // the line after "FILE: "
    };
    json sound = {{"name", "Sounds"},
                  {"components",
                   {{{"type", "SoundManager"}, {"sounds", {{{"name", "boom"}, {"clip", "no_such_clip"}}}}}}}};
    json anim = {{"name", "Boy"},
                 {"components", {{{"type", "Animator"}, {"controller", "no_such_controller"}}}}};
    json badCall = canvas({image("B", "ui_slot", {0, 0, 0}, {100, 100})});
    // The target exists and GameManager is a known type, so only the operation's name is wrong.
    badCall["children"][0]["components"].push_back(
        {{"type", "Button"}, {"onClick", {{{"target", "/UI/B"}, {"call", "GameManager.NoSuchOperation"}}}}});
    // Screen ranges follow from a centre at (540, 960). The button at y -880 has its middle at 960
    // + 880 = 1840 and is 260 high, giving 1710..1970. The hand at 850 has its middle at 110 and
    // is 180 high, giving 20..200. The picture at x 600 starts at 540 + 600 - 50 = 1090, just past
    // the width of 1080.
    std::vector<Case> cases = {
        {"a text that overflows its box",
         json::array(
             {canvas({label("Label", "A guide text far too long for this small box", {300, 60}, 46)})}),
         "/UI/Label: text \"A guide text far too long for this small box\" does not fit its box at 46 px"},
        {"an unknown sprite", json::array({canvas({image("Pic", "no_such_sprite", {0, 0, 0}, {100, 100})})}),
         "/UI/Pic: Image.sprite: no sprite \"no_such_sprite\""},
        {"an unknown animation clip", json::array({anim}),
         "/Boy: Animator.controller: no clip \"no_such_controller\""},
        {"an unknown template", json::array({{{"template", "NoSuchTemplate"}}}),
         "no template \"NoSuchTemplate\""},
        {"an unknown sound clip", json::array({sound}),
         "/Sounds: sound \"boom\": no sound clip \"no_such_clip\""},
        {"an unknown operation", json::array({badCall}),
         "/UI/B, Button.onClick: 'GameManager' has no operation 'NoSuchOperation'"},
        {"an item button in the bottom banner strip", level(-880, 0),
         "/UI/Button1: item button (x 410..670, y 1710..1970) falls inside the bottom banner strip"},
        {"a hint hand in the top banner strip", level(700, 150), "/UI/Button1/Hand: hint hand"},
        {"a picture outside the screen",
         json::array({canvas({image("Off", "ui_slot", {600, 0, 0}, {100, 100})})}),
         "/UI/Off: lies outside the 1080 x 1920 screen"},
    };
    Fixture f;
    std::vector<json> roots;
    for (auto& c : cases)
        roots.push_back(c.roots);
    f.scenes(roots);
    auto r = check(f.dir());
    EXPECT_EQ(r.status, 1) << r.out;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string file = (f.dir() / "scenes" / ("S" + std::to_string(i) + ".json")).string();
        std::string line;
        std::istringstream in(r.out);
        bool found = false;
        // The loop reads every line and keeps a match once found, so the order of the problems in
        // the output does not matter. The file name must stand at the start of the line and the
        // expected text may come anywhere after it.
        while (std::getline(in, line))
            found =
                found || (line.rfind(file + ": ", 0) == 0 && line.find(cases[i].expect) != std::string::npos);
        EXPECT_TRUE(found) << cases[i].what << ": no line '" << file << ": ..." << cases[i].expect << "' in\n"
                           << r.out;
    }
}

// Texts on plain plates: the contrast is the text's colour (or its outline's) against the
// plate drawn behind it, the text itself not counted.
TEST(ContentCheck, TextContrastIsJudgedAgainstWhatIsDrawnBehind) {
    // The image names no sprite, only a colour, so the text has a flat background and its contrast
    // can be worked out by hand.
    auto plate = [](const std::string& name, float y, const std::string& colour, json text) {
        return json{{"name", name},
                    {"position", {0, y, 0}},
                    {"components", {{{"type", "Image"}, {"size", {700, 200}}, {"color", colour}}}},
                    {"children", {{{"name", "Label"}, {"components", {text}}}}}};
    };
    // The outline key is added only when asked for, so the other texts have none rather than an
    // odd value.
    auto text = [](const std::string& colour, const std::string& outline) {
        json t = {
            {"type", "Text"}, {"text", "Play"}, {"size", {600, 120}}, {"fontSize", 60}, {"color", colour}};
        if (!outline.empty()) t["outline"] = outline;
        return t;
    };
    Fixture f;
    // The plates are 200 high and 300 apart, so none lies behind another's text. On the light
    // plate white letters alone would reach about 1.3:1, but the #202020 outline reaches about
    // 12:1 and the text passes.
    f.scenes({json::array({canvas({
        plate("Grey", 500, "#808080", text("#a0a0a0", "")),         // 1.51:1
        plate("Light", 200, "#e0e0e0", text("#ffffff", "#202020")), // white letters, dark outline
        plate("Dark", -100, "#e0e0e0", text("#202020", "")),
        plate("Green", -400, "#4caf50", text("#ffffff", "")), // 2.78:1
    })})});
    auto r = check(f.dir());
    EXPECT_EQ(r.status, 1) << r.out;
    std::string file = (f.dir() / "scenes/S0.json").string() + ": ";
    EXPECT_NE(r.out.find(file + "/UI/Grey/Label: text contrast is 1.51:1 against what is drawn behind it "
                                "(#808080), under 4.5:1 at 1080x2340"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(file + "/UI/Green/Label: text contrast is 2.78:1"), std::string::npos) << r.out;
    // Searching for the start of the message is enough: neither path may have a contrast line,
    // whatever the ratio or screen size.
    for (const char* fine : {"/UI/Light/Label: text contrast", "/UI/Dark/Label: text contrast"})
        EXPECT_EQ(r.out.find(fine), std::string::npos) << r.out;
}

// The consent form and the advert cards are built in code, not read from a scene, yet their
// texts are judged like a scene's: the consent card's picture made a flat mid grey (#808080) leaves
// its white title and its dark body both under 4.5:1, in every language; the advert card keeps its
// own picture and passes.
TEST(ContentCheck, TheCardsBuiltInCodeHaveTheirTextsJudgedToo) {
    Fixture f;
    fs::path sprites = f.dir() / "sprites";
    // This removes only the link to the built sprites. A real folder must take its place, or the
    // grey picture would be written through the link into the built data.
    fs::remove(sprites);
    fs::create_directory(sprites);
    // Links each built picture on its own except the consent card, whose name is left free for the
    // file written below.
    for (auto& e : fs::directory_iterator(fs::path(PT_DATA_DIR) / "sprites"))
        if (e.path().filename() != "ui_consent_card.png")
            fs::create_symlink(e.path(), sprites / e.path().filename());
    SDL_Surface* grey = SDL_CreateRGBSurfaceWithFormat(0, 900, 1000, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(grey, nullptr);
    // Fully opaque, so the grey itself is the background: white on #808080 is 1.05 / 0.266 =
    // 3.95:1, the figure expected for the title.
    SDL_FillRect(grey, nullptr, SDL_MapRGBA(grey->format, 0x80, 0x80, 0x80, 0xff));
    std::string err;
    ASSERT_TRUE(pt::writePng(grey, (sprites / "ui_consent_card.png").string(), err)) << err;
    SDL_FreeSurface(grey);
    fs::create_directory_symlink(fs::path(PT_DATA_DIR) / "strings", f.dir() / "strings"); // every language
    // The one scene is empty, so the problems found come from the cards and not from scene
    // content.
    f.scenes({json::array()});
    auto r = check(f.dir());
    EXPECT_EQ(r.status, 1) << r.out;
    // Each text is searched for on its own. The last shows that the wide screen and a language
    // other than the default are covered as well.
    for (const char* line :
         {"consent form: /ConsentForm/Card/Title: text contrast is 3.95:1 against what is drawn behind it "
          "(#808080), under 4.5:1 at 1080x2340 with the consent form open\n",
          "consent form: /ConsentForm/Card/Body: text contrast is",
          "at 2400x1080 with the consent form open (ja)"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
    EXPECT_EQ(r.out.find("advert card:"), std::string::npos) << r.out;
}

// The result must be 2 although the first scene also has an ordinary problem, which alone would
// give 1.
TEST(ContentCheck, AFileThatDoesNotParseExitsTwoAndTheOthersAreStillChecked) {
    Fixture f;
    f.scenes({json::array({canvas({image("Off", "ui_slot", {600, 0, 0}, {100, 100})})}), json::array()});
    // Must come after scenes(), which has just written a valid S1 under the same name.
    f.write("scenes/S1.json", "{ \"objects\": [ ");
    auto r = check(f.dir());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find((f.dir() / "scenes/S1.json").string() + ": does not parse"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("/UI/Off: lies outside"), std::string::npos) << r.out;
}

// The links file parses, so a wrong address counts as a content problem and gives 1, not 2. The
// scene is empty and cannot cause that code itself.
TEST(ContentCheck, ALinkThatIsNotAWebAddressIsAProblem) {
    Fixture f;
    f.scenes({json::array()});
    f.write("scenes/links.json", R"({"privacyPolicy": "file:///etc/passwd", "houseAds": {}})");
    auto r = check(f.dir());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("links.json: /privacyPolicy: not an http or https address"), std::string::npos)
        << r.out;
}

} // namespace
