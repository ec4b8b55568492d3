// The bot's scene index: kept between frames, it must answer as the world's own walks would
// after every kind of change to the tree.
#include "app/Autoplay.h"
#include "engine_fixture.h"

using namespace pt;
using enginetest::EngineTest;

// Compares a long-lived index with fresh walks of the world, so an answer kept too long shows up
// as a difference. One test applies a chain of changes to a single tree and compares after each;
// the other checks the version number that tells when the tree has changed.
class SceneIndexTest : public EngineTest {
  protected:
    // The index against a fresh walk of the world, for the name and type the bot would ask.
    void expectSameAnswers(SceneIndex& index, const std::string& when) {
        // Adds the name of the change to each failure below, since the same checks run for every
        // step.
        SCOPED_TRACE(when);
        EXPECT_EQ(index.named("Item"), world->findByName("Item"));
        EXPECT_EQ(index.first<SpriteRenderer>(), world->findFirst<SpriteRenderer>());
        EXPECT_EQ(index.first<SpriteRenderer>(true), world->findFirst<SpriteRenderer>(true));
        // The expected answer is the first object in walk order that is active together with its
        // parents, or null when there is none.
        Object* active = nullptr;
        for (Object* o : world->findByName("Item"))
            if (!active && o->activeInHierarchy()) active = o;
        EXPECT_EQ(index.activeNamed("Item"), active);
    }
};

TEST_F(SceneIndexTest, AnswersAsAWalkAfterEveryChangeToTheTree) {
    // Made before any object exists and kept through every change; a new index per step would hide
    // stale answers.
    SceneIndex index(*world);
    Object* a = world->createObject("Item");
    Object* b = world->createObject("Item");
    Object* other = world->createObject("Other");
    // Filled in by the third change and used by later ones, so the order of the list matters: the
    // sprite must be added before it is disabled or destroyed.
    SpriteRenderer* late = nullptr;
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    std::vector<Change> changes{
        {"nothing yet", [] {}},
        {"a child made under the first",
         [&] { world->createObject("Item", a)->addComponent<SpriteRenderer>(); }},
        {"a component added to the second", [&] { late = b->addComponent<SpriteRenderer>(); }},
        {"the first made inactive", [&] { a->setActive(false); }},
        {"the second moved under the other object", [&] { b->setParent(other); }},
        {"the other object moved first", [&] { other->setSiblingIndex(0); }},
        {"the second's sprite disabled", [&] { late->setEnabled(false); }},
        {"the second's sprite marked for destruction", [&] { world->destroy(late); }},
        {"the first marked for destruction", [&] { world->destroy(a); }},
        {"a frame: the destructions done", [&] { step(); }},
        {"a scene loaded",
         [&] {
             // The objects made above are not touched from here on; the last change makes a new
             // one.
             world->loadParsed("Empty", 0, "empty.json",
                               nlohmann::json{{"objects", nlohmann::json::array()}});
         }},
        {"an object made in it", [&] { world->createObject("Item")->addComponent<SpriteRenderer>(); }},
    };
    // Comparing after each change also makes the index answer before the next one, so it has
    // something old to get wrong.
    for (auto& c : changes) {
        c.apply();
        expectSameAnswers(index, c.what);
    }
}

TEST_F(SceneIndexTest, WalksAgainOnlyAfterTheTreeChanged) {
    Object* a = world->createObject("Item");
    // The version is compared only for equality; the test does not rely on how much it grows.
    uint64_t before = world->treeVersion();
    a->localPosition = {1, 2, 3};
    a->setActive(false);
    a->setActive(true);
    step(3);
    EXPECT_EQ(world->treeVersion(), before) << "moves, flags and frames leave the tree as it is";
    a->addComponent<SpriteRenderer>();
    EXPECT_NE(world->treeVersion(), before);
}
