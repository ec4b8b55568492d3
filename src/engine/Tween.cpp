// Tweens: easing, evaluation, handles, the runner and the creation helpers. Each tween captures
// its start value when its delay is over and is evaluated from the time since it was made, so
// frame rate does not drift it.
#include "Tween.h"

#include "Components.h"
#include "World.h"

#include <algorithm>
#include <cmath>

namespace pt {

const char* tweenKindName(TweenKind k) {
    switch (k) {
    case TweenKind::Move:
        return "move";
    case TweenKind::LocalMove:
        return "localMove";
    case TweenKind::LocalMoveX:
        return "localMoveX";
    case TweenKind::LocalMoveY:
        return "localMoveY";
    case TweenKind::LocalMoveZ:
        return "localMoveZ";
    case TweenKind::Scale:
        return "scale";
    case TweenKind::LocalRotate:
        return "localRotate";
    case TweenKind::Fade:
    case TweenKind::ImageFade:
        return "fade";
    case TweenKind::Fill:
        return "fill";
    }
    return "?";
}

float applyEase(Ease e, float t) {
    switch (e) {
    case Ease::Linear:
        return t;
    case Ease::OutQuad:
        return t * (2 - t);
    case Ease::InQuad:
        return t * t;
    case Ease::InOutQuad:
        return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::OutCubic: {
        float u = t - 1;
        return u * u * u + 1;
    }
    case Ease::InOutSine:
        return -(std::cos(3.14159265f * t) - 1) / 2;
    case Ease::OutBack: {
        const float c1 = 1.70158f, c3 = c1 + 1;
        float u = t - 1;
        return 1 + c3 * u * u * u + c1 * u * u;
    }
    }
    return t;
}

static Vec3 read(const Tween& tw) {
    Object& o = *tw.target;
    switch (tw.kind) {
    case TweenKind::Move:
        return o.position();
    case TweenKind::LocalMove:
    case TweenKind::LocalMoveX:
    case TweenKind::LocalMoveY:
    case TweenKind::LocalMoveZ:
        return o.localPosition;
    case TweenKind::Scale:
        return o.localScale;
    case TweenKind::LocalRotate:
        return o.localEuler;
    case TweenKind::Fade:
        return {static_cast<SpriteRenderer*>(tw.comp)->color.a, 0, 0};
    case TweenKind::Fill:
        return {static_cast<Image*>(tw.comp)->fillAmount, 0, 0};
    case TweenKind::ImageFade:
        return {static_cast<Image*>(tw.comp)->color.a, 0, 0};
    }
    return {};
}

static void write(const Tween& tw, const Vec3& v) {
    Object& o = *tw.target;
    switch (tw.kind) {
    case TweenKind::Move:
        o.setPosition(v);
        break;
    case TweenKind::LocalMove:
        o.localPosition = v;
        break;
    case TweenKind::LocalMoveX:
        o.localPosition.x = v.x;
        break;
    case TweenKind::LocalMoveY:
        o.localPosition.y = v.y;
        break;
    case TweenKind::LocalMoveZ:
        o.localPosition.z = v.z;
        break;
    case TweenKind::Scale:
        o.localScale = v;
        break;
    case TweenKind::LocalRotate:
        o.localEuler = v;
        break;
    case TweenKind::Fade:
        static_cast<SpriteRenderer*>(tw.comp)->color.a = v.x;
        break;
    case TweenKind::Fill:
        static_cast<Image*>(tw.comp)->fillAmount = v.x;
        break;
    case TweenKind::ImageFade:
        static_cast<Image*>(tw.comp)->color.a = v.x;
        break;
    }
}

// Shortest signed turn from a to b, in (-180, 180].
static float shortestTurn(float a, float b) {
    float d = std::fmod(b - a, 360.f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

static void begin(Tween& tw) {
    tw.started = true;
    tw.from = read(tw);
    Vec3 to = tw.change; // the end value, until now
    switch (tw.kind) {
    case TweenKind::LocalMoveX:
        to = {to.x, tw.from.y, tw.from.z};
        break;
    case TweenKind::LocalMoveY:
        to = {tw.from.x, to.y, tw.from.z};
        break;
    case TweenKind::LocalMoveZ:
        to = {tw.from.x, tw.from.y, to.z};
        break;
    case TweenKind::LocalRotate:
        if (tw.rotateMode == RotateMode::Fast)
            to = {tw.from.x + shortestTurn(tw.from.x, to.x), tw.from.y + shortestTurn(tw.from.y, to.y),
                  tw.from.z + shortestTurn(tw.from.z, to.z)};
        break;
    default:
        break;
    }
    tw.change = to - tw.from;
}

// Applies the tween at local time t (after the delay); returns true when it has finished.
static bool evaluate(Tween& tw, double t) {
    double d = std::max(1e-6, double(tw.duration));
    long loop = long(std::floor((t + 1e-4) / d));
    bool finished = tw.loops >= 0 && loop >= tw.loops;
    float frac;
    if (finished) {
        loop = std::max(0, tw.loops - 1);
        frac = 1;
    } else {
        frac = float(std::clamp((t - double(loop) * d) / d, 0.0, 1.0));
    }
    float e = applyEase(tw.ease, frac);
    Vec3 v;
    switch (tw.loopType) {
    case LoopType::Restart:
        v = tw.from + tw.change * e;
        break;
    case LoopType::Yoyo:
        // The way back is the way there played backwards: the easing runs in reverse time.
        v = (loop % 2 == 0) ? tw.from + tw.change * e : tw.from + tw.change * applyEase(tw.ease, 1 - frac);
        break;
    case LoopType::Incremental:
        v = tw.from + tw.change * (float(loop) + e);
        break;
    }
    write(tw, v);
    return finished;
}

// ---- handles ----

Tween* TweenHandle::get() const {
    return runner_ ? runner_->find(slot_, gen_) : nullptr;
}

TweenHandle TweenHandle::setEase(Ease e) const {
    if (Tween* t = get()) t->ease = e;
    return *this;
}

TweenHandle TweenHandle::setDelay(float s) const {
    if (Tween* t = get()) t->delay = s;
    return *this;
}

TweenHandle TweenHandle::setLoops(int count, LoopType type) const {
    if (Tween* t = get()) {
        t->loops = count;
        t->loopType = type;
    }
    return *this;
}

TweenHandle TweenHandle::onComplete(std::function<void()> fn) const {
    Tween* t = get();
    if (!t) return *this;
    auto& pool = runner_->callbacks_;
    if (t->complete) {
        pool[t->complete - 1] = std::move(fn);
    } else if (!runner_->freeCallbacks_.empty()) {
        t->complete = runner_->freeCallbacks_.back() + 1;
        runner_->freeCallbacks_.pop_back();
        pool[t->complete - 1] = std::move(fn);
    } else {
        pool.push_back(std::move(fn));
        t->complete = uint32_t(pool.size());
    }
    return *this;
}

void TweenHandle::kill() const {
    if (Tween* t = get()) runner_->retire(*t, true);
}

// ---- the runner ----

Tween* TweenRunner::find(uint32_t slot, uint32_t gen) {
    settleDeaths(); // a stale target must not be touched through its tween
    if (slot >= slots_.size() || slots_[slot].gen != gen) return nullptr;
    return &tweens_[slots_[slot].index];
}

TweenHandle TweenRunner::add(const Tween& fresh) {
    // Before the new tween goes in: its target may sit where a destroyed one was.
    settleDeaths();
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = uint32_t(slots_.size());
        slots_.push_back({});
    }
    slots_[slot].index = uint32_t(tweens_.size());
    tweens_.push_back(fresh);
    Tween& tw = tweens_.back();
    tw.slot = slot;
    tw.complete = 0;
    tw.started = tw.killed = false;
    ++tw.target->tweenCount_;
    ++live_;
    return {this, slot, slots_[slot].gen};
}

void TweenRunner::retire(Tween& tw, bool targetAlive) {
    tw.killed = true;
    ++slots_[tw.slot].gen;
    freeSlots_.push_back(tw.slot);
    if (tw.complete) {
        callbacks_[tw.complete - 1] = nullptr;
        freeCallbacks_.push_back(tw.complete - 1);
        tw.complete = 0;
    }
    if (targetAlive) --tw.target->tweenCount_;
    --live_;
}

// Kills the tweens of every target destroyed since the last call: one pass, only after deaths.
void TweenRunner::settleDeaths() {
    if (gone_.empty()) return;
    std::less<const void*> before;
    std::sort(gone_.begin(), gone_.end(), before);
    auto isGone = [&](const void* p) {
        return p && std::binary_search(gone_.begin(), gone_.end(), p, before);
    };
    for (Tween& tw : tweens_) {
        if (tw.killed) continue;
        bool objectGone = isGone(tw.target);
        if (objectGone || isGone(tw.comp)) retire(tw, !objectGone);
    }
    gone_.clear();
}

// Runs tween i for this frame: start value, value, and on the last frame its callback.
void TweenRunner::step(size_t i, double now) {
    Tween& tw = tweens_[i];
    double t = now - tw.created - double(tw.delay);
    if (t < -1e-4) return;
    bool done = false;
    World::guard(
        [&] {
            if (!tw.started) begin(tw);
            done = evaluate(tw, std::max(0.0, t));
        },
        "tween");
    if (!done) return;
    std::function<void()> fn;
    if (tw.complete) fn = std::move(callbacks_[tw.complete - 1]);
    retire(tw, true);
    // The callback may add tweens (tweens_ can grow and move), kill them or destroy targets.
    if (fn) World::guard(fn, "tween completion");
}

void TweenRunner::update(double now) {
    settleDeaths();
    // One pass: run each tween and close the gaps the dead left, in order. Tweens made during
    // the pass (by callbacks) wait for the next frame, as they would have been made after it.
    size_t n = tweens_.size(), kept = 0;
    auto keep = [&](size_t i) {
        if (tweens_[i].killed) return;
        if (kept != i) {
            tweens_[kept] = tweens_[i];
            slots_[tweens_[kept].slot].index = uint32_t(kept);
            tweens_[i].killed = true; // a gap until the array is closed up
        }
        ++kept;
    };
    for (size_t i = 0; i < n; ++i) {
        if (!tweens_[i].killed) {
            if (!gone_.empty()) settleDeaths(); // an earlier callback destroyed targets
            if (!tweens_[i].killed) step(i, now);
        }
        keep(i);
    }
    for (size_t i = n; i < tweens_.size(); ++i)
        keep(i);
    tweens_.resize(kept);
}

double TweenRunner::nextDue(double now) const {
    double due = kNever;
    if (!gone_.empty()) return now; // deaths to settle
    for (const Tween& tw : tweens_) {
        if (tw.killed) continue;
        double start = tw.created + double(tw.delay);
        if (start <= now + 1e-4) return now;
        due = std::min(due, start);
    }
    return due;
}

void TweenRunner::clear() {
    settleDeaths();
    for (Tween& tw : tweens_)
        if (!tw.killed) retire(tw, true);
    tweens_.clear();
}

std::vector<const Tween*> TweenRunner::all() {
    settleDeaths();
    std::vector<const Tween*> out;
    for (const Tween& tw : tweens_)
        if (!tw.killed) out.push_back(&tw);
    return out;
}

int TweenRunner::killAllOf(const Object& o) {
    settleDeaths();
    int n = 0;
    for (Tween& tw : tweens_)
        if (!tw.killed && tw.target == &o) {
            retire(tw, true);
            ++n;
        }
    return n;
}

int killTweens(Object& o) {
    return o.world().tweens.killAllOf(o);
}

// The target's own world runs the tween.
static TweenHandle make(Object& o, Component* comp, TweenKind k, Vec3 to, float dur,
                        RotateMode mode = RotateMode::Fast) {
    // An object gets its scene and its world together; one still being built has neither.
    if (!o.scene()) throw std::logic_error("a tween of '" + o.name + "', which is in no world yet");
    World& w = o.world();
    Tween fresh;
    fresh.kind = k;
    fresh.target = &o;
    fresh.comp = comp;
    fresh.change = to;
    fresh.duration = dur;
    fresh.rotateMode = mode;
    fresh.created = w.time;
    return w.tweens.add(fresh);
}

TweenHandle doMove(Object& o, Vec3 e, float d) {
    return make(o, nullptr, TweenKind::Move, e, d);
}
TweenHandle doLocalMove(Object& o, Vec3 e, float d) {
    return make(o, nullptr, TweenKind::LocalMove, e, d);
}
TweenHandle doLocalMoveX(Object& o, float e, float d) {
    return make(o, nullptr, TweenKind::LocalMoveX, {e, 0, 0}, d);
}
TweenHandle doLocalMoveY(Object& o, float e, float d) {
    return make(o, nullptr, TweenKind::LocalMoveY, {0, e, 0}, d);
}
TweenHandle doLocalMoveZ(Object& o, float e, float d) {
    return make(o, nullptr, TweenKind::LocalMoveZ, {0, 0, e}, d);
}
TweenHandle doScale(Object& o, Vec3 e, float d) {
    return make(o, nullptr, TweenKind::Scale, e, d);
}
TweenHandle doLocalRotate(Object& o, Vec3 e, float d, RotateMode mode) {
    return make(o, nullptr, TweenKind::LocalRotate, e, d, mode);
}
TweenHandle doFade(SpriteRenderer& s, float a, float d) {
    return make(s.object(), &s, TweenKind::Fade, {a, 0, 0}, d);
}
TweenHandle doFade(Image& img, float a, float d) {
    return make(img.object(), &img, TweenKind::ImageFade, {a, 0, 0}, d);
}
TweenHandle doFillAmount(Image& img, float f, float d) {
    return make(img.object(), &img, TweenKind::Fill, {f, 0, 0}, d);
}

} // namespace pt
