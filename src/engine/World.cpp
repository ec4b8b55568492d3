// The world: frame loop, lifecycle delivery, lookups, destruction, sequences, scheduled calls
// and pointer input. The frame order is written at the top of World.h.
#include "World.h"

#include "AssetCache.h"

#include "Checked.h"
#include "Components.h"
#include "DataFolder.h"
#include "Journal.h"
#include "Physics2D.h"
#include "Registry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace pt {

// The world made last; World::current() hands it out.
static World* g_world = nullptr;
constexpr double kTimeEps = 1e-4; // a wait is over when less than this is left

World::World() {
    g_world = this;
    persistent_.name = "DontDestroyOnLoad";
    journal().now = [this] { return time; };
    journal().frame = [this] { return frame; };
}

World::~World() {
    // Tear down in order so that no lifecycle call sees a half-destroyed world.
    for (auto& s : sequences_)
        s.h.destroy();
    // Sequences, scheduled calls and tweens go before the objects: ending a tween lowers the count
    // on its target, which must still exist.
    sequences_.clear();
    scheduled_.clear();
    tweens.clear();
    unloadActive();
    while (!persistent_.roots.empty())
        destroyNow(*persistent_.roots.back());
    clearAssetCaches();
    // If a newer world has taken over, the journal already reads that world's clock and must keep
    // it.
    if (g_world == this) {
        g_world = nullptr;
        // The journal outlives us; it must not read a dead world's clock.
        journal().now = nullptr;
        journal().frame = nullptr;
    }
}

// Built at first use, so a cache made during static initialisation can register whatever the order
// of the source files. The list is finished before the first cache's constructor ends, so it also
// outlives static caches, whose destructors still erase themselves from it.
static std::vector<AssetCacheBase*>& assetCaches() {
    static std::vector<AssetCacheBase*> caches;
    return caches;
}

AssetCacheBase::AssetCacheBase() {
    assetCaches().push_back(this);
}

AssetCacheBase::~AssetCacheBase() {
    std::erase(assetCaches(), this);
}

void clearAssetCaches() {
    for (AssetCacheBase* c : assetCaches())
        c->clear();
}

World& World::current() {
    if (!g_world) throw std::logic_error("no world");
    return *g_world;
}

// Call this only from inside a catch block: the bare throw raises the current exception again so
// that the handlers can sort it by type. A SceneError passes on to the caller, other standard
// exceptions end here as a log line, and anything not derived from std::exception also passes
// through.
void World::guarded(const char* what) {
    try {
        throw;
    } catch (const SceneError&) {
        throw;
    } catch (const MissingReference& e) {
        logError(std::string("MissingReferenceException in ") + what + ": " + e.what());
    } catch (const std::exception& e) {
        logError(std::string("exception in ") + what + ": " + e.what());
    }
}

// ---- random numbers (PCG32) ----

void Rng::seed(uint64_t s) {
    state_ = 0;
    // The increment must be odd for the generator to run through its full period, hence the | 1.
    // The seed enters the state between two steps, so nearby seeds do not start from nearby
    // states.
    inc_ = (s << 1u) | 1u;
    next();
    state_ += s;
    next();
}

uint32_t Rng::next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    // The top five bits of the old state give a right rotation of 0 to 31. The & 31 matters when
    // rot is 0: a left shift by 32 would be undefined, while here both halves are the same number.
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

// ---- scenes ----

void World::loadBuildList(const std::string& file) {
    json j;
    try {
        j = json::parse(readRegularFile(file, "build list", kMaxDataJsonBytes));
    } catch (const FileError& e) {
        throw SceneError(e.what());
    } catch (const json::parse_error& e) {
        throw SceneError(file + ": " + printable(e.what()));
    }
    if (!j.is_array()) throw SceneError(file + ": expected a list of scene names");
    // The first scene is where a run starts: a list without one has nothing to play.
    if (j.empty())
        throw SceneError(file +
                         ": the list of scene names is empty (the first one is where the game starts)");
    build_.clear();
    for (auto& e : j) {
        if (!e.is_string()) throw SceneError(file + ": expected a list of scene names");
        std::string name = e.get<std::string>();
        // The names become part of a file path in scenes/, so each is checked before it is kept.
        if (std::string why = assetNameProblem(name); !why.empty())
            throw SceneError(file + ": scene \"" + printable(name) +
                             "\" cannot name a file of scenes/: " + why);
        build_.push_back(std::move(name));
    }
}

