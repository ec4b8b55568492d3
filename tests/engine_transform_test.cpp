// Transform: world values through parents, reparenting that keeps the picture, sibling order and
// activity in the hierarchy.
#include "engine_fixture.h"

#include <cctype>
#include <cmath>

using namespace pt;
using enginetest::EngineTest;

namespace {

// Compares the six entries one by one with an absolute tolerance of 1e-4, since the matrices come
// out of sines, cosines and divisions and need not agree to the last bit. EXPECT rather than
// ASSERT lets a failing case show each entry that is off, so a wrong turn can be told from a wrong
// offset.
void expectSameMatrix(const Affine& want, const Affine& got) {
    const float tol = 1e-4f;
    EXPECT_NEAR(got.a, want.a, tol);
    EXPECT_NEAR(got.b, want.b, tol);
    EXPECT_NEAR(got.c, want.c, tol);
    EXPECT_NEAR(got.d, want.d, tol);
    EXPECT_NEAR(got.tx, want.tx, tol);
    EXPECT_NEAR(got.ty, want.ty, tol);
}

// False as soon as one component is infinite or NaN, which is what dividing by a zero scale would
// leave behind.
bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A local pose with angles in degrees. The scale has a default of 1 because a zero scale carries a
// meaning of its own in the reparenting cases below.
struct Pose {
    Vec3 position, rotation, scale{1, 1, 1};
};

// Writes the local fields directly, so no world value is converted: the same pose lands elsewhere
// under another parent.
void place(Object& o, const Pose& p) {
    o.localPosition = p.position;
    o.localEuler = p.rotation;
    o.localScale = p.scale;
}

} // namespace

using Transform = EngineTest;

// Root's quarter turn and doubling send a local (x, y) to (-2y, 2x). Mid's (1, 0) thus becomes (0,
// 2), which added to Root's (10, 0) gives (10, 2).
TEST_F(Transform, WorldValuesComposeThroughParents) {
    Object* root = world->createObject("Root");
    place(*root, {{10, 0, 1}, {0, 0, 90}, {2, 2, 1}});
    Object* mid = world->createObject("Mid", root);
    place(*mid, {{1, 0, 2}, {0, 0, 30}, {1, 3, 1}});
    Object* leaf = world->createObject("Leaf", mid);
    place(*leaf, {{0, 1, 3}, {0, 0, 0}, {0.5f, 1, 1}});

    // Mid sits 2 units up from Root (Root turns +x into +y and doubles it).
    EXPECT_NEAR(mid->position().x, 10, 1e-4);
    EXPECT_NEAR(mid->position().y, 2, 1e-4);
    // Leaf: Mid's local y axis is (-sin 30, cos 30) * 3, then through Root.
    Vec2 inMid{-std::sin(30 * kDegToRad) * 3, std::cos(30 * kDegToRad) * 3};
    // With inMid = (-1.5, 2.598) the leaf ends at about (4.804, -1): Mid's world point (10, 2)
    // plus (-5.196, -3).
    EXPECT_NEAR(leaf->position().x, 10 - 2 * inMid.y, 1e-4);
    EXPECT_NEAR(leaf->position().y, 2 + 2 * inMid.x, 1e-4);
    // Depth adds up along the chain, 1 + 2 + 3, and so do the angles, 90 + 30 + 0. The lossy scale
    // is the product per axis: 2 * 1 * 0.5 in x and 2 * 3 * 1 in y.
    EXPECT_FLOAT_EQ(leaf->position().z, 6);
    EXPECT_FLOAT_EQ(leaf->worldRotationZ(), 120);
    EXPECT_FLOAT_EQ(leaf->lossyScale().x, 1);
    EXPECT_FLOAT_EQ(leaf->lossyScale().y, 6);

    // setPosition takes a world point, so it has to undo both parents, including Mid's uneven
    // scale, for position() to read the same point back.
    leaf->setPosition({3, 4, 5});
    EXPECT_NEAR(leaf->position().x, 3, 1e-4);
    EXPECT_NEAR(leaf->position().y, 4, 1e-4);
    EXPECT_NEAR(leaf->position().z, 5, 1e-4);
}

// One move from parent to parent. The text in `what` also becomes the test's name, so it must stay
// unique once its punctuation and spaces are replaced.
struct ReparentCase {
    const char* what;
    Pose from;  // the child's first parent; the scene root when its scale is zero
    Pose to;    // the new parent; the scene root when its scale is zero
    Pose child; // the child's local pose under `from`
};

