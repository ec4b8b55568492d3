// 2D colliders, the point query's order, trigger-stay contacts, pointer events on world objects
// and the drag-translate stand-in.
#include "engine/Physics2D.h"
#include "engine_fixture.h"
#include "platform/DragTranslate.h"

using namespace pt;
using enginetest::EngineTest;
using enginetest::Probe;

namespace {

// Writes down the contacts and releases it gets.
class ContactProbe : public Component {
  public:
    std::vector<std::string> stays;
    int ups = 0;
    bool deactivateOther = false;
    void onTriggerStay(Collider2D& other) override {
        stays.push_back(other.object().name);
        if (deactivateOther) other.object().setActive(false);
    }
    void onPointerUp() override { ++ups; }
    static void describe(TypeBuilder<ContactProbe>&) {}
};

// Screen point (reference pixels, y down) of a world point, camera at the origin.
Vec2 screenOf(float x, float y) {
    return {540 + 192 * x, 960 - 192 * y};
}

} // namespace

class Physics : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Registry::get().add<ContactProbe>("PhysicsContactProbe");
        Registry::get().add<DragTranslate>("DragTranslate");
        camera = world->createObject("Main Camera");
        camera->tag = "MainCamera";
        camera->addComponent<Camera>();
        step();
    }
    Object* thing(const std::string& name, Vec3 pos, Object* parent = nullptr) {
        Object* o = world->createObject(name, parent);
        o->localPosition = pos;
        return o;
    }
    BoxCollider2D* box(Object& o, Vec2 size, bool trigger = false) {
        auto* b = o.addComponent<BoxCollider2D>();
        b->size = size;
        b->isTrigger = trigger;
        return b;
    }
    CircleCollider2D* circle(Object& o, float r, bool trigger = false) {
        auto* c = o.addComponent<CircleCollider2D>();
        c->radius = r;
        c->isTrigger = trigger;
        return c;
    }
    void sprite(Object& o, int order) { o.addComponent<SpriteRenderer>()->sortingOrder = order; }
    std::vector<std::string> namesAt(Vec2 p, unsigned mask = Physics2D::kDefaultRaycastLayers) {
        std::vector<std::string> out;
        for (auto* c : Physics2D::overlapPointAll(p, mask))
            out.push_back(c->object().name);
        return out;
    }
    void send(PointerEvent::Type t, Vec2 p) {
        world->queuePointer({t, p});
        step();
    }
    Object* camera = nullptr;
};

TEST_F(Physics, ShapesFollowTheirObjectsTransform) {
    struct Case {
        const char* what;
        std::function<Collider2D*(Object&)> make;
        Vec2 point;
        bool inside;
    };
    auto offsetBox = [this](Object& o) {
        auto* b = box(o, {2, 1});
        b->offset = {1, 0};
        return b;
    };
    auto turned = [this](Object& o) {
        o.localEuler = {0, 0, 90};
        return box(o, {2, 0.5f});
    };
    auto scaledParent = [this](Object& o) {
        o.localPosition = {3, 0, 0};
        o.localScale = {2, 2, 1};
        return box(*thing("Child", {}, &o), {1, 1});
    };
    auto flat = [this](Object& o) {
        o.localScale = {0, 1, 1};
        return box(o, {1, 1});
    };
    auto tallCircle = [this](Object& o) {
        o.localScale = {1, 3, 1};
        return circle(o, 0.5f);
    };
    const Case cases[] = {
        {"offset box, far edge", offsetBox, {1.9f, 0.4f}, true},
        {"offset box, past it", offsetBox, {2.1f, 0}, false},
        {"offset box, its object's own origin", offsetBox, {-0.1f, 0}, false},
        {"turned box, along its length", turned, {0, 0.9f}, true},
        {"turned box, across it", turned, {0.9f, 0}, false},
        {"box under a scaled parent", scaledParent, {3.9f, 0}, true},
        {"box under a scaled parent, past it", scaledParent, {4.1f, 0}, false},
        {"box scaled to nothing", flat, {0, 0}, false},
        {"circle takes the larger scale, and stays round", tallCircle, {1.4f, 0}, true},
        {"circle past that radius", tallCircle, {0, 1.6f}, false},
    };
    for (auto& c : cases) {
        Object* o = thing("Shape", {});
        Collider2D* col = c.make(*o);
        EXPECT_EQ(col->overlapPoint(c.point), c.inside) << c.what;
        EXPECT_EQ(Physics2D::raycast(c.point) == col, c.inside) << c.what;
        world->destroy(o);
        step();
    }
}

