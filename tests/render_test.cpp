// Drawing: the rules of the draw list and its software sink on tiny scenes built in code (which way is up,
// turns, mirrors, draw order, masks, letterboxing), then pictures of the fire level taken by the real binary
// headless and in a window under Xvfb.
#include "harness.h"

#include "engine/Components.h"
#include "engine/DrawList.h"
#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "engine/backend/Offscreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>

using namespace pt;

namespace {

constexpr uint32_t kMagenta = 0xFFFF00FF, kBlack = 0xFF000000, kGreen = 0xFF008000, kRed = 0xFFFF0000;
const char* kMissing = "render_test_missing"; // no such PNG: drawn as a magenta box, 1 unit square

// A world with a main camera (192 px a unit, centre of the screen at the origin) on green.
struct Stage {
    Stage() {
        registerEngineTypes();
        Object* cam = world.createObject("Main Camera");
        cam->tag = "MainCamera";
        auto* c = cam->addComponent<Camera>();
        c->background = {0, 128 / 255.f, 0, 1};
    }
    SpriteRenderer* sprite(const std::string& name, Vec3 pos, int order = 0) {
        Object* o = world.createObject(name);
        o->localPosition = pos;
        auto* s = o->addComponent<SpriteRenderer>();
        s->sprite = name;
        s->sortingOrder = order;
        return s;
    }
    Object* ui(const std::string& name, Vec3 pos) {
        if (!canvas) {
            canvas = world.createObject("Canvas");
            canvas->addComponent<Canvas>();
        }
        Object* o = world.createObject(name, canvas);
        o->localPosition = pos;
        return o;
    }
    // A plain-coloured UI rectangle (an image without a sprite).
    Image* rect(Vec3 pos, Vec2 size, Color color) {
        auto* img = ui("Rect", pos)->addComponent<Image>();
        img->sprite = "";
        img->size = size;
        img->color = color;
        return img;
    }
    Picture draw(int w = 1080, int h = 1920) {
        OffscreenFrame frame(w, h, 1);
        std::string err;
        EXPECT_TRUE(frame.draw(world, err)) << err;
        return frame.picture();
    }
    World world;
    Object* canvas = nullptr;
};

struct Probe {
    int x, y;
    uint32_t want;
};

void expectPixels(const Picture& p, const std::vector<Probe>& probes, const std::string& what) {
    ASSERT_FALSE(p.pixels.empty()) << what;
    for (auto& pr : probes)
        EXPECT_EQ(p.at(pr.x, pr.y), pr.want) << what << " at " << pr.x << "," << pr.y;
}

TEST(Painter, WorldAndUiLandWhereTheyShould) {
    struct Case {
        const char* name;
        std::function<void(Stage&)> build;
        std::vector<Probe> probes;
    };
    std::vector<Case> cases = {
        {"world y is up",
         [](Stage& s) {
             s.sprite(kMissing, {1, 1, 0})->object().localScale = {0.5f, 0.5f, 1};
         },
         {{540 + 192, 960 - 192, kMagenta}, {540 + 192, 960 + 192, kGreen}, {540, 960, kGreen}}},
        {"turns are counter-clockwise",
         [](Stage& s) {
             Object& o = s.sprite(kMissing, {})->object();
             o.localScale = {2, 0.2f, 1};
             o.localEuler = {0, 0, 45};
         },
         {{540 + 100, 960 - 100, kMagenta},
          {540 + 100, 960 + 100, kGreen},
          {540 - 100, 960 + 100, kMagenta}}},
        {"a turned parent turns its child",
         [](Stage& s) {
             Object* parent = s.world.createObject("Parent");
             parent->localEuler = {0, 0, 90};
             Object& o = s.sprite(kMissing, {})->object();
             o.setParent(parent, false);
             o.localPosition = {1, 0, 0}; // becomes (0, 1) in the world
             o.localScale = {0.5f, 0.5f, 1};
         },
         {{540, 960 - 192, kMagenta}, {540 + 192, 960, kGreen}}},
        {"higher sorting order on top",
         [](Stage& s) {
             s.sprite(kMissing, {}, 5);
             s.sprite("ui_dim", {}, 1)->object().localScale = {3, 3, 1};
         },
         {{540, 960, kMagenta}}},
        {"a tie goes to the later object",
         [](Stage& s) {
             s.sprite(kMissing, {}, 1);
             s.sprite("ui_dim", {}, 1)->object().localScale = {3, 3, 1};
         },
         {{540, 960, kBlack}, {540 + 80, 960 + 80, kBlack}, {540, 960 + 120, kGreen}}},
        {"a canvas tie goes to the later canvas",
         [](Stage& s) {
             for (Color c : {Color{1, 0, 0, 1}, Color{0, 0, 0, 1}}) {
                 Object* canvas = s.world.createObject("Canvas");
                 canvas->addComponent<Canvas>()->sortOrder = 2;
                 Object* r = s.world.createObject("Rect", canvas);
                 auto* img = r->addComponent<Image>();
                 img->sprite = "";
                 img->size = {400, 400};
                 img->color = c;
             }
         },
         {{540, 960, kBlack}}},
        {"other layers, inactive objects and disabled renderers are not drawn",
         [](Stage& s) {
             s.sprite(kMissing, {});
             s.sprite("ui_dim", {}, 1)->layer = 3;
             s.sprite("ui_dim", {}, 2)->object().setActive(false);
             s.sprite("ui_dim", {}, 3)->setEnabled(false);
         },
         {{540, 960, kMagenta}}},
        {"inside a mask only",
         [](Stage& s) {
             auto* sr = s.sprite(kMissing, {});
             sr->object().localScale = {2, 2, 1};
             sr->maskInteraction = "visibleInsideMask";
             s.world.createObject("Mask")->addComponent<SpriteMask>()->size = {1, 1};
         },
         {{540, 960, kMagenta}, {540 + 150, 960, kGreen}, {540, 960 - 150, kGreen}}},
        {"ui y is up, canvas over the world",
         [](Stage& s) {
             s.sprite(kMissing, {0, -2.6f, 0});
             s.rect({0, 500, 0}, {100, 100}, {1, 0, 0, 1});
             s.rect({0, -500, 0}, {100, 100}, {1, 0, 0, 1});
         },
         {{540, 460, kRed}, {540, 1460, kRed}, {540, 1460 - 60, kMagenta}}},
        {"horizontal fill shows the left part, with or without a sprite",
         [](Stage& s) {
             for (auto* img : {s.rect({0, 100, 0}, {400, 100}, {1, 0, 0, 1}),
                               s.rect({0, -100, 0}, {400, 100}, {1, 1, 1, 1})}) {
                 img->fillMethod = "horizontal";
                 img->fillAmount = 0.5f;
             }
             s.canvas->child(1)->getComponent<Image>()->sprite = "ui_dim";
         },
         {{540 - 100, 860, kRed},
          {540 + 100, 860, kGreen},
          {540 - 100, 1060, kBlack},
          {540 + 100, 1060, kGreen}}},
        {"preserved aspect fits the picture inside the box",
         [](Stage& s) {
             auto* img = s.rect({}, {400, 100}, {1, 1, 1, 1});
             img->sprite = "ui_dim"; // square
             img->preserveAspect = true;
         },
         {{540 + 40, 960, kBlack}, {540 + 100, 960, kGreen}}},
        {"an over-UI camera draws its layers after the canvases",
         [](Stage& s) {
             Object* cam = s.world.createObject("Finish Camera");
             auto* c = cam->addComponent<Camera>();
             c->layers = {5};
             c->overUI = true;
             c->background = {0, 0, 1, 1}; // not the main camera: never clears
             s.sprite(kMissing, {})->layer = 5;
             s.rect({}, {400, 400}, {1, 0, 0, 1});
         },
         {{540, 960, kMagenta}, {540 + 150, 960, kRed}, {540, 400, kGreen}}},
        {"ui children follow a scaled parent",
         [](Stage& s) {
             auto* img = s.rect({200, 0, 0}, {100, 100}, {1, 0, 0, 1});
             img->object().parent()->localScale = {2, 2, 1}; // the canvas itself does not count
             Object* holder = s.world.createObject("Holder", s.canvas);
             holder->localScale = {2, 2, 1};
             img->object().setParent(holder, false);
         },
         {{540 + 400, 960, kRed}, {540 + 400 + 90, 960, kRed}, {540 + 200, 960, kGreen}}},
    };
    for (auto& c : cases) {
        Stage s;
        c.build(s);
        expectPixels(s.draw(), c.probes, c.name);
    }
}

TEST(Painter, FlipXAndNegativeScaleMirrorTheSprite) {
    // The tap's spout points left: a mirrored tap must be the picture turned around its centre line.
    auto shot = [](auto setup) {
        Stage s;
        auto* sr = s.sprite("item_tap", {});
        setup(*sr);
        return s.draw();
    };
    Picture plain = shot([](SpriteRenderer&) {});
    Picture flipped = shot([](SpriteRenderer& sr) { sr.flipX = true; });
    Picture negative = shot([](SpriteRenderer& sr) { sr.object().localScale = {-1, 1, 1}; });
    long same = 0, mirrored = 0, negSame = 0, n = 0;
    for (int y = 850; y < 1070; y += 3)
        for (int x = 430; x < 650; x += 3, ++n) {
            mirrored += flipped.at(x, y) == plain.at(1079 - x, y);
            same += flipped.at(x, y) == plain.at(x, y);
            negSame += negative.at(x, y) == flipped.at(x, y);
        }
    EXPECT_GT(mirrored, n * 95 / 100);
    EXPECT_LT(same, n * 80 / 100); // the sprite is not symmetric, so the test means something
    EXPECT_EQ(negSame, n);
}

TEST(Painter, FillsATallerScreenAndLogsAMissingSpriteOnce) {
    const std::string missing = "render_test_missing_once";
    std::vector<nlohmann::json> logs;
    journal().observer = [&](const nlohmann::json& e) {
        if (e["event"] == "log" && e["text"].get<std::string>().find(missing) != std::string::npos)
            logs.push_back(e);
    };
    Stage s;
    s.sprite(missing, {});
    Picture tall = s.draw(540, 1200); // a taller screen: no bars, the background to the edges, half scale
    s.draw();
    journal().observer = nullptr;
    expectPixels(tall,
                 {{270, 50, kGreen},
                  {270, 1150, kGreen},
                  {270, 130, kGreen},
                  {270, 600, kMagenta},
                  {270 + 60, 600, kGreen}},
                 "540 x 1200");
    EXPECT_EQ(logs.size(), 1u);
}

TEST(Painter, TextAlignsInsideItsBox) {
    for (const char* align : {"left", "center", "right"}) {
        Stage s;
        auto* t = s.ui("Label", {})->addComponent<Text>();
        t->text = "HI";
        t->fontSize = 80;
        t->size = {900, 120};
        t->align = align;
        t->color = {1, 0, 0, 1};
        Picture p = s.draw();
        // Red columns of the box: where the label's ink is.
        int first = -1, last = -1;
        for (int x = 90; x < 990; ++x)
            for (int y = 900; y < 1020; ++y)
                if (p.at(x, y) == kRed) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        ASSERT_GE(first, 0) << align << ": no text drawn";
        std::string a = align;
        if (a == "left") {
            EXPECT_LT(first, 90 + 40) << a;
        } else if (a == "right") {
            EXPECT_GT(last, 990 - 40) << a;
        } else {
            EXPECT_NEAR((first + last) / 2.0, 540, 12) << a;
        }
        EXPECT_LT(last - first, 200) << a; // two letters, not the whole box
    }
}

// ---- pictures of the fire level ----

struct Box {
    int x0, y0, x1, y1;
};

Picture load(const std::filesystem::path& file) {
    Picture p;
    std::string err;
    EXPECT_TRUE(loadPng(file.string(), p, err)) << err;
    return p;
}

uint8_t ch(uint32_t c, int shift) {
    return uint8_t(c >> shift);
}

double luma(uint32_t c) {
    return 0.299 * ch(c, 16) + 0.587 * ch(c, 8) + 0.114 * ch(c, 0);
}

double meanLuma(const Picture& p, Box b) {
    double sum = 0;
    long n = 0;
    for (int y = b.y0; y < b.y1; y += 2)
        for (int x = b.x0; x < b.x1; x += 2, ++n)
            sum += luma(p.at(x, y));
    return sum / double(n);
}

// Share of the box's pixels that changed clearly between two pictures.
double changed(const Picture& a, const Picture& b, Box box) {
    long n = 0, diff = 0;
    for (int y = box.y0; y < box.y1; y += 2)
        for (int x = box.x0; x < box.x1; x += 2, ++n) {
            uint32_t p = a.at(x, y), q = b.at(x, y);
            int d = std::abs(ch(p, 16) - ch(q, 16)) + std::abs(ch(p, 8) - ch(q, 8)) +
                    std::abs(ch(p, 0) - ch(q, 0));
            diff += d > 60;
        }
    return double(diff) / double(n);
}

// Share of the box's pixels that pass a colour test.
template <class F> double share(const Picture& p, Box box, F test) {
    long n = 0, hits = 0;
    for (int y = box.y0; y < box.y1; y += 2)
        for (int x = box.x0; x < box.x1; x += 2, ++n)
            hits += test(ch(p.at(x, y), 16), ch(p.at(x, y), 8), ch(p.at(x, y), 0));
    return double(hits) / double(n);
}

const std::string kPair =
    "tap " + harness::item("Button2", "Shower") + "\ntap " + harness::item("Button6", "Tap") + "\n";

TEST(LevelPictures, OpeningFrameIsAFullPicture) {
    harness::Game g;
    auto r = g.run("wait 0.5\nscreenshot " + (g.dir() / "a.png").string() + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    Picture p = load(g.dir() / "a.png");
    ASSERT_EQ(p.width, 1080);
    ASSERT_EQ(p.height, 1920);
    std::set<uint32_t> colours;
    for (int y = 0; y < p.height; y += 4)
        for (int x = 0; x < p.width; x += 4)
            colours.insert(p.at(x, y) & 0xF8F8F8u);
    EXPECT_GT(colours.size(), 1000u);
    // Room on top, the purple item panel below: the picture is the right way up.
    auto purple = [](int r, int g, int b) { return b > g + 40 && r > g; };
    EXPECT_GT(share(p, {0, 1330, 1080, 1920}, purple), 0.25);
    EXPECT_LT(share(p, {0, 0, 1080, 600}, purple), 0.05);
}

// The shower pours over the fire, wherever the story's camera has put them: the head is grey
// metal where the opening picture had none, above the logs, and water drops fall between the two.
TEST(LevelPictures, ShowerPoursOverTheFire) {
    harness::Game g;
    auto before = g.dir() / "before.png", after = g.dir() / "after.png";
    auto r = g.run("wait 0.5\nscreenshot " + before.string() + "\n" + kPair + "wait 4\nscreenshot " +
                   after.string() + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    Picture a = load(before), b = load(after);
    auto box = [&](const char* path) {
        harness::json rect = r.object(path)["screenRect"];
        EXPECT_TRUE(rect.is_array()) << path << " is not drawn";
        if (!rect.is_array()) return Box{0, 0, 1, 1};
        double x = rect[0].get<double>(), y = rect[1].get<double>();
        return Box{int(x), int(y), int(x + rect[2].get<double>()), int(y + rect[3].get<double>())};
    };
    Box head = box("/Shower"), logs = box("/FireLogs");
    int mid = (head.x0 + head.x1) / 2;
    EXPECT_GT(mid, logs.x0) << "the shower is not over the fire";
    EXPECT_LT(mid, logs.x1) << "the shower is not over the fire";
    ASSERT_LT(head.y1, logs.y0) << "the shower is not above the fire";
    EXPECT_GT(changed(a, b, head), 0.4);
    auto metal = [](int r, int g, int bl) {
        return std::abs(r - g) < 25 && std::abs(g - bl) < 30 && r > 140 && r < 245;
    };
    EXPECT_GT(share(b, head, metal), share(a, head, metal) + 0.1);
    // Water drops fall below it: light blue that the fire picture had nowhere near.
    auto water = [](int r, int g, int bl) { return bl > 200 && bl > r + 40 && g > r; };
    Box fall{head.x0, head.y1, head.x1, logs.y1};
    EXPECT_GT(share(b, fall, water), 0.03);
    EXPECT_LT(share(a, fall, water), 0.01);
}

TEST(LevelPictures, CompletePanelDimsTheRoomAndShowsTheBanner) {
    harness::Game g;
    auto before = g.dir() / "before.png", after = g.dir() / "after.png";
    auto r = g.run("wait 0.5\nscreenshot " + before.string() + "\n" + kPair + "wait 9\nscreenshot " +
                   after.string() + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    Picture a = load(before), b = load(after);
    // The banner sits in the lower part the item panel leaves, under the faces; the dim is light.
    Box floor{700, 1180, 1050, 1300}, banner{300, 1480, 780, 1560};
    EXPECT_LT(meanLuma(b, floor), 0.8 * meanLuma(a, floor));
    auto red = [](int r, int g, int bl) { return r > 190 && g < 150 && bl < 130; };
    EXPECT_GT(share(b, banner, red), 0.25);
    EXPECT_GT(changed(a, b, banner), 0.5);
}

// The windowed game under a virtual X server: it runs a script to the end, quits cleanly and
// its own screenshot shows the headless picture.
TEST(LevelPictures, WindowedGameRunsUnderXvfb) {
    harness::Xserver x("1280x1024x24");
    if (x.pid < 0) GTEST_SKIP() << harness::kNoXserver;
    harness::Game g;
    auto shot = g.dir() / "window.png", script = g.dir() / "window.txt", err = g.dir() / "window.err";
    std::string text = "wait 2\n" + ("tap " + harness::item("Button2", "Shower") + "\n") +
                       "wait 1\nscreenshot " + shot.string() + "\n";
    std::ofstream(script) << text;
    // The dummy audio driver: the mixer path runs even where the machine has no sound card.
    // Leak checking is off for this one child: the system's X and GL libraries keep a few
    // allocations at exit that the leak checker reports without symbols. Our own code is
    // leak-checked by every headless run.
    std::string cmd =
        "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 SDL_AUDIODRIVER=dummy DISPLAY=" + x.display + " '" +
        std::string(PT_BINARY) + "' --scene Level0 --seed 7 --prefs '" + (g.dir() / "wprefs.json").string() +
        "' --script '" + script.string() + "' 2>'" + err.string() + "'";
    int st = std::system(cmd.c_str());
    std::ifstream errIn(err);
    std::string errText((std::istreambuf_iterator<char>(errIn)), {});
    ASSERT_TRUE(WIFEXITED(st)) << errText;
    ASSERT_EQ(WEXITSTATUS(st), 0) << errText;
    EXPECT_EQ(errText.find("no window icon"), std::string::npos) << errText;
    Picture window = load(shot);
    ASSERT_EQ(window.width, 1080);
    ASSERT_EQ(window.height, 1920);

    auto r = g.run(text); // the same script headless, into the same file
    ASSERT_EQ(r.status, 0) << r.err;
    Picture headless = load(shot);
    double sum = 0;
    long n = 0;
    for (int y = 0; y < 1920; y += 5)
        for (int x = 0; x < 1080; x += 5, ++n)
            sum += std::fabs(luma(window.at(x, y)) - luma(headless.at(x, y)));
    EXPECT_LT(sum / double(n), 12.0) << "the window draws a different picture";
}

// The first frame the window presents is the whole Menu: what it shows then (kept by the
// start-up benchmark's switch) matches a headless picture of the Menu at the window's size,
// so nothing the Menu shows is left for after the first present.
TEST(LevelPictures, TheFirstPresentedFrameIsTheWholeMenu) {
    harness::Xserver x("1280x1024x24");
    if (x.pid < 0) GTEST_SKIP() << harness::kNoXserver;
    harness::Game g;
    auto first = g.dir() / "first.png", shot = g.dir() / "headless.png", err = g.dir() / "first.err";
    std::ofstream(g.dir() / "consent-sdk.json") << "{\"decision\": 1}"; // asked before: no consent card
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 SDL_AUDIODRIVER=dummy "
                      "PAIRTALES_EXIT_AT_FIRST_PRESENT='" +
                      first.string() + "' DISPLAY=" + x.display + " '" + std::string(PT_BINARY) +
                      "' --scene Menu --seed 7 --prefs '" + (g.dir() / "wprefs.json").string() +
                      "' >/dev/null 2>'" + err.string() + "'";
    int st = std::system(cmd.c_str());
    std::ifstream errIn(err);
    std::string errText((std::istreambuf_iterator<char>(errIn)), {});
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << errText;
    Picture window = load(first);
    ASSERT_GT(window.width, 0) << errText;
    auto r = g.run("wait 0.1\nscreenshot " + shot.string() + "\n",
                   {"--scene", "Menu", "--seed", "7", "--size",
                    std::to_string(window.width) + "x" + std::to_string(window.height)});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture headless = load(shot);
    ASSERT_EQ(headless.width, window.width);
    ASSERT_EQ(headless.height, window.height);
    double sum = 0;
    long n = 0, far = 0;
    for (int y = 0; y < window.height; y += 2)
        for (int x = 0; x < window.width; x += 2, ++n) {
            double d = std::fabs(luma(window.at(x, y)) - luma(headless.at(x, y)));
            sum += d;
            far += d > 64;
        }
    EXPECT_LT(sum / double(n), 6.0) << "the first presented frame is not the Menu";
    EXPECT_LT(double(far) / double(n), 0.01) << "part of the Menu is missing from the first presented frame";
}

// The screen rectangle every background (a sprite that bleeds) covers with its own picture, from
// a run's dump; what lies outside it is the bleed's, or nothing's.
Box backgroundRect(const harness::Run& r) {
    Box box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (const auto& o : r.dump["objects"]) {
        if (!o.value("activeInHierarchy", false) || !o.contains("screenRect")) continue;
        bool bleeds = false;
        for (const auto& c : o["components"])
            bleeds = bleeds || (c.value("type", "") == "SpriteRenderer" && c.value("bleed", false));
        if (!bleeds) continue;
        const auto& rect = o["screenRect"];
        box.x0 = std::min(box.x0, int(std::ceil(rect[0].get<double>())));
        box.y0 = std::min(box.y0, int(std::ceil(rect[1].get<double>())));
        box.x1 = std::max(box.x1, int(rect[0].get<double>() + rect[2].get<double>()));
        box.y1 = std::max(box.y1, int(rect[1].get<double>() + rect[3].get<double>()));
    }
    return box;
}

// The first block outside the backgrounds' own rectangle (size px square, on a grid of its size)
// flat in a colour no art of ours fills an area with: the screen's clear colour, where nothing
// was drawn, or the outline ink, which a background's bleed stretches into a band where its edge
// texels are an outline. Either also as the complete panel's dim darkens it.
std::optional<Box> unpaintedBlock(const Picture& p, Box art, int size) {
    const uint32_t refs[] = {0x2b2440, 0x3a2a3a};
    auto like = [&](uint32_t c) {
        for (uint32_t ref : refs) {
            double k = luma(c) / luma(ref);
            bool near = k > 0.55 && k < 1.05;
            for (int shift : {16, 8, 0})
                near = near && std::abs(ch(c, shift) - k * ch(ref, shift)) <= 3;
            if (near) return true;
        }
        return false;
    };
    for (int y0 = 0; y0 + size <= p.height; y0 += size)
        for (int x0 = 0; x0 + size <= p.width; x0 += size) {
            if (x0 + size > art.x0 && x0 < art.x1 && y0 + size > art.y0 && y0 < art.y1) continue;
            uint32_t first = p.at(x0, y0);
            bool flat = like(first);
            for (int y = y0; flat && y < y0 + size; y += 2)
                for (int x = x0; flat && x < x0 + size; x += 2) {
                    uint32_t c = p.at(x, y);
                    for (int shift : {16, 8, 0})
                        flat = flat && std::abs(ch(c, shift) - ch(first, shift)) <= 2;
                }
            if (flat) return Box{x0, y0, x0 + size, y0 + size};
        }
    return std::nullopt;
}

// Every level's picture reaches the screen's edges at every shape: as it opens and once its
// story has played to the complete panel, with the camera where the story left it.
class EveryLevelPicture : public testing::TestWithParam<const char*> {};

TEST_P(EveryLevelPicture, IsPaintedToTheScreensEdges) {
    auto pair = [](const char* b1, const char* n1, const char* b2, const char* n2) {
        return "tap " + harness::item(b1, n1) + "\ntap " + harness::item(b2, n2) + "\n";
    };
    const std::vector<std::pair<const char*, std::string>> levels = {
        {"Level0", kPair},
        {"Level1", pair("Button1", "Umbrella", "Button4", "Raincoat")},
        {"Level2", pair("Button2", "Teddy", "Button6", "Rattle")},
        {"Level3", pair("Button2", "Key", "Button5", "Torch")},
        {"Level4",
         "drag /SelectionPanel/FoodDonut /boy 0.4\nwait 0.5\ndrag /SelectionPanel/Jacket /girl 0.4\n"},
        {"Level5", pair("Button1", "Flour", "Button2", "Eggs")},
        {"Level6", pair("Button1", "Lipstick", "Button2", "Mirror") +
                       "wait 2.5\npress lipstick\nmove /Girl/Lips\nwait 1.2\nrelease /Girl/Lips\n"},
        {"Level7", pair("Button1", "Pen", "Button2", "Paper")},
        {"Level8", pair("Button1", "Rocket", "Button3", "Matches")},
        {"Level9", pair("Button1", "GiftBox", "Button2", "Ribbon")},
        {"Level10", pair("Button1", "FuelCan", "Button4", "Funnel")},
        {"Level11", "tap " + harness::item("Button1", "police") + "\n"},
        {"Level12", pair("Button2", "Magnifier", "Button6", "Torch")},
    };
    std::string size = GetParam();
    for (const auto& [scene, play] : levels) {
        SCOPED_TRACE(std::string(scene) + " at " + size);
        harness::Game g;
        auto shot = g.dir() / "shot.png";
        std::vector<std::string> args = {"--scene", scene, "--size", size};
        for (std::string moment : {"start", "end"}) {
            std::string script = "wait 0.5\n";
            if (moment == "end")
                script += play + "wait 15\nexpect active /Manager/Canvas/LevelCompletePanel true\n";
            auto r = g.run(script + "screenshot " + shot.string() + "\n", args);
            ASSERT_EQ(r.status, 0) << r.err;
            Picture p = load(shot);
            ASSERT_FALSE(p.pixels.empty());
            if (auto b = unpaintedBlock(p, backgroundRect(r), 32))
                ADD_FAILURE() << "the " << moment << " picture is left unpainted at " << b->x0 << "," << b->y0
                              << " (colour " << std::hex << (p.at(b->x0, b->y0) & 0xFFFFFF) << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, EveryLevelPicture,
                         testing::Values("1080x2340", "1170x2532", "1536x2048", "2400x1080", "2532x1170"),
                         [](const testing::TestParamInfo<const char*>& i) {
                             return "at" + std::string(i.param);
                         });

} // namespace

// Damage between two frames: nothing when nothing moved, the old and the new place of what
// moved, the whole target when the window changed size or the background its colour.
TEST(DrawList, DamageCoversWhatMovedAndNothingElse) {
    Stage s;
    s.sprite("baby_hair", {0, 0, 0});
    SpriteRenderer* mover = s.sprite("baby_body", {-2, 0, 0}, 1);
    s.rect({0, 700, 0}, {200, 100}, {1, 0, 0, 1});
    const SpriteCatalog& cat = SpriteCatalog::shared();
    ASSERT_TRUE(cat.find("baby_body").ok());
    Viewport vp = Viewport::fit(1080, 1920);
    DrawList a, b;
    buildDrawList(s.world, vp, cat, a);
    buildDrawList(s.world, vp, cat, b);
    EXPECT_TRUE(b.damage(a).empty());

    mover->object().localPosition = {2, 0, 0};
    buildDrawList(s.world, vp, cat, b);
    PixelRect d = b.damage(a);
    // baby_body is 400 x 700 texels, its visible box 272 x 293 around x 64..336 of 400.
    EXPECT_LT(d.x, 540 - 384 - 200 + 64 + 1);
    EXPECT_GT(d.x + d.w, 540 + 384 - 200 + 336 - 1);
    EXPECT_GT(d.y, 0);
    EXPECT_LT(d.y + d.h, 1920);
    EXPECT_LT(d.w * d.h, 1080 * 1920 / 2);

    DrawList small;
    buildDrawList(s.world, Viewport::fit(540, 960), cat, small);
    EXPECT_EQ(small.damage(b), (PixelRect{0, 0, 540, 960}));
}

// A sprite whose file has a PNG's header and nothing behind it: measured from the header,
// then refused by the decoder; drawn as a magenta box with one warning naming it, no crash.
TEST(DrawList, BrokenSpriteIsAMagentaBoxAndOneWarningNamingIt) {
    std::string dir = ::testing::TempDir() + "/pt-broken-sprite";
    std::string sprites = dir + "/sprites";
    ASSERT_EQ(std::system(("mkdir -p " + sprites).c_str()), 0);
    {
        std::ofstream out(sprites + "/render_test_broken.png", std::ios::binary);
        const unsigned char head[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                        'I',  'H', 'D', 'R', 0,    0,    0,    192,  0, 0, 0, 192};
        out.write(reinterpret_cast<const char*>(head), sizeof head);
        out << "not the rest of a PNG";
    }
    const char* old = std::getenv("PAIRTALES_GENERATED_ASSETS");
    std::string saved = old ? old : "";
    ::setenv("PAIRTALES_GENERATED_ASSETS", dir.c_str(), 1);
    std::vector<std::string> warnings;
    journal().observer = [&](const nlohmann::json& e) {
        if (e["event"] == "log" &&
            e["text"].get<std::string>().find("render_test_broken") != std::string::npos)
            warnings.push_back(e["text"]);
    };
    Stage s;
    s.sprite("render_test_broken", {});
    Picture p = s.draw();
    s.draw();
    journal().observer = nullptr;
    if (old)
        ::setenv("PAIRTALES_GENERATED_ASSETS", saved.c_str(), 1);
    else
        ::unsetenv("PAIRTALES_GENERATED_ASSETS");
    expectPixels(p, {{540, 960, kMagenta}, {540 + 120, 960, kGreen}}, "broken sprite");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("render_test_broken.png"), std::string::npos) << warnings[0];
}