int World::buildIndexOf(const std::string& name) const {
    for (size_t i = 0; i < build_.size(); ++i)
        if (build_[i] == name) return int(i);
    return -1;
}

bool World::hasScene(const std::string& name) const {
    // With an error_code, exists() reports a file system failure as false instead of throwing.
    std::error_code ec;
    return buildIndexOf(name) >= 0 && std::filesystem::exists(assetPath("scenes/" + name + ".json"), ec);
}

// Only notes the name; step() loads it at the end of a frame. A second request before then
// replaces the first, and an empty name cancels it.
void World::requestLoad(const std::string& name) {
    pendingLoad_ = name;
}

const std::string& World::activeSceneName() const {
    static const std::string none;
    return active_ ? active_->name : none;
}

// Moves the whole tree that o belongs to, not just o, because scenes own root objects. The root is
// moved out of its slot before the slot is erased, otherwise erasing would free it. No lifecycle
// call is delivered: the objects stay alive and only change scene.
void World::dontDestroyOnLoad(Object& o) {
    Object* r = o.root();
    if (r->scene_ == &persistent_) return;
    Scene* from = r->scene_;
    for (size_t i = 0; i < from->roots.size(); ++i) {
        if (from->roots[i].get() != r) continue;
        auto keep = std::move(from->roots[i]);
        from->roots.erase(from->roots.begin() + long(i));
        keep->setSceneTree(&persistent_, this);
        persistent_.roots.push_back(std::move(keep));
        treeChanged();
        return;
    }
}

void World::unloadActive() {
    if (!active_) return;
    // The list is read again on each turn, since destroyNow takes the object out of it and the
    // callbacks may change it too.
    while (!active_->roots.empty())
        destroyNow(*active_->roots.back());
    active_.reset();
}

// ---- objects ----

Object* World::createObject(const std::string& name, Object* parent) {
    auto o = std::make_unique<Object>(name);
    Object* raw = o.get();
    if (parent) {
        parent->adopt(std::move(o), -1);
    } else {
        if (!active_) {
            active_ = std::make_unique<Scene>();
            active_->name = "Untitled";
        }
        o->setSceneTree(active_.get(), this);
        active_->roots.push_back(std::move(o));
    }
    treeChanged();
    if (raw->activeInHierarchy()) activated(*raw);
    return raw;
}

// Marks and queues; the object stays usable until runDestroys at the end of the step. The flag
// makes a second call for the same object do nothing.
void World::destroy(Object* o) {
    if (!o || o->destroyPending_) return;
    o->destroyPending_ = true;
    destroyQueue_.push_back(o);
    treeChanged();
}

void World::destroy(Component* c) {
    if (!c || c->destroyPending_) return;
    c->destroyPending_ = true;
    componentDestroyQueue_.push_back(c);
    treeChanged();
}

// Parent first, then children in order. The stop flag is shared by the whole walk, so one true
// from fn also ends the loops of the levels above.
static void visitTree(Object& o, const std::function<bool(Object&)>& fn, bool& stop) {
    if (stop) return;
    if (fn(o)) {
        stop = true;
        return;
    }
    for (size_t i = 0; i < o.childCount() && !stop; ++i)
        visitTree(*o.child(i), fn, stop);
}

// Persistent objects come before those of the active scene. fn must not add or remove root
// objects: the loops hold iterators into the root lists.
void World::visitUntil(const std::function<bool(Object&)>& fn) const {
    bool stop = false;
    for (auto& r : persistent_.roots)
        visitTree(*r, fn, stop);
    if (active_)
        for (auto& r : active_->roots)
            visitTree(*r, fn, stop);
}

void World::forEachObject(const std::function<void(Object&)>& fn) const {
    visitUntil([&](Object& o) {
        fn(o);
        return false;
    });
}