TEST_F(Physics, PointQueryFindsWhatIsDrawnOnTopFirst) {
    box(*thing("Area", {}), {4, 4}); // draws nothing
    Object* a = thing("A", {});
    sprite(*a, 5);
    box(*a, {2, 2});
    Object* b = thing("B", {});
    sprite(*b, 5);
    auto* bBox = box(*b, {2, 2});
    Object* character = thing("Character", {});
    box(*character, {2, 2});
    sprite(*thing("Body", {}, character), 3);
    sprite(*thing("Face", {}, character), 12);
    step();

    // A character ranks by its topmost part; equal orders: the later one is drawn over.
    EXPECT_EQ(namesAt({0, 0}), (std::vector<std::string>{"Character", "B", "A", "Area"}));
    character->setActive(false);
    bBox->setEnabled(false);
    EXPECT_EQ(namesAt({0, 0}), (std::vector<std::string>{"A", "Area"}));
    a->getComponent<BoxCollider2D>()->layer = Physics2D::kIgnoreRaycastLayer;
    EXPECT_EQ(Physics2D::raycast({0, 0})->object().name, "Area");
    EXPECT_EQ(Physics2D::raycast({0, 0}, Physics2D::kAllLayers)->object().name, "A");
    EXPECT_EQ(Physics2D::raycast({2.5f, 0}), nullptr);
}

TEST_F(Physics, ShapesOverlapOnlyWhereTheyReallyMeet) {
    struct Case {
        const char* what;
        bool aCircle, bCircle;
        Vec3 bPos;
        float bTurn;
        bool overlap;
    };
    // A is a 1 x 1 box or a circle of radius 0.5 at the origin; B the same at bPos.
    const Case cases[] = {
        {"boxes sharing a strip", false, false, {0.9f, 0}, 0, true},
        {"boxes edge to edge only touch", false, false, {1, 0}, 0, false},
        {"a diamond off the corner, bounds overlapping", false, false, {1.1f, 1.1f}, 45, false},
        {"a diamond reaching the corner", false, false, {0.8f, 0.8f}, 45, true},
        {"circle over the box's corner", false, true, {0.85f, 0.85f}, 0, true},
        {"circle off the corner, bounds overlapping", false, true, {0.9f, 0.9f}, 0, false},
        {"circle inside a box", false, true, {0.1f, 0}, 0, true},
        {"circles nearly apart", true, true, {0.99f, 0}, 0, true},
        {"circles touching", true, true, {1, 0}, 0, false},
    };
    for (auto& c : cases) {
        Object* a = thing("A", {});
        Object* b = thing("B", c.bPos);
        b->localEuler = {0, 0, c.bTurn};
        Collider2D* ca = c.aCircle ? static_cast<Collider2D*>(circle(*a, 0.5f)) : box(*a, {1, 1});
        Collider2D* cb = c.bCircle ? static_cast<Collider2D*>(circle(*b, 0.5f)) : box(*b, {1, 1});
        EXPECT_EQ(Physics2D::overlaps(*ca, *cb), c.overlap) << c.what;
        EXPECT_EQ(Physics2D::overlaps(*cb, *ca), c.overlap) << c.what << " (the other way round)";
        world->destroy(a);
        world->destroy(b);
        step();
    }
}

