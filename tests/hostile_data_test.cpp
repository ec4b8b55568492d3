// A data folder that someone has tampered with: FIFOs, devices and huge files in place of the
// game's own, names that climb out of the folder, pictures and templates that would take all of
// memory. The game never hangs, never opens a file outside its folder, and says what it refused.
#include "harness.h"

#include "engine/Checked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using harness::exec;
using harness::json;
using harness::slurp;

namespace {

constexpr int kHung = 128 + 14; // the harness's alarm ended a run that hung

// A data folder of links to the build's files, one link a file, so that a test can put
// something else in place of any one of them.
struct DataCopy {
    fs::path root;
    DataCopy() {
        char tmpl[] = "/tmp/pairtales-hostile-XXXXXX";
        root = mkdtemp(tmpl);
        for (auto& d : fs::directory_iterator(PT_DATA_DIR)) {
            fs::path sub = root / d.path().filename();
            if (!d.is_directory()) {
                fs::create_symlink(fs::canonical(d.path()), sub);
                continue;
            }
            fs::create_directory(sub);
            for (auto& f : fs::directory_iterator(d.path()))
                fs::create_symlink(fs::canonical(f.path()), sub / f.path().filename());
        }
    }
    ~DataCopy() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path at(const std::string& rel) const { return root / rel; }
    // Takes the link away, so something else can be put there.
    fs::path replace(const std::string& rel) const {
        fs::remove(at(rel));
        return at(rel);
    }
    void write(const std::string& rel, const std::string& text) const {
        fs::path p = replace(rel);
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    json read(const std::string& rel) const { return json::parse(std::ifstream(at(rel))); }
    std::string env() const { return "PAIRTALES_ASSETS=" + root.string(); }
    fs::path scratch() const { return root.parent_path() / (root.filename().string() + "-out"); }
};

struct Planted {
    const char* file;  // in the data folder
    const char* scene; // a scene that reads it
    int status;        // of a headless run (2: the file is one the game cannot play without)
    const char* script = "wait 2\n";
};

void PrintTo(const Planted& p, std::ostream* os) {
    *os << p.file;
}

class PlantedFifo : public ::testing::TestWithParam<Planted> {};

// Every file the game reads goes through the checked reader: a FIFO in place of one neither
// hangs a run (a screenshot decodes every sprite, sounds are measured, the font is opened) nor
// the content check, and the message names it.
TEST_P(PlantedFifo, NeverHangsARunOrTheCheck) {
    DataCopy d;
    fs::path fifo = d.replace(GetParam().file);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    fs::path out = d.root.string() + "-shot.png", script = d.root.string() + "-script.txt";
    std::ofstream(script) << GetParam().script;
    auto r = exec({"--headless", "--scene", GetParam().scene, "--script", script.string(), "--prefs",
                   (d.root.string() + "-prefs.json"), "--screenshot", out.string()},
                  {d.env()});
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_NE(r.err.find(fifo.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("FIFO"), std::string::npos) << r.err;
    auto c = exec({"--check"}, {d.env()});
    EXPECT_NE(c.status, kHung) << c.out << c.err;
    fs::remove(out);
    fs::remove(script);
    fs::remove(d.root.string() + "-prefs.json");
}

INSTANTIATE_TEST_SUITE_P(Files, PlantedFifo,
                         ::testing::Values(Planted{"clips/girl_fire.json", "Level0", 2},
                                           Planted{"scenes/links.json", "Menu", 0},
                                           Planted{"sprites/index.list", "Level0", 0},
                                           Planted{"sprites/bg_room.png", "Level0", 0},
                                           Planted{"sounds/femalegasp.wav", "Level0", 0,
                                                   "wait 1\nexpect sound femalegasp silent\n"},
                                           Planted{"fonts/latin.ttf", "Level0", 0}),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             std::replace_if(
                                 n.begin(), n.end(), [](char c) { return !std::isalnum(uint8_t(c)); }, '_');
                             return n;
                         });

// The first scene of the build list is where a run starts: an empty list is an error, said.
TEST(HostileData, AnEmptyBuildListIsAnErrorForTheGameAndTheCheck) {
    DataCopy d;
    d.write("scenes/build.json", "[]");
    for (auto args :
         {std::vector<std::string>{"--headless", "--seconds", "1", "--prefs", d.root.string() + "-p.json"},
          std::vector<std::string>{"--check"}}) {
        auto r = exec(args, {d.env()});
        EXPECT_EQ(r.status, 2) << args[0] << "\n" << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(d.at("scenes/build.json").string() + ": "), std::string::npos)
            << r.out << r.err;
        EXPECT_NE((r.out + r.err).find("empty"), std::string::npos) << r.out << r.err;
    }
    fs::remove(d.root.string() + "-p.json");
}

// The objects of Level0's scene, for a test to change.
json& level0Objects(json& scene) {
    return scene["objects"];
}

// Names that climb out of the data folder are refused where they are used, naming the scene
// (or clip) and the name, and the content check reports each; the file outside is never read.
TEST(HostileData, NamesThatLeaveTheDataFolderAreRefusedAndReported) {
    DataCopy d;
    fs::path outside = d.root.string() + "-elsewhere";
    fs::create_directories(outside);
    // A template outside that would load fine, so only the name stands in the way.
    std::ofstream(outside / "evil.json") << R"({"name": "Evil", "components": []})";
    std::string climb = "../../../../../../../../.." + outside.string() + "/evil";

    json scene = d.read("scenes/Level0.json");
    level0Objects(scene).push_back({{"template", climb}});
    d.write("scenes/Level0.json", scene.dump());
    auto r =
        exec({"--headless", "--scene", "Level0", "--seconds", "1", "--prefs", d.root.string() + "-p.json"},
             {d.env()});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("scenes/Level0.json: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(climb), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'..'"), std::string::npos) << r.err;
    auto c = exec({"--check"}, {d.env()});
    EXPECT_EQ(c.status, 1) << c.out << c.err;
    EXPECT_NE(c.out.find("scenes/Level0.json: "), std::string::npos) << c.out;
    EXPECT_NE(c.out.find(climb), std::string::npos) << c.out;

