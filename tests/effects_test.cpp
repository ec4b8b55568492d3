// Panel shuffling and the two small button effects.
#include "game_fixture.h"

#include "game/effects/ButtonEffect.h"
#include "game/effects/OrderShuffling.h"
#include "game/effects/RotationEffect.h"

#include <algorithm>
#include <set>

using namespace pt;

class Effects : public GameFixture {
  protected:
    Object* panel(int children) {
        Object* p = world->createObject("Panel");
        for (int i = 0; i < children; ++i)
            world->createObject("Child" + std::to_string(i), p);
        return p;
    }
    std::vector<std::string> order(Object* p) {
        std::vector<std::string> names;
        for (size_t i = 0; i < p->childCount(); ++i)
            names.push_back(p->child(i)->name);
        return names;
    }
    std::vector<std::string> shuffled(uint64_t seed, int children) {
        world->rng.seed(seed);
        Object* p = panel(children);
        p->addComponent<OrderShuffling>();
        step();
        return order(p);
    }
};

TEST_F(Effects, ShuffleOfNoneOrOneChildChangesNothing) {
    EXPECT_TRUE(shuffled(1, 0).empty());
    EXPECT_EQ(shuffled(1, 1), std::vector<std::string>{"Child0"});
}

TEST_F(Effects, ShuffleKeepsTheSetAndUsesEveryIndexOnce) {
    Object* p = panel(6);
    Object* grandchild = world->createObject("Grandchild", p->child(2));
    p->addComponent<OrderShuffling>();
    step();
    std::set<std::string> names;
    std::set<int> indexes;
    for (size_t i = 0; i < p->childCount(); ++i) {
        names.insert(p->child(i)->name);
        indexes.insert(p->child(i)->siblingIndex());
    }
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(indexes, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(grandchild->parent()->name, "Child2") << "grandchildren stay with their parent";
}

TEST_F(Effects, ShuffleIsReproducibleWithASeedAndVariesAcrossSeeds) {
    auto a = shuffled(42, 6), b = shuffled(42, 6);
    EXPECT_EQ(a, b);
    std::set<std::vector<std::string>> seen;
    for (uint64_t s = 1; s <= 8; ++s)
        seen.insert(shuffled(s, 6));
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(Effects, FlashReturnsTenthOfASecondAfterTheFirstTap) {
    Object* o = world->createObject("Btn");
    auto* img = o->addComponent<Image>();
    img->sprite = "rest";
    auto* fx = o->addComponent<ButtonEffect>();
    fx->AfterTap = "flash";
    fx->BeforeTap = "rest";
    fx->TapImage = img;
    fx->ChangeButtonEffect();
    step(3); // 0.05 s
    fx->ChangeButtonEffect();
    double first = world->time - 0.05;
    while (world->time < first + 0.1 - 1.0 / 60 + 1e-9) {
        EXPECT_EQ(img->sprite, "flash") << "at " << world->time - first;
        step();
    }
    step();
    EXPECT_EQ(img->sprite, "rest");
    step(4);
    EXPECT_EQ(img->sprite, "rest") << "the second call sets it to rest again";
}

TEST_F(Effects, RotationEffectHidesItsObjectOnClickOnce) {
    Object* o = world->createObject("Tutorial");
    auto* btn = o->addComponent<Button>();
    o->addComponent<RotationEffect>();
    btn->click();
    EXPECT_FALSE(o->activeSelf());
    o->setActive(true);
    EXPECT_EQ(btn->listeners.size(), 1u) << "reactivating adds no second listener";
    btn->click();
    EXPECT_FALSE(o->activeSelf());
}