// Names the case in failure messages instead of printing its bytes.
void PrintTo(const ReparentCase& c, std::ostream* os) {
    *os << c.what;
}

class Reparent : public EngineTest, public ::testing::WithParamInterface<ReparentCase> {};

// The picture of the child (its world matrix) and its world depth stay where they were.
TEST_P(Reparent, KeepsTheWorldPicture) {
    const ReparentCase& c = GetParam();
    // Gives null for a pose whose x and y scale are both zero, and null as a parent means the
    // scene root. The z scale is left out of the check on purpose: the parent that is flat in z
    // must still be made as a real object.
    auto make = [&](const char* name, const Pose& p) -> Object* {
        if (p.scale.x == 0 && p.scale.y == 0) return nullptr;
        Object* o = world->createObject(name);
        place(*o, p);
        return o;
    };
    Object* from = make("From", c.from);
    Object* to = make("To", c.to);
    Object* child = world->createObject("Child", from);
    place(*child, c.child);
    // The state before the move has to be read before setParent. Depth is kept apart because the
    // matrix has only the two offsets tx and ty.
    Affine before = child->worldMatrix();
    float z = child->position().z;

    child->setParent(to);
    EXPECT_EQ(child->parent(), to);
    expectSameMatrix(before, child->worldMatrix());
    EXPECT_NEAR(child->position().z, z, 1e-4);
    // The matrix alone could match while a local field is broken, for example a z scale that was
    // divided by a parent's z scale of 0.
    EXPECT_TRUE(finite(child->localPosition) && finite(child->localEuler) && finite(child->localScale));
}

// Marks the scene root for make(); its zero scale is never given to an object.
const Pose kRoot{{}, {}, {0, 0, 0}};