void World::relabel() {
    forEachObject([](Object& o) {
        for (auto& c : o.components())
            if (auto* t = dynamic_cast<Text*>(c.get())) t->relabel();
    });
}

size_t World::objectCount() const {
    size_t n = 0;
    forEachObject([&](Object&) { ++n; });
    return n;
}

// Takes absolute paths only: an empty path or one without a leading slash finds nothing. A
// persistent object wins over one with the same path in the active scene.
Object* World::findPath(const std::string& path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    auto names = splitPath(std::string_view(path).substr(1));
    if (Object* o = findAmong(persistent_.roots, names)) return o;
    return active_ ? findAmong(active_->roots, names) : nullptr;
}

std::vector<Object*> World::findByName(const std::string& name) const {
    std::vector<Object*> out;
    forEachObject([&](Object& o) {
        if (o.name == name && !o.destroyPending_) out.push_back(&o);
    });
    return out;
}

// ---- lifecycle ----

void World::componentAdded(Component& c) {
    if (c.needs_ & kNeedsUpdate) updatables_.push_back(&c);
    if (c.needs_ & kNeedsFixedUpdate) fixedUpdatables_.push_back(&c);
    if (!c.object_->activeInHierarchy()) return;
    Ref<Component> keep(&c);
    if (!c.awoken_) {
        c.awoken_ = true;
        guard([&] { c.awake(); }, "awake");
    }
    if (keep && c.enabled_ && !c.enableDelivered_ && c.object_->activeInHierarchy()) {
        c.enableDelivered_ = true;
        guard([&] { c.onEnable(); }, "enable");
        pendingStarts_.push_back(&c);
    }
}

// Callbacks may add components, switch the object off or destroy it. So the loops go by index, and
// after each callback the object is checked before it is touched again. Components come before
// children, so a parent has woken before its children do.
void World::deliverAwakeEnable(Object& o) {
    Ref<Object> keep(&o);
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (!c->awoken_) {
            c->awoken_ = true;
            guard([&] { c->awake(); }, "awake");
        }
        if (!keep || !o.activeInHierarchy()) return;
        // Fetched again because awake may have changed the component list.
        c = o.components_[i].get();
        if (c->enabled_ && !c->enableDelivered_) {
            c->enableDelivered_ = true;
            guard([&] { c->onEnable(); }, "enable");
            // Enabling again repeats onEnable but not start: a component that has started is not
            // queued a second time.
            if (!c->started_) pendingStarts_.push_back(c);
        }
        if (!keep || !o.activeInHierarchy()) return;
    }
    for (size_t i = 0; i < o.children_.size(); ++i) {
        Object* ch = o.children_[i].get();
        // A child that is switched off itself keeps its whole subtree asleep until it is
        // activated.
        if (ch->active_) deliverAwakeEnable(*ch);
        if (!keep || !o.activeInHierarchy()) return;
    }
}

// enableDelivered_ pairs the calls: a component gets onDisable only if its onEnable went out, and
// clearing the flag first stops a nested call from sending it twice.
void World::deliverDisable(Object& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (c->enableDelivered_) {
            c->enableDelivered_ = false;
            guard([&] { c->onDisable(); }, "disable");
        }
    }
    for (size_t i = 0; i < o.children_.size(); ++i)
        if (o.children_[i]->active_) deliverDisable(*o.children_[i]);
}

void World::activated(Object& o) {
    deliverAwakeEnable(o);
}
void World::deactivated(Object& o) {
    deliverDisable(o);
}

void World::componentEnabledChanged(Component& c, bool on) {
    // On an inactive object nothing is sent now: deliverAwakeEnable looks at enabled_ when the
    // object becomes active, and deactivation has already sent onDisable.
    if (!c.object_->activeInHierarchy()) return;
    if (on && !c.enableDelivered_) {
        if (!c.awoken_) {
            c.awoken_ = true;
            guard([&] { c.awake(); }, "awake");
        }
        c.enableDelivered_ = true;
        guard([&] { c.onEnable(); }, "enable");
        if (!c.started_) pendingStarts_.push_back(&c);
    } else if (!on && c.enableDelivered_) {
        c.enableDelivered_ = false;
        guard([&] { c.onDisable(); }, "disable");
    }
}