    // A sprite and a clip by a climbing name: the sprite is a magenta box and a warning, the
    // clip stops the scene, and the check names both.
    scene = d.read("scenes/Level0.json");
    level0Objects(scene).erase(level0Objects(scene).end() - 1);
    level0Objects(scene).push_back(
        {{"name", "Climber"},
         {"components", {{{"type", "SpriteRenderer"}, {"sprite", "../../../../etc/evil"}}}}});
    d.write("scenes/Level0.json", scene.dump());
    fs::path shot = d.root.string() + "-shot.png";
    r = exec({"--headless", "--scene", "Level0", "--seconds", "1", "--prefs", d.root.string() + "-p.json",
              "--screenshot", shot.string()},
             {d.env()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("\"../../../../etc/evil\" cannot name a file of sprites/"), std::string::npos)
        << r.err;
    c = exec({"--check"}, {d.env()});
    EXPECT_NE(c.out.find("/Climber: SpriteRenderer.sprite: the name \"../../../../etc/evil\""),
              std::string::npos)
        << c.out;

    level0Objects(scene).back()["components"] = {{{"type", "Animator"}, {"controller", "/etc/evil"}}};
    d.write("scenes/Level0.json", scene.dump());
    r = exec({"--headless", "--scene", "Level0", "--seconds", "1", "--prefs", d.root.string() + "-p.json"},
             {d.env()});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("scene Level0: /Climber: Animator.controller: \"/etc/evil\""), std::string::npos)
        << r.err;
    c = exec({"--check"}, {d.env()});
    EXPECT_NE(c.out.find("Animator.controller: \"/etc/evil\" cannot name a file of clips/"),
              std::string::npos)
        << c.out;

    fs::remove_all(outside);
    fs::remove(shot);
    fs::remove(d.root.string() + "-p.json");
}

// A few bytes must not take gigabytes: a PNG whose header declares 30000 x 30000 is not decoded,
// a sprite index replaced by /dev/zero is not read, templates that fan out stop at a limit.
TEST(HostileData, SmallFilesThatWouldTakeHugeMemoryAreRefusedAndSaid) {
    DataCopy d;
    // A PNG signature and an IHDR chunk declaring 30000 x 30000 (its CRC left zero), then nothing.
    static const char header[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x75\x30\0\0\x75\x30\x08\x06\0\0\0";
    std::string png = std::string(header, sizeof header - 1) + std::string(4, '\0');
    d.write("sprites/bg_room.png", png);
    fs::create_symlink("/dev/zero", d.replace("sprites/index.list"));
    fs::path shot = d.root.string() + "-shot.png";
    auto r = exec({"--headless", "--scene", "Level0", "--seconds", "1", "--prefs",
                   d.root.string() + "-p.json", "--screenshot", shot.string()},
                  {d.env()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("30000 x 30000"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(d.at("sprites/index.list").string() +
                         ": cannot read the sprite index: it is a character device"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(shot)) << "the rest is drawn";

    // Six instances of the next template at each of eight levels.
    for (int level = 0; level < 8; ++level) {
        json children = json::array();
        for (int k = 0; k < 6; ++k)
            children.push_back(
                {{"template", "Fan" + std::to_string(level + 1)}, {"name", "F" + std::to_string(k)}});
        d.write("templates/Fan" + std::to_string(level) + ".json",
                json({{"name", "Fan"}, {"children", children}}).dump());
    }
    d.write("templates/Fan8.json", R"({"name": "Leaf"})");
    json scene = d.read("scenes/Level0.json");
    scene["objects"].push_back({{"template", "Fan0"}});
    d.write("scenes/Level0.json", scene.dump());
    r = exec({"--headless", "--scene", "Level0", "--seconds", "1", "--prefs", d.root.string() + "-p.json"},
             {d.env()});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("template instances in one scene"), std::string::npos) << r.err;
    fs::remove(shot);
    fs::remove(d.root.string() + "-p.json");
}

} // namespace