TEST_F(Physics, TriggerStayReachesBothObjectsEveryFixedStep) {
    Object* lips = thing("Lips", {});
    auto* lipsBox = box(*lips, {1, 0.5f}, true);
    auto* lipsProbe = lips->addComponent<ContactProbe>();
    Object* stick = thing("Stick", {0.4f, 0.1f});
    auto* stickBox = box(*stick, {0.5f, 1});
    auto* stickProbe = stick->addComponent<ContactProbe>();
    auto* asleep = stick->addComponent<ContactProbe>();
    asleep->setEnabled(false);
    // Two solid colliders touch without a trigger: no contact.
    Object* s1 = thing("Solid1", {5, 0});
    box(*s1, {1, 1});
    auto* solidProbe = s1->addComponent<ContactProbe>();
    box(*thing("Solid2", {5.5f, 0}), {1, 1});

    step(60); // one second: 50 fixed steps
    EXPECT_EQ(lipsProbe->stays, std::vector<std::string>(50, "Stick"));
    EXPECT_EQ(stickProbe->stays, std::vector<std::string>(50, "Lips"));
    EXPECT_TRUE(asleep->stays.empty());
    EXPECT_TRUE(solidProbe->stays.empty());

    // Disabling takes it out at once; a destroyed collider is gone after its frame.
    stickBox->setEnabled(false);
    step(6);
    EXPECT_EQ(lipsProbe->stays.size(), 50u);
    stickBox->setEnabled(true);
    step(6); // 0.1 s: five more steps
    EXPECT_EQ(lipsProbe->stays.size(), 55u);
    world->destroy(lipsBox);
    world->step(0); // the end of the frame the destroy was asked in
    step(6);
    EXPECT_EQ(lipsProbe->stays.size(), 55u);
    EXPECT_EQ(lips->getComponent<Collider2D>(), nullptr);
}

TEST_F(Physics, AContactUndoneByAnEarlierCallIsNotDelivered) {
    Object* a = thing("A", {});
    box(*a, {1, 1}, true);
    auto* pa = a->addComponent<ContactProbe>();
    pa->deactivateOther = true;
    Object* b = thing("B", {0.2f, 0});
    box(*b, {1, 1});
    auto* pb = b->addComponent<ContactProbe>();
    step(2); // the first fixed step
    EXPECT_EQ(pa->stays, std::vector<std::string>{"B"});
    EXPECT_TRUE(pb->stays.empty()) << "B went inactive before its turn";
}

TEST_F(Physics, PointerDownOverAColliderRunsItsBindings) {
    Probe* receiver = probe(*thing("Receiver", {}));
    Object* item = thing("Item", {1, 1});
    box(*item, {1, 1});
    auto* pe = item->addComponent<PointerEvents>();
    pe->onPointerDown.push_back({&receiver->object(), "EngineProbe.PokeWith", item});
    // Bindings on a parent answer for a collider on its child.
    Object* holder = thing("Holder", {-1, -1});
    holder->addComponent<PointerEvents>()->onPointerDown.push_back(
        {&receiver->object(), "EngineProbe.Poke", nullptr});
    box(*thing("Part", {}, holder), {1, 1});
    step();

    send(PointerEvent::Down, screenOf(1.2f, 1.2f));
    EXPECT_EQ(receiver->pokes, 1);
    EXPECT_EQ(receiver->lastArg, item);
    send(PointerEvent::Up, screenOf(1.2f, 1.2f));
    send(PointerEvent::Down, screenOf(-1, -1));
    send(PointerEvent::Up, screenOf(-1, -1));
    EXPECT_EQ(receiver->pokes, 2);
    send(PointerEvent::Down, screenOf(0, 0)); // between them
    EXPECT_EQ(receiver->pokes, 2);
    send(PointerEvent::Up, screenOf(0, 0));

    // A UI image in front takes the press; a disabled component ignores it.
    Object* canvas = thing("Canvas", {});
    canvas->addComponent<Canvas>();
    Object* panel = thing("Panel", {192, 192}, canvas); // canvas pixels, y up: over the item
    panel->addComponent<Image>()->size = {300, 300};
    step();
    send(PointerEvent::Down, screenOf(1, 1));
    send(PointerEvent::Up, screenOf(1, 1));
    EXPECT_EQ(receiver->pokes, 2);
    panel->setActive(false);
    pe->setEnabled(false);
    send(PointerEvent::Down, screenOf(1, 1));
    EXPECT_EQ(receiver->pokes, 2);
}

