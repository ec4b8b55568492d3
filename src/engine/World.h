// The world: loaded scenes, time, the frame loop, lookups, destruction, input and the
// services every component reaches (tweens, preferences, random numbers, backend).
//
// Frame order (World::step), kept exactly so:
//   1. input events (pointer down / move / up, button clicks, world objects' pointer events)
//   2. fixed steps, 0.02 s each, as many as the elapsed time needs: trigger contacts, fixed updates
//   3. pending starts, then updates
//   4. timed sequences
//   5. tweens
//   6. scheduled calls
//   7. deferred destroys, then a requested scene load
//   8. render (by the caller, through the backend)
// Lifecycle of a component: awake (once, when its object is first active), enable / disable
// (each time it becomes active or inactive in the hierarchy), start (once, before its first
// update), update every frame, fixed update every physics step, destroy. All objects of a scene
// are awake before any start runs.
// Depends on Backend.h, Object.h, Sequence.h, Tween.h, Prefs.h, Journal.h.
#pragma once

#include "Backend.h"
#include "DataFolder.h"
#include "Object.h"
#include "Prefs.h"
#include "Sequence.h"
#include "Tween.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <vector>

namespace pt {

class AudioSource;
class Button;
class Collider2D;

class Scene {
  public:
    std::string name;
    int buildIndex = -1;
    std::vector<std::unique_ptr<Object>> roots;
};

// Small, fast, reproducible random numbers (PCG32).
class Rng {
  public:
    void seed(uint64_t s);
    uint32_t next();
    float range(float lo, float hi) { return lo + (hi - lo) * (next() / 4294967296.0f); }
    // lo inclusive, hi exclusive, like the engine's integer range.
    int range(int lo, int hi) { return hi <= lo ? lo : lo + int(next() % uint32_t(hi - lo)); }

  private:
    uint64_t state_ = 0x853c49e6748fea9bULL, inc_ = 0xda3e39cb94b95bdbULL;
};

struct PointerEvent {
    enum Type { Down, Move, Up } type;
    Vec2 pos; // reference pixels, y down
};

struct PointerState {
    Vec2 position;
    bool held = false;
    bool wentDown = false; // this frame
    bool wentUp = false;   // this frame
};

class World {
  public:
    World();
    ~World();
    static World& current();

    // Time.
    double time = 0;
    float deltaTime = 0;
    long frame = 0;
    static constexpr float fixedDeltaTime = 0.02f;
    double fixedTime = 0;

    // Scenes. Build list: assets/scenes/build.json.
    void loadBuildList(const std::string& file);
    const std::vector<std::string>& buildList() const { return build_; }
    int buildIndexOf(const std::string& name) const;
    // In the build list and its scene file exists.
    bool hasScene(const std::string& name) const;
    void requestLoad(const std::string& name); // at the end of the frame
    void loadNow(const std::string& name);     // throws SceneError
    // Loads a scene from its parsed file (the loader's own entry; also for the fuzzer).
    void loadParsed(const std::string& name, int index, const std::string& file,
                    const nlohmann::json& sceneJson);
    const std::string& activeSceneName() const;
    Scene& persistentScene() { return persistent_; }
    Scene* activeScene() { return active_.get(); }
    bool loadPending() const { return !pendingLoad_.empty(); }
    // Scenes whose data is still on its way (the web's later levels before their package is
    // in): a load of one waits, pending, until the set no longer holds it. Empty everywhere else.
    void setWaitingScenes(std::set<std::string> scenes) { waiting_ = std::move(scenes); }
    bool sceneWaiting(const std::string& name) const { return waiting_.count(name) > 0; }
    void dontDestroyOnLoad(Object& o);

    // Objects.
    Object* createObject(const std::string& name, Object* parent = nullptr);
    Object* instantiate(const std::string& templateName); // a run-time copy of a template, no parent
    void destroy(Object* o);
    void destroy(Component* c);
    void forEachObject(const std::function<void(Object&)>& fn) const;
    // Moves on whenever an object or component is added, removed, marked for destruction,
    // reparented or reordered: what a walk of the loaded objects found stays true while it
    // does not (active flags, names and fields aside).
    uint64_t treeVersion() const { return treeVersion_; }
    void treeChanged() { ++treeVersion_; }
    size_t objectCount() const;
    // Every keyed label takes its text again, from the current language.
    void relabel();
    Object* findPath(const std::string& path) const; // "/Root/Child"
    std::vector<Object*> findByName(const std::string& name) const;
    // First component of a type, persistent scene first, then hierarchy order.
    template <class T> T* findFirst(bool activeOnly = false) const {
        T* found = nullptr;
        visitUntil([&](Object& o) {
            if (activeOnly && !o.activeInHierarchy()) return false;
            if (auto* c = o.getComponent<T>(); c && (!activeOnly || c->enabled())) found = c;
            return found != nullptr;
        });
        return found;
    }

    // Services.
    TweenRunner tweens;
    Prefs prefs;
    Rng rng;
    Backend* backend = nullptr;
    // The screen the world is laid out on, taken from the backend at the start of every step
    // (the reference shape without one).
    Viewport screen;
    void refreshScreen() {
        if (backend) screen = backend->screen();
    }
    uint64_t seed = 0;

