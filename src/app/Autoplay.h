// Autoplay: a bot that plays the level sequence the way a player does. It only ever queues
// pointer events (down, move, up at reference-screen points); what to press it reads from the
// loaded scene: the level script's item buttons and their tags, the escape level's "police",
// the drag items' target characters, the lipstick and the lips, the manager's panels. It is a
// driver: the run loop calls drive() once before every frame. What it looks up it keeps until the
// scene's tree changes (SceneIndex), so a frame of waiting costs next to nothing.
//
// Finger: pointer gestures spread over frames (one step a frame), shared with the monkey.
// Depends on the engine (World, components, physics) and the game's level classes.
#pragma once

#include "engine/World.h"

#include <deque>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

namespace pt {

class Finger {
  public:
    explicit Finger(World& w) : w_(w) {}
    // Pointer down, then up holdFrames frames later, at one point.
    void tap(Vec2 p, int holdFrames = 1);
    void press(Vec2 p);
    // In a straight line from the last point, one move a frame.
    void moveTo(Vec2 to, int frames);
    void release();
    void idle(int frames);
    bool busy() const { return !steps_.empty(); }
    // Hands this frame's step to the world; call once before each frame.
    void feed();

  private:
    struct Step {
        bool event = false;
        PointerEvent e{PointerEvent::Move, {}};
    };
    World& w_;
    std::deque<Step> steps_;
    Vec2 last_{540, 960};
};

// What the bot looks up in the loaded scenes, kept while the world's tree stays the same
// (World::treeVersion): one walk lists the objects in lookup order; a name or a component type
// asked for is then looked up in that list once, and again only after the tree has changed.
// Active and enabled flags are read at each call. Answers as World::findByName and
// World::findFirst would.
class SceneIndex {
  public:
    explicit SceneIndex(World& w) : w_(w) {}
    // Objects of that name not marked for destruction.
    const std::vector<Object*>& named(const std::string& name);
    // The first of them active in the hierarchy, or null.
    Object* activeNamed(const std::string& name);
    // Every object's first component of type T (as getComponent), in lookup order.
    template <class T> const std::vector<Component*>& ofType() {
        return ofType(typeid(T), [](const Object& o) -> Component* { return o.getComponent<T>(); });
    }
    // The first component of type T; activeOnly: on an active object, and enabled.
    template <class T> T* first(bool activeOnly = false) {
        for (Component* c : ofType<T>())
            if (!activeOnly || (c->object().activeInHierarchy() && c->enabled())) return static_cast<T*>(c);
        return nullptr;
    }

  private:
    using Pick = Component* (*)(const Object&);
    const std::vector<Component*>& ofType(std::type_index type, Pick pick);
    void refresh();

    World& w_;
    uint64_t version_ = 0;
    bool walked_ = false;
    std::vector<Object*> objects_;
    std::map<std::string, std::vector<Object*>, std::less<>> byName_;
    std::map<std::type_index, std::vector<Component*>> byType_;
};

class Autoplay {
  public:
    // WholeSequence: from wherever it starts until the sequence is back at "Level0".
    // OneLevel: until one level is complete and its next button has loaded another scene.
    enum class Goal { WholeSequence, OneLevel };
    struct Row {
        std::string level; // the descriptor's name
        std::string scene;
        double seconds = -1; // from the scene load to the level-complete reward; -1: not seen
        int coins = 0;       // balance when the next button was pressed
    };

    Autoplay(World& w, Goal goal = Goal::WholeSequence, double levelTimeout = 60);
    // Called once before every frame; false once finished, solved or stuck.
    bool drive();
    bool finished() const { return done_; }
    bool succeeded() const { return done_ && failure_.empty(); }
    // Empty while fine; otherwise names the scene and what the bot was waiting for.
    const std::string& failure() const { return failure_; }
    // Why the bot is not finished yet (a run that ended early).
    std::string whereNow() const;
    const std::vector<Row>& rows() const { return rows_; }
    const std::vector<std::string>& notes() const { return notes_; }
    void printTable(std::ostream& out) const;

  private:
    void decide();
    void enterScene(std::string name);
    void fail(const std::string& why);
    bool handleOverlays();
    bool handleSettings();
    bool handleMenu();
    bool handleCompletePanel();
    void solveLevel();
    void pairStep(class PairSelection& ps);
    void lipstickStep(class LipStickFunctionality& lips, Object& stick);
    void dragStep();
    // Taps a UI object once the topmost button under its centre is `want`; false while it is not.
    bool tapWhenClickable(const Object& o, const class Button* want, const std::string& what);
    std::string nextExistingLevel(const std::string& missing) const;

    World& w_;
    Finger finger_;
    SceneIndex index_;
    Goal goal_;
    double timeout_;
    bool done_ = false;
    std::string failure_;
    std::vector<Row> rows_;
    std::vector<std::string> notes_;
    std::set<std::string> completedScenes_;

    std::string scene_;
    double sceneStart_ = 0;
    double waitUntil_ = 0;
    double overlaySince_ = -1;
    int lastCoin_ = 0;
    double completedAt_ = -1; // seconds into the scene
    std::string waitingFor_;  // what the bot waits for now, for the stuck message

    bool nextTapped_ = false;
    bool rowRecorded_ = false;
    std::string tappedFrom_, expectNext_;
    bool lastWasLast_ = false;
    long dragRound_ = 0;
};

} // namespace pt