TEST_F(Physics, ReleaseGoesToThePressedObjectWhereverThePointerIs) {
    Object* low = thing("Low", {});
    sprite(*low, 1);
    box(*low, {3, 1});
    auto* lowProbe = low->addComponent<ContactProbe>();
    Object* high = thing("High", {});
    sprite(*high, 2);
    box(*high, {1, 1});
    auto* highProbe = high->addComponent<ContactProbe>();
    step();

    // Pressed on nothing, released over both: the one on top.
    send(PointerEvent::Down, screenOf(0, 2));
    send(PointerEvent::Up, screenOf(0, 0));
    EXPECT_EQ(highProbe->ups, 1);
    EXPECT_EQ(lowProbe->ups, 0);
    // Pressed on the low one: while the release is still over it, it keeps the release.
    send(PointerEvent::Down, screenOf(1.2f, 0));
    send(PointerEvent::Up, screenOf(0, 0));
    EXPECT_EQ(lowProbe->ups, 1);
    EXPECT_EQ(highProbe->ups, 1);
    // Released over nothing: the pressed one still gets it, so nothing stays stuck to the finger.
    send(PointerEvent::Down, screenOf(1.2f, 0));
    send(PointerEvent::Up, screenOf(0, 2));
    EXPECT_EQ(lowProbe->ups, 2);
    EXPECT_EQ(highProbe->ups, 1);
    // Pressed on nothing, released over nothing: nobody.
    send(PointerEvent::Down, screenOf(0, 2));
    send(PointerEvent::Up, screenOf(0, 2));
    EXPECT_EQ(lowProbe->ups + highProbe->ups, 3);
}

TEST_F(Physics, DragTranslateFollowsTheHeldPointerInWorldUnits) {
    camera->localPosition = {2, 1, -10}; // the conversion goes through the camera
    Object* item = thing("Item", {0, 0, 0.5f});
    auto* drag = item->addComponent<DragTranslate>();
    drag->setEnabled(false);
    step();
    Vec2 start{300, 700};

    send(PointerEvent::Down, start);
    drag->setEnabled(true); // enabled during the hold: follows from here on
    step();
    EXPECT_EQ(item->position(), (Vec3{0, 0, 0.5f}));
    send(PointerEvent::Move, {start.x + 192, start.y});
    send(PointerEvent::Move, {start.x + 192, start.y + 96});
    EXPECT_NEAR(item->position().x, 1, 1e-5);
    EXPECT_NEAR(item->position().y, -0.5f, 1e-5);
    EXPECT_EQ(item->position().z, 0.5f);

    // Not held: hovering moves nothing; a new press starts a new drag where it lands.
    send(PointerEvent::Up, {start.x + 192, start.y + 96});
    send(PointerEvent::Move, {900, 100});
    send(PointerEvent::Down, {100, 1800});
    EXPECT_NEAR(item->position().x, 1, 1e-5);
    send(PointerEvent::Move, {100 - 192, 1800});
    EXPECT_NEAR(item->position().x, 0, 1e-5);
    drag->setEnabled(false);
    send(PointerEvent::Move, {100, 1800});
    EXPECT_NEAR(item->position().x, 0, 1e-5);
}
