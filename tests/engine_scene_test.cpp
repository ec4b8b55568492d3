// Scene files: binding through the registry, the errors a broken file gets, templates (in a
// scene and at run time) and the state dump that prints fields back through the registry.
#include "engine_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace pt;
using enginetest::EngineTest;
using enginetest::Probe;

// Loads small scene and template files into a world and checks the object tree, the references
// between objects, the SceneError a bad load throws and the JSON dump. The fixture switches to the
// test assets once the engine's own set-up is done, and a test then loads a scene before looking
// objects up by path. Steps are taken where a check depends on a frame having run. The last two
// tests bring their own data: JSON built in memory, and folders written to the temporary
// directory.
class Scenes : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        useTestAssets();
    }
    // The dump entry of one object, or null.
    json dumped(const std::string& path) const {
        // The dump needs a named variable: looping over world->dump()["objects"] directly would
        // leave a reference into a destroyed temporary. The entry is returned as a copy, so it
        // outlives d.
        json d = world->dump();
        for (auto& o : d["objects"])
            if (o["path"] == path) return o;
        return nullptr;
    }
};

struct BadScene {
    // Passed to loadNow and also used as the test name's suffix, so it must be unique among the
    // cases and hold only letters, digits or underscores.
    const char* scene;
    std::vector<std::string> saying; // every one must be in the message
};

// Names the case in failure messages instead of printing its bytes.
void PrintTo(const BadScene& c, std::ostream* os) {
    *os << c.scene;
}

// WithParamInterface only adds GetParam; TestWithParam would bring in a second ::testing::Test
// base beside the one Scenes already has.
class SceneErrors : public Scenes, public ::testing::WithParamInterface<BadScene> {};

TEST_P(SceneErrors, NameTheFileAndTheProblemAndChangeNothing) {
    world->loadNow("EngOther");
    // Kept so that its address can be compared after the failed load; the scene name alone would
    // not show that the running objects were left in place.
    Object* before = world->findPath("/C");
    try {
        world->loadNow(GetParam().scene);
        // FAIL returns from the test, so the checks after the catch run only once a SceneError was
        // thrown. An exception of another type is not caught here and fails the case as well.
        FAIL() << "loaded a broken scene";
    } catch (const SceneError& e) {
        std::string msg = e.what();
        for (auto& s : GetParam().saying)
            EXPECT_NE(msg.find(s), std::string::npos) << "'" << s << "' missing from: " << msg;
    }
    EXPECT_EQ(world->activeSceneName(), "EngOther");
    EXPECT_EQ(world->findPath("/C"), before);
}

// The template case loads a scene but expects the template's file in the message, because the bad
// field is there. The lambda at the end names the tests, as in
// Files/SceneErrors.NameTheFileAndTheProblemAndChangeNothing/EngBadJson.
INSTANTIATE_TEST_SUITE_P(
    Files, SceneErrors,
    ::testing::Values(
        BadScene{"EngBadJson", {"scenes/EngBadJson.json:3:38:", "does not parse"}},
        BadScene{"EngUnknownType",
                 {"scenes/EngUnknownType.json", "/A/B", "unknown component type 'NoSuchThing'"}},
        BadScene{"EngUnknownField", {"scenes/EngUnknownField.json", "/A", "no field 'valeu'"}},
        BadScene{"EngUnknownKey", {"scenes/EngUnknownKey.json", "/A", "unknown object key 'positon'"}},
        BadScene{"EngMissingObject", {"scenes/EngMissingObject.json", "EngineProbe.other", "'/A/Nobody'"}},
        BadScene{"EngMissingComponent",
                 {"scenes/EngMissingComponent.json", "EngineProbe.image", "'/A/Plain'"}},
        BadScene{"EngBadOperation",
                 {"scenes/EngBadOperation.json", "Button.onClick", "no operation 'Tickle'"}},
        BadScene{"EngButtonWrongTarget", {"scenes/EngButtonWrongTarget.json", "'/A/B' has no EngineProbe"}},
        BadScene{"EngBadTemplateField",
                 {"templates/EngBroken.json", "Image.fillAmount", "expected a number"}},
        BadScene{"NotInTheBuildList", {"NotInTheBuildList", "not in the build"}}),
    [](const auto& info) { return std::string(info.param.scene); });