    // Input: queued by the runner or the window, handled at the start of the next frame.
    void queuePointer(PointerEvent e) { pointerQueue_.push_back(e); }
    const PointerState& pointer() const { return pointer_; }
    // The phone's Back key (Escape on a desktop): queued like a pointer event; true for the
    // frame that handles it.
    void queueBack() { backQueued_ = true; }
    bool backPressed() const { return back_; }
    // Keys by their SDL names ("Tab", "Return", "Space", "Left", ...; "Shift+Tab"), queued like
    // the Back key; "Escape" is the Back key too. keysPressed() lists the current frame's.
    void queueKey(const std::string& name) { keyQueue_.push_back(name); }
    const std::vector<std::string>& keysPressed() const { return keys_; }
    // Called once a frame, when the frame's input has been taken (keyboard focus).
    std::function<void()> afterInput;
    // The topmost clickable button at a screen point.
    Button* buttonAt(Vec2 screen) const;
    // The topmost UI image that takes pointer hits at a screen point (it hides the world there).
    Object* uiObjectAt(Vec2 screen) const;

    // Sequences and scheduled calls.
    void addSequence(Component& owner, Sequence::Handle h);
    void schedule(Component& owner, float delay, std::function<void()> fn);
    size_t liveSequences() const { return sequences_.size(); }

    // One frame of dt seconds, in the documented order.
    void step(double dt);
    // When the next frame is needed, in simulated seconds: now when something waits for the
    // next frame (input, a scene load, starts, destroys, a running tween, a change of the tree
    // in the last frame, fixed updates, trigger contacts); else the earliest of the sequences'
    // waits, the scheduled calls, the tweens' delays and the components' nextFrameAt (those
    // that update, and those watched); kNever when nothing is due. A window sleeps until then.
    double nextDue() const;
    // Lets `seconds` pass in which nothing is due (nextDue said so) without stepping them: the
    // clock and the fixed steps move on, and the next step's deltaTime carries the time, so
    // what counts time in its update counts it all.
    void skipIdle(double seconds);
    // Asks nextDue to consult c's nextFrameAt until it answers kNever or c is gone: for the
    // components that change the picture without updating (particles, a camera shake).
    void watch(Component& c);
    // Runs fn, logging a missing reference or other error instead of stopping the game.
    // A template, not a std::function: it runs once per tween and update, every frame.
    template <class F> static void guard(F&& fn, const char* what) {
        try {
            fn();
        } catch (...) {
            guarded(what);
        }
    }
    // Inside a catch: rethrows a scene error (fatal), logs anything else.
    static void guarded(const char* what);

    // Lifecycle plumbing used by Object and Component.
    void activated(Object& o);   // o became active in the hierarchy
    void deactivated(Object& o); // o became inactive in the hierarchy
    void componentEnabledChanged(Component& c, bool on);
    void componentAdded(Component& c);

    nlohmann::json dump() const;

  private:
    void visitUntil(const std::function<bool(Object&)>& fn) const;
    void processInput();
    void runFixedSteps();
    void runUpdates();
    void runSequences();
    void runScheduled();
    void runDestroys();
    void unloadActive();
    void registerTree(Object& o);
    void destroyNow(Object& o);
    void deliverAwakeEnable(Object& o);
    void deliverDisable(Object& o);

    struct SeqEntry {
        std::shared_ptr<Life> owner;
        Sequence::Handle h;
    };
    struct Scheduled {
        std::shared_ptr<Life> owner;
        double at;
        std::function<void()> fn;
    };

    std::vector<std::string> build_;
    Scene persistent_;
    std::unique_ptr<Scene> active_;
    std::string pendingLoad_;
    std::set<std::string> waiting_;
    std::vector<Ref<Component>> pendingStarts_;
    std::vector<Ref<Component>> updatables_, fixedUpdatables_;
    std::vector<SeqEntry> sequences_;
    std::vector<Scheduled> scheduled_;
    std::vector<Ref<Object>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    std::vector<PointerEvent> pointerQueue_;
    mutable std::vector<Ref<Component>> watched_;
    double idleCarry_ = 0;          // skipped time the next step's deltaTime adds
    bool treeMovedLastStep_ = true; // the last step changed the tree: one more frame to settle
    PointerState pointer_;
    bool backQueued_ = false, back_ = false;
    std::vector<std::string> keyQueue_, keys_;
    // Who took the last pointer down: the button under it, or the world object (never both).
    struct Press {
        Ref<Button> button;
        Ref<Object> object;
    } pressed_;
    uint64_t treeVersion_ = 0;
};

inline World& world() {
    return World::current();
}

// How deep objects may nest in a scene or template file (a root is depth 1; templates count
// where they are placed). Our scenes nest four deep; a deeper file is refused by name.
inline constexpr int kMaxSceneDepth = 64;

// Position of a UI object's centre on the reference screen (y down), or of a world object
// through the main camera.
Vec2 screenPointOf(const Object& o);
// Maps an object's local units to reference pixels (y down): UI through its canvas, world
// objects through the main camera; withLayout false: as on the reference screen, without
// anything the screen's shape moved.
Affine screenMatrix(const Object& o, bool withLayout = true);
// Maps a UI object's own rectangle (its image or text, centred) to reference pixels (y down).
Affine uiToScreen(const Object& o);
// The reference pixels covered by a local rectangle (centre, size) mapped through m.
ScreenRect screenRect(const Affine& m, Vec2 center, Vec2 size);
// Where an object that draws or takes presses is on the screen now, in target pixels, y down
// (the dump's screenRect): a UI object's image or text, a world object's collider when it takes
// presses, else its sprite. False for anything else, and for what is not active.
bool screenRectOf(const Object& o, ScreenRect& out);
Object* canvasOf(const Object& o);
// Root canvases in draw order: by sort order, then load and hierarchy order.
std::vector<Object*> canvasesInOrder(const World& w);

} // namespace pt