// Unlike onDisable, onDestroy goes to components that were never awake or enabled as well, so it
// must not count on awake having run.
static void deliverDestroy(Object& o) {
    for (size_t i = 0; i < o.components().size(); ++i) {
        Component* c = o.components()[i].get();
        World::guard([&] { c->onDestroy(); }, "destroy");
    }
    for (size_t i = 0; i < o.childCount(); ++i)
        deliverDestroy(*o.child(i));
}

// The callbacks run while the tree is still whole, children included; only then is the object
// detached. Setting the flag first keeps a destroy() from inside a callback from queuing the
// object again.
void World::destroyNow(Object& o) {
    o.destroyPending_ = true;
    if (o.activeInHierarchy()) deliverDisable(o);
    deliverDestroy(o);
    auto gone = o.detach(); // freed here: every Life flag below drops
    treeChanged();
}

// ---- frame ----

void World::step(double dt) {
    refreshScreen();
    uint64_t tree = treeVersion_;
    ++frame;
    // skipIdle has already added the skipped time to the clock, so only deltaTime takes it in
    // here. After skipIdle(0.5), step(0.016) moves time by 0.016 but reports a deltaTime of 0.516.
    deltaTime = float(dt + std::exchange(idleCarry_, 0.0));
    time += dt;
    processInput();
    runFixedSteps();
    runUpdates();
    runSequences();
    tweens.update(time);
    runScheduled();
    runDestroys();
    // Loading comes after the destroys, when no update loop is running. While the scene is still
    // waiting, the request stays for the next frame. The name is cleared before the load, so a
    // request made during it is kept.
    if (!pendingLoad_.empty() && !sceneWaiting(pendingLoad_)) {
        std::string name = std::exchange(pendingLoad_, {});
        loadNow(name);
    }
    // A change in the tree makes nextDue ask for one more frame straight away.
    treeMovedLastStep_ = treeVersion_ != tree;
}

// Call it only for a gap that nextDue has shown to be empty, as the fixed steps in it are dropped,
// not run. With steps of 0.02 and both clocks at 1.00, skipping 0.05 passes 2 steps: fixedTime
// becomes 1.04 and the last 0.01 counts towards the next one.
void World::skipIdle(double seconds) {
    if (seconds <= 0) return;
    time += seconds;
    idleCarry_ += seconds;
    // No fixed step in the gap had work (nextDue would have said so): pass them by.
    double steps = std::floor((time + kTimeEps - fixedTime) / fixedDeltaTime);
    if (steps > 0) fixedTime += steps * fixedDeltaTime;
}

void World::watch(Component& c) {
    for (auto& r : watched_)
        if (r.get() == &c) return;
    watched_.push_back(&c);
}

// The earliest time at which a step has work; the current time means a frame is needed now. Queued
// input, loads, starts and destroys, a held pointer or a fresh tree change answer at once. After
// that, due is the minimum over tweens, waits, scheduled calls and components.
double World::nextDue() const {
    if (!pointerQueue_.empty() || backQueued_ || back_ || !pendingLoad_.empty() || !pendingStarts_.empty() ||
        !destroyQueue_.empty() || !componentDestroyQueue_.empty() || treeMovedLastStep_ || pointer_.held ||
        pointer_.wentDown || pointer_.wentUp)
        return time;
    double due = tweens.nextDue(time);
    for (auto& r : fixedUpdatables_)
        if (Component* c = r.get(); c && c->started_ && c->isActiveAndEnabled()) return time;
    for (auto& sq : sequences_) {
        if (!sq.h || !sq.owner->alive) return time; // to be cleaned up
        due = std::min(due, sq.h.promise().resumeAt);
    }
    for (auto& sc : scheduled_)
        due = std::min(due, sc.fn && sc.owner->alive ? sc.at : time);
    for (auto& r : updatables_)
        if (Component* c = r.get(); c && c->started_ && c->isActiveAndEnabled())
            due = std::min(due, c->nextFrameAt(time));
    // Asking also prunes: a watched component that is gone or answers kNever leaves the list, and
    // must call watch() again to be asked again.
    std::erase_if(watched_, [&](const Ref<Component>& r) {
        Component* c = r.get();
        double at = c ? c->nextFrameAt(time) : kNever;
        due = std::min(due, at);
        return at == kNever;
    });
    if (due <= time) return time;
    if (Physics2D::anyTriggerContact(*this)) return time;
    return due;
}