TEST_F(Scenes, TemplateReferencesStayInsideTheirRenamedInstance) {
    world->loadNow("EngCards");
    Object* left = world->findPath("/Table/Left");
    Object* right = world->findPath("/Table/Right");
    ASSERT_TRUE(left && right);
    for (Object* card : {left, right}) {
        SCOPED_TRACE(card->name);
        auto* p = card->getComponent<Probe>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->other.get(), card->find("Face"));
        EXPECT_EQ(p->image.get(), card->find("Face")->getComponent<Image>());
    }
    EXPECT_EQ(left->localPosition, Vec3(-1, 0, 0)) << "overrides apply to the instance";
    EXPECT_FALSE(right->activeSelf());
    // Log entries start with the instance's new name. Right is switched off, so its awake has not
    // run, while Left's has run once.
    EXPECT_EQ(countOf("Right.card:awake"), 0);
    EXPECT_EQ(countOf("Left.card:awake"), 1);

    // The scene reaches into its instances by their new names.
    auto* table = world->findPath("/Table")->getComponent<Probe>();
    // One reference goes into Left and the other into Right, so resolving both against the same
    // instance would fail.
    EXPECT_EQ(table->other.get(), left->find("Face"));
    EXPECT_EQ(table->image.get(), right->find("Face")->getComponent<Image>());
}

TEST_F(Scenes, InstantiateCopiesATemplateAtRunTime) {
    world->loadNow("EngOther");
    step();
    Object* a = world->instantiate("EngCard");
    Object* b = world->instantiate("EngCard");
    ASSERT_NE(a, b);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(a->scene(), world->activeScene());
    EXPECT_EQ(countOf("EngCard.card:awake"), 2) << "awake at once";
    EXPECT_EQ(a->getComponent<Probe>()->other.get(), a->find("Face"));
    EXPECT_EQ(b->getComponent<Probe>()->other.get(), b->find("Face"));
    // Awake was counted before this step and start is counted after it. Both copies keep the
    // template's name, so each count is 2, one per copy.
    step();
    EXPECT_EQ(countOf("EngCard.card:start"), 2);
    EXPECT_THROW(world->instantiate("NoSuchTemplate"), SceneError);
}

TEST_F(Scenes, FieldsBindFromTheFileAndDumpBackByName) {
    world->loadNow("EngCards");
    step();
    json t = dumped("/Table");
    // Stops here if the object is absent: indexing a null json by key quietly turns it into an
    // object, and the checks below would report confusing mismatches.
    ASSERT_FALSE(t.is_null());
    EXPECT_EQ(t["name"], "Table");
    EXPECT_EQ(t["activeInHierarchy"], true);
    EXPECT_EQ(t["siblingIndex"], 0);
    EXPECT_EQ(t["localPosition"], json::array({1.0, 2.0, 0.0}));
    EXPECT_EQ(t["localRotation"], json::array({0.0, 0.0, 30.0}));
    ASSERT_EQ(t["components"].size(), 2u);

    json p = t["components"][0];
    EXPECT_EQ(p["type"], "EngineProbe");
    EXPECT_EQ(p["enabled"], true);
    EXPECT_EQ(p["value"], 7);
    EXPECT_FLOAT_EQ(p["speed"].get<float>(), 2.5f);
    EXPECT_EQ(p["label"], "table");
    EXPECT_EQ(p["other"], "/Table/Left/Face") << "references print as paths";
    EXPECT_EQ(p["image"], "/Table/Right/Face");
    EXPECT_EQ(p["numbers"], json::array({1, 2, 3})) << "arrays print as lists";
    // An empty reference keeps its place in the list as null, so the positions of the others do
    // not shift.
    EXPECT_EQ(p["friends"], json::array({"/Table/Left", "/Table/Right", nullptr}));

    json btn = t["components"][1];
    EXPECT_EQ(btn["type"], "Button");
    EXPECT_EQ(btn["onClick"],
              json::array(
                  {{{"target", "/Table/Left"}, {"call", "EngineProbe.PokeWith"}, {"arg", "/Table/Right"}}}));

    json right = dumped("/Table/Right");
    EXPECT_EQ(right["active"], false);
    EXPECT_EQ(right["siblingIndex"], 1);
    EXPECT_EQ(right["localRotation"], json::array({0.0, 0.0, -75.0}))
        << "a template's instance keeps its own turn";
    // Face is off only through its parent: Right's own flag is false, and that carries down the
    // hierarchy.
    EXPECT_EQ(dumped("/Table/Right/Face")["activeInHierarchy"], false);

    // A reference whose target is gone prints as null.
    world->destroy(world->findPath("/Table/Left/Face"));
    // With a step before the dump, the check does not depend on whether destroy acts at once or at
    // the end of the frame.
    step();
    EXPECT_EQ(dumped("/Table")["components"][0]["other"], nullptr);
    EXPECT_EQ(world->dump()["scene"], "EngCards");
}