// The unevenly scaled cases use angles at which the result is still a turn times a scale, as a
// local pose cannot hold a shear. Out of scale (2, 1), a child turned by 90 degrees keeps its 90
// and takes scale (1, 2). In the case flat in z, depth 3 must survive under a parent at depth 5,
// so a parent's z scale may not multiply the child's depth.
INSTANTIATE_TEST_SUITE_P(Cases, Reparent,
                         ::testing::Values(ReparentCase{"into a turned, unevenly scaled parent",
                                                        kRoot,
                                                        {{1, 2, 0}, {0, 0, 30}, {2, 3, 1}},
                                                        {{5, 5, 1}, {0, 0, 30}, {4, 3, 1}}},
                                           ReparentCase{"out of a turned, unevenly scaled parent",
                                                        {{1, 2, 0}, {0, 0, 60}, {3, 1, 1}},
                                                        kRoot,
                                                        {{1, 1, 0}, {}, {1, 2, 1}}},
                                           ReparentCase{"out of an unevenly scaled parent, turned a quarter",
                                                        {{0, 0, 0}, {}, {2, 1, 1}},
                                                        kRoot,
                                                        {{1, 0, 0}, {0, 0, 90}, {1, 1, 1}}},
                                           ReparentCase{"between turned, evenly scaled parents",
                                                        {{3, 0, 2}, {0, 0, 45}, {2, 2, 1}},
                                                        {{-1, 4, -1}, {0, 0, -60}, {0.5f, 0.5f, 1}},
                                                        {{1, 2, 3}, {0, 0, 10}, {1, 3, 1}}},
                                           ReparentCase{"into a mirrored, turned parent",
                                                        kRoot,
                                                        {{2, 0, 0}, {0, 0, 30}, {-1, 1, 1}},
                                                        {{4, 1, 0}, {0, 0, 10}, {1, 1, 1}}},
                                           ReparentCase{"out of a mirrored parent",
                                                        {{0, 1, 0}, {0, 0, 20}, {-2, 2, 1}},
                                                        kRoot,
                                                        {{1, 0, 0}, {0, 0, 15}, {1, 1, 1}}},
                                           ReparentCase{"into a parent flat in z",
                                                        kRoot,
                                                        {{1, 1, 5}, {0, 0, 0}, {2, 2, 0}},
                                                        {{3, 3, 3}, {0, 0, 20}, {1, 1, 1}}},
                                           ReparentCase{"a mirrored child into a plain parent",
                                                        kRoot,
                                                        {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                                                        {{0, 0, 0}, {0, 0, 0}, {-1, 1, 1}}}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so each
                             // other character becomes an underscore.
                             std::string n = info.param.what;
                             // The cast matters because isalnum is undefined for a negative char.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// A parent with x scale 0 has no inverse, so the picture cannot be kept and only finite values are
// asked for. Both directions count: going in divides by the zero, and coming out has to split a
// collapsed matrix into angle and scale.
TEST_F(Transform, ReparentingAroundAParentOfZeroScaleStaysFinite) {
    Object* flat = world->createObject("Flat");
    place(*flat, {{5, 2, 0}, {0, 0, 30}, {0, 1, 1}});
    Object* child = world->createObject("Child");
    place(*child, {{7, 3, 0}, {0, 0, 10}, {1, 1, 1}});

    child->setParent(flat);
    EXPECT_TRUE(finite(child->localPosition) && finite(child->localEuler) && finite(child->localScale));
    child->setParent(nullptr);
    EXPECT_TRUE(finite(child->localPosition) && finite(child->localEuler) && finite(child->localScale));
    EXPECT_TRUE(finite(child->position()));
}

// With false as the second argument the local fields stay and the picture moves instead: the child
// goes from (1, 2) to (1, 7) in the world. Equality is exact because nothing may be recomputed.
TEST_F(Transform, ReparentingWithoutKeepingWorldKeepsLocalValues) {
    Object* p = world->createObject("P");
    place(*p, {{5, 5, 0}, {0, 0, 90}, {2, 2, 1}});
    Object* child = world->createObject("Child");
    place(*child, {{1, 2, 0}, {0, 0, 10}, {1, 1, 1}});
    child->setParent(p, false);
    EXPECT_EQ(child->localPosition, Vec3(1, 2, 0));
    EXPECT_EQ(child->localEuler, Vec3(0, 0, 10));
}

// B already hangs under A, so the first call would close a loop of two and the second a loop of
// one. Both must leave the tree as it was, or a walk up the parents would never end.
TEST_F(Transform, ReparentingRefusesCycles) {
    Object* a = world->createObject("A");
    Object* b = world->createObject("B", a);
    a->setParent(b);
    a->setParent(a);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), a);
}

TEST_F(Transform, SiblingIndexMovesAndClamps) {
    Object* p = world->createObject("P");
    Object* a = world->createObject("A", p);
    Object* b = world->createObject("B", p);
    Object* c = world->createObject("C", p);
    // Spells the children's names in their current order, so that one string shows the whole
    // arrangement.
    auto order = [&] {
        std::string s;
        for (auto& ch : p->children())
            s += ch->name;
        return s;
    };
    c->setSiblingIndex(0);
    EXPECT_EQ(order(), "CAB");
    EXPECT_EQ(c->siblingIndex(), 0);
    EXPECT_EQ(b->siblingIndex(), 2);
    // An index past the end means the last place and a negative one the first. A is first already,
    // so -3 changes nothing.
    c->setSiblingIndex(99);
    EXPECT_EQ(order(), "ABC");
    a->setSiblingIndex(-3);
    EXPECT_EQ(order(), "ABC");
    // The index is the place in the finished order: A ends at 1, behind B.
    a->setSiblingIndex(1);
    EXPECT_EQ(order(), "BAC");

    Object* d = world->createObject("D");
    d->setParent(p);
    EXPECT_EQ(d->siblingIndex(), 3) << "a new child goes last";

    // D has left the roots for P by now, so P and Other are the only two, in the order they were
    // made.
    Object* other = world->createObject("Other");
    EXPECT_EQ(p->siblingIndex(), 0) << "roots of a scene are ordered too";
    other->setSiblingIndex(0);
    EXPECT_EQ(other->siblingIndex(), 0);
    EXPECT_EQ(p->siblingIndex(), 1);
}

TEST_F(Transform, ActiveInHierarchyNeedsEveryAncestorActive) {
    Object* a = world->createObject("A");
    Object* b = world->createObject("B", a);
    Object* c = world->createObject("C", b);
    EXPECT_TRUE(c->activeInHierarchy());
    // Switching A off leaves the own flags of B and C alone; only the answer that looks at the
    // ancestors changes.
    a->setActive(false);
    EXPECT_TRUE(c->activeSelf());
    EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_FALSE(c->activeInHierarchy());
    c->setParent(nullptr);
    EXPECT_TRUE(c->activeInHierarchy()) << "out from under the inactive branch";
    // B's own flag now keeps it inactive, and switching its parent A back on must not override
    // that.
    b->setActive(false);
    a->setActive(true);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_FALSE(b->activeInHierarchy());
}