void World::processInput() {
    // These flags last one frame. The queues are swapped out before they are handled, so input
    // queued by a click handler waits for the next frame. A press and release within one frame set
    // both flags and leave held false.
    pointer_.wentDown = pointer_.wentUp = false;
    back_ = std::exchange(backQueued_, false);
    keys_ = std::exchange(keyQueue_, {});
    for (auto& k : keys_)
        back_ = back_ || k == "Escape";
    auto events = std::exchange(pointerQueue_, {});
    for (auto& e : events) {
        pointer_.position = e.pos;
        if (e.type == PointerEvent::Down) {
            pointer_.held = pointer_.wentDown = true;
            pressed_.button = buttonAt(e.pos);
            pressed_.object = Physics2D::pointerDown(*this, e.pos); // world objects under no UI image
        } else if (e.type == PointerEvent::Up) {
            pointer_.held = false;
            pointer_.wentUp = true;
            Button* b = buttonAt(e.pos);
            // A click needs the release over the same button as the press. The press is held by
            // reference, so a button destroyed in between reads as null, and the test of b keeps
            // two nulls from matching. pressed_ is emptied before click() runs.
            Press p = std::exchange(pressed_, {});
            if (b && b == p.button.get()) b->click();
            Physics2D::pointerUp(*this, e.pos, p.object.get());
        }
    }
    if (afterInput) guard([&] { afterInput(); }, "keyboard focus");
}

void World::runFixedSteps() {
    while (fixedTime + fixedDeltaTime <= time + kTimeEps) {
        fixedTime += fixedDeltaTime;
        Physics2D::stepTriggers(*this);
        // The count is taken beforehand, so components added by a callback wait for the next step.
        // Dead entries are erased only after the loop, which keeps the indexes valid.
        size_t n = fixedUpdatables_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = fixedUpdatables_[i].get();
            if (c && c->started_ && c->isActiveAndEnabled()) guard([&] { c->fixedUpdate(); }, "fixed update");
        }
        std::erase_if(fixedUpdatables_, [](const Ref<Component>& r) { return !r; });
    }
}

void World::runUpdates() {
    // The size is read on every turn on purpose: a component queued by another's start() is
    // started in the same pass. One that is disabled now loses its entry, but is queued again when
    // it is enabled.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Component* c = pendingStarts_[i].get();
        if (c && !c->started_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            guard([&] { c->start(); }, "start");
        }
    }
    pendingStarts_.clear();
    size_t n = updatables_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updatables_[i].get();
        if (c && c->started_ && c->isActiveAndEnabled()) guard([&] { c->update(); }, "update");
    }
    std::erase_if(updatables_, [](const Ref<Component>& r) { return !r; });
}

void World::addSequence(Component& owner, Sequence::Handle h) {
    sequences_.push_back({owner.life(), h});
}

// Runs the body at once up to its first wait, inside the caller's own call. Only a sequence that
// is still waiting goes to the world, which then owns the handle and destroys it.
void startSequence(Component& owner, Sequence seq) {
    auto h = seq.release();
    if (!h) return;
    try {
        h.resume();
    } catch (...) {
        h.destroy(); // a scene error on its way out: the sequence is over
        throw;
    }
    if (h.done()) {
        h.destroy();
        return;
    }
    owner.world().addSequence(owner, h);
}

void WaitSeconds::await_suspend(Sequence::Handle h) const {
    World& w = World::current();
    h.promise().resumeAt = w.time + double(seconds);
    // The frame is kept so that a wait of 0 seconds still ends in a later frame: runSequences
    // passes over a sequence that began its wait in the current one.
    h.promise().waitFrame = w.frame;
}

// The same rule as every other call into game code: a scene error ends the run (it leaves
// resume() with the sequence at its end), anything else is logged and ends only this sequence.
void Sequence::promise_type::unhandled_exception() {
    World::guarded("a timed sequence");
}