TEST_F(Scenes, BoundOperationsAreCalledByName) {
    world->loadNow("EngCards");
    Object* left = world->findPath("/Table/Left");
    Object* right = world->findPath("/Table/Right");
    world->findPath("/Table")->getComponent<Button>()->click();
    auto* p = left->getComponent<Probe>();
    // No step comes between the click and this check, so the bound operation must run inside click
    // itself.
    EXPECT_EQ(p->pokes, 1);
    EXPECT_EQ(p->lastArg, right);

    std::string err;
    EXPECT_TRUE(callOperation(*left, "EngineProbe.Poke", nullptr, err));
    EXPECT_EQ(p->pokes, 2);
    for (const char* bad : {"EngineProbe.Tickle", "Nothing.Poke", "NoDot", "Image.Poke"}) {
        // Cleared on each round, so that a message left by the previous name cannot satisfy the
        // check below.
        err.clear();
        EXPECT_FALSE(callOperation(*left, bad, nullptr, err)) << bad;
        EXPECT_FALSE(err.empty()) << bad;
    }
}

// A chain of objects, each the only child of the one above it.
static json nested(int depth) {
    json leaf = {{"name", "N" + std::to_string(depth)}};
    // Builds from the bottom up: for depth 3 the leaf N3 is wrapped in N2, then in N1, giving
    // /N1/N2/N3. Moving the subtree avoids copying it again at each level, which would be slow at
    // 20000.
    for (int d = depth - 1; d >= 1; --d)
        leaf = {{"name", "N" + std::to_string(d)}, {"children", json::array({std::move(leaf)})}};
    return {{"objects", json::array({std::move(leaf)})}};
}

TEST_F(Scenes, NestingUpToTheLimitLoadsAndDeeperIsRefusedNamingTheFile) {
    world->loadParsed("Deep", 0, "deep.json", nested(kMaxSceneDepth));
    std::string path;
    for (int d = 1; d <= kMaxSceneDepth; ++d)
        path += "/N" + std::to_string(d);
    EXPECT_NE(world->findPath(path), nullptr);

    // The first depth pins the exact boundary; the second is deep enough that recursing to the
    // bottom before refusing could exhaust the stack.
    for (int depth : {kMaxSceneDepth + 1, 20000}) {
        try {
            world->loadParsed("Deeper", 0, "deeper.json", nested(depth));
            FAIL() << "loaded a scene " << depth << " objects deep";
        } catch (const SceneError& e) {
            std::string msg = e.what();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(msg.rfind("deeper.json: ", 0), 0u) << msg;
            EXPECT_NE(msg.find("nested more than " + std::to_string(kMaxSceneDepth)), std::string::npos)
                << msg;
        }
        EXPECT_EQ(world->activeSceneName(), "Deep");
    }
}

// Two data folders with a scene and a template of the same names: each load reads the folder
// in use, never the other folder's copy kept from before.
TEST_F(Scenes, ASecondDataFolderGetsItsOwnScenesAndTemplates) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    auto base = std::filesystem::temp_directory_path() / ("pt-twins-" + std::to_string(::getpid()));
    auto write = [](const std::filesystem::path& f, const json& j) {
        std::filesystem::create_directories(f.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before anything loads it.
        std::ofstream(f) << j.dump();
    };
    for (std::string which : {"One", "Two"}) {
        auto dir = base / which;
        write(dir / "scenes/build.json", json::array({"Twin"}));
        write(dir / "scenes/Twin.json",
              {{"objects", json::array({{{"template", "Card"}, {"name", "Card" + which}}})}});
        write(dir / "templates/Card.json",
              {{"name", "Card"}, {"children", json::array({{{"name", which}}})}});
    }
    // One comes round again to catch a copy kept from Two. The path /CardOne/One takes its first
    // name from the scene and its second from the template, so a stale copy of either breaks it.
    for (std::string which : {"One", "Two", "One"}) {
        SCOPED_TRACE(which);
        ::setenv("PAIRTALES_ASSETS", (base / which).c_str(), 1);
        world->loadBuildList((base / which / "scenes/build.json").string());
        world->loadNow("Twin");
        EXPECT_NE(world->findPath("/Card" + which + "/" + which), nullptr);
        EXPECT_NE(world->instantiate("Card")->find(which), nullptr);
    }
    // The checks in the loop are EXPECTs, which do not return, so a failed one still reaches this
    // removal.
    std::filesystem::remove_all(base);
}