void World::runSequences() {
    size_t n = sequences_.size();
    for (size_t i = 0; i < n; ++i) {
        auto& s = sequences_[i];
        if (!s.h) continue;
        // The entry holds the owner's life record, not the owner, so it can still be asked once
        // the component is gone. Destroying the handle drops the rest of the sequence without
        // running it.
        if (!s.owner->alive) {
            s.h.destroy();
            s.h = {};
            continue;
        }
        auto& p = s.h.promise();
        if (p.waitFrame >= frame || p.resumeAt > time + kTimeEps) continue;
        Sequence::Handle h = s.h; // the vector may grow while the body runs
        h.resume();
        if (h.done()) {
            h.destroy();
            sequences_[i].h = {};
        }
    }
    std::erase_if(sequences_, [](const SeqEntry& e) { return !e.h; });
}

void World::schedule(Component& owner, float delay, std::function<void()> fn) {
    scheduled_.push_back({owner.life(), time + double(delay), std::move(fn)});
}

void World::runScheduled() {
    // A call scheduled by one of these calls lies beyond n and waits for the next frame, even with
    // a delay of 0.
    size_t n = scheduled_.size();
    for (size_t i = 0; i < n; ++i) {
        if (!scheduled_[i].fn) continue;
        if (!scheduled_[i].owner->alive) {
            scheduled_[i].fn = nullptr;
            continue;
        }
        if (scheduled_[i].at > time + kTimeEps) continue;
        // The function is moved out before it runs, because it may schedule more and so move the
        // entries. The explicit null marks the entry as done, since a moved-from std::function
        // need not be empty.
        auto fn = std::move(scheduled_[i].fn);
        scheduled_[i].fn = nullptr;
        guard(fn, "scheduled call");
    }
    std::erase_if(scheduled_, [](const Scheduled& s) { return !s.fn; });
}

// Both queues are swapped out first, so a destroy() called from these callbacks waits for the next
// frame, except that components are handled first and may still queue objects for this one. If a
// parent and its child are both queued, the parent takes the child along and the child's reference
// then reads null.
void World::runDestroys() {
    auto comps = std::exchange(componentDestroyQueue_, {});
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c) continue;
        Object& o = c->object();
        if (c->enableDelivered_) {
            c->enableDelivered_ = false;
            guard([&] { c->onDisable(); }, "disable");
        }
        guard([&] { c->onDestroy(); }, "destroy");
        std::erase_if(o.components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        treeChanged();
    }
    auto objs = std::exchange(destroyQueue_, {});
    for (auto& r : objs)
        if (Object* o = r.get()) destroyNow(*o);
}

// ---- pointer and UI geometry ----

Object* canvasOf(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (p->getComponent<Canvas>()) return const_cast<Object*>(p);
    return nullptr;
}

// The product of the local transforms from o up to (not including) stop.
static Affine chainTo(const Object& o, const Object* stop, bool withLayout) {
    Affine m;
    for (const Object* p = &o; p && p != stop; p = p->parent()) {
        Vec3 at = p->localPosition, scale = p->localScale;
        if (withLayout) {
            at = {at.x + p->layoutOffset.x, at.y + p->layoutOffset.y, at.z};
            scale = scale * p->layoutScale;
        }
        // Each parent is multiplied on the left, so a point goes through the innermost transform
        // first. Only the z rotation counts.
        m = Affine::trs(at, p->localEuler.z, scale) * m;
    }
    return m;
}

Affine screenMatrix(const Object& o, bool withLayout) {
    if (Object* c = canvasOf(o)) {
        float k = c->getComponent<Canvas>()->scaleOnScreen();
        // The y scale is negative because y points up in the scene and down on the screen. The
        // canvas's own transform is left out: its origin sits at the screen centre.
        Affine toScreen{k, 0, 0, -k, kScreenW / 2, kScreenH / 2};
        return toScreen * chainTo(o, c, withLayout);
    }
    Affine view{1, 0, 0, -1, kScreenW / 2, kScreenH / 2};
    if (Camera* cam = Camera::main()) {
        Vec3 c = cam->object().position();
        float ppu = cam->pixelsPerUnit();
        // The camera's position lands on the screen centre. With the camera at x = 2 and 100
        // pixels a unit, a point at x = 2 gives 200 + kScreenW / 2 - 200.
        view = Affine{ppu, 0, 0, -ppu, kScreenW / 2 - c.x * ppu, kScreenH / 2 + c.y * ppu};
    }
    return view * chainTo(o, nullptr, withLayout);
}

Affine uiToScreen(const Object& o) {
    Affine m = screenMatrix(o);
    // Multiplied on the right, so the offset is in the object's own units and turns and scales
    // with it.
    if (o.rectOffset.x != 0 || o.rectOffset.y != 0)
        m = m * Affine{1, 0, 0, 1, o.rectOffset.x, o.rectOffset.y};
    return m;
}

Vec2 screenPointOf(const Object& o) {
    if (canvasOf(o)) return uiToScreen(o).apply(0, 0);
    if (Camera* cam = Camera::main()) return cam->worldToScreen(o.position());
    return {kScreenW / 2, kScreenH / 2};
}

ScreenRect screenRect(const Affine& m, Vec2 center, Vec2 size) {
    // The bounds start inside out so that the first corner replaces them. All four corners are
    // needed, as rotation can make any of them the outermost.
    ScreenRect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (float sx : {-0.5f, 0.5f})
        for (float sy : {-0.5f, 0.5f}) {
            Vec2 p = m.apply(center.x + sx * size.x, center.y + sy * size.y);
            r.x0 = std::min(r.x0, p.x);
            r.x1 = std::max(r.x1, p.x);
            r.y0 = std::min(r.y0, p.y);
            r.y1 = std::max(r.y1, p.y);
        }
    return r;
}

static bool imageHit(const Image& img, Vec2 p) {
    Affine inv = uiToScreen(img.object()).inverse();
    Affine fwd = uiToScreen(img.object());
    if (std::fabs(fwd.a * fwd.d - fwd.b * fwd.c) < 1e-9f) return false; // scaled to nothing
    // In the image's own space the rectangle is upright and centred on the origin, so a rotated
    // image needs no special case. Points on the edge count as hits.
    Vec2 l = inv.apply(p.x, p.y);
    return std::fabs(l.x) <= img.size.x / 2 && std::fabs(l.y) <= img.size.y / 2;
}

// Canvases in draw order: by sort order, then load and hierarchy order.
std::vector<Object*> canvasesInOrder(const World& w) {
    std::vector<std::pair<int, Object*>> list;
    w.forEachObject([&](Object& o) {
        auto* c = o.getComponent<Canvas>();
        // A canvas inside another is left out, because the walk from the outer one reaches it.
        if (c && c->enabled() && o.activeInHierarchy() && !(o.parent() && canvasOf(*o.parent())))
            list.push_back({c->sortOrder, &o});
    });
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<Object*> out;
    for (auto& p : list)
        out.push_back(p.second);
    return out;
}

// Walks in draw order and lets a later hit replace an earlier one, so a child wins over its parent
// and a later sibling over an earlier one. An inactive object hides its whole subtree.
static void hitWalk(Object& o, Vec2 p, Object*& top) {
    if (!o.activeSelf()) return;
    if (auto* img = o.getComponent<Image>(); img && img->enabled() && img->raycastTarget && imageHit(*img, p))
        top = &o;
    for (size_t i = 0; i < o.childCount(); ++i)
        hitWalk(*o.child(i), p, top);
}

Object* World::uiObjectAt(Vec2 screen) const {
    Object* top = nullptr;
    for (Object* c : canvasesInOrder(*this))
        hitWalk(*c, screen, top);
    return top;
}

// Climbs from the topmost image hit, so an image inside a button presses that button. The nearest
// enabled button decides: if it is not interactable the answer is null, not a button further up.
// An image without a button blocks whatever lies beneath it.
Button* World::buttonAt(Vec2 screen) const {
    for (Object* o = uiObjectAt(screen); o; o = o->parent()) {
        if (auto* b = o->getComponent<Button>(); b && b->enabled()) return b->interactable ? b : nullptr;
        if (o->getComponent<Canvas>()) break;
    }
    return nullptr;
}

} // namespace pt
