// Tweens: one value of one target animated towards an end value. Each tween knows its target,
// captures its start value when its delay is over, and is updated once a frame from the time
// elapsed since it was made.
//
// The runner keeps its tweens by value in one array, in the order they were made (the order
// they are applied in: of two tweens on one value, the newer wins). The factories hand back a
// TweenHandle, a slot and a generation: once the tween has finished, been killed or died with
// its target, the slot's generation moves on and the handle does nothing.
//
// A tween dies with its target. The target keeps a count of its live tweens (those on its
// components included); an object or component destroyed while its count is not zero tells its
// world's runner, which kills those tweens before it next touches any tween. Nothing is checked
// per tween per frame, and an object without tweens costs nothing when it dies.
// Depends on Object.h.
#pragma once

#include "Object.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace pt {

class SpriteRenderer;
class Image;
class TweenRunner;

enum class Ease : uint8_t { Linear, OutQuad, InQuad, InOutQuad, OutBack, InOutSine, OutCubic };
enum class LoopType : uint8_t { Restart, Yoyo, Incremental };
// Fast: the shortest turn; FastBeyond360: the full way, even past 360 degrees.
enum class RotateMode : uint8_t { Fast, FastBeyond360 };
enum class TweenKind : uint8_t {
    Move,
    LocalMove,
    LocalMoveX,
    LocalMoveY,
    LocalMoveZ,
    Scale,
    LocalRotate,
    Fade,
    Fill,
    ImageFade // a fade of a UI image (journalled as "fade" too)
};

const char* tweenKindName(TweenKind k);
float applyEase(Ease e, float t);

// One tween's state, as the runner stores it (plain data: it moves when the array closes up).
struct Tween {
    Object* target = nullptr;
    Component* comp = nullptr; // the sprite or image of a fade or fill
    double created = 0;
    Vec3 from;
    Vec3 change; // until the tween starts: its end value
    float duration = 0, delay = 0;
    int loops = 1;         // total number of plays (-1: forever)
    uint32_t slot = 0;     // the handle slot that names this tween
    uint32_t complete = 0; // 1 + the index of its completion callback in the runner; 0: none
    TweenKind kind{};
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    RotateMode rotateMode = RotateMode::Fast;
    bool started = false, killed = false;
};
static_assert(sizeof(Tween) <= 80, "keep the tween small: the runner walks them all every frame");

// Names one tween of a runner; the setters chain. A handle whose tween has ended does nothing.
// A handle must not outlive its world.
class TweenHandle {
  public:
    TweenHandle() = default;
    TweenHandle setEase(Ease e) const;
    TweenHandle setDelay(float s) const;
    // count: total number of plays (-1: forever).
    TweenHandle setLoops(int count, LoopType type = LoopType::Restart) const;
    TweenHandle onComplete(std::function<void()> fn) const;
    void kill() const;
    // True while the tween runs (or waits out its delay).
    bool alive() const { return get() != nullptr; }

  private:
    friend class TweenRunner;
    TweenHandle(TweenRunner* r, uint32_t slot, uint32_t gen) : runner_(r), slot_(slot), gen_(gen) {}
    Tween* get() const;
    TweenRunner* runner_ = nullptr;
    uint32_t slot_ = 0, gen_ = 0;
};

// Creation: the tween starts counting from the current frame's time of the target's world.
TweenHandle doMove(Object& o, Vec3 worldEnd, float duration);
TweenHandle doLocalMove(Object& o, Vec3 end, float duration);
TweenHandle doLocalMoveX(Object& o, float end, float duration);
TweenHandle doLocalMoveY(Object& o, float end, float duration);
TweenHandle doLocalMoveZ(Object& o, float end, float duration);
TweenHandle doScale(Object& o, Vec3 end, float duration);
TweenHandle doLocalRotate(Object& o, Vec3 end, float duration, RotateMode mode = RotateMode::Fast);
TweenHandle doFade(SpriteRenderer& s, float alpha, float duration);
TweenHandle doFade(Image& img, float alpha, float duration);
TweenHandle doFillAmount(Image& img, float fill, float duration);
// Kills every tween whose target is this object; returns how many.
int killTweens(Object& o);

class TweenRunner {
  public:
    TweenRunner() = default;
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;

    // Takes a new tween (its target, kind, end value, duration, time made and rotate mode set).
    TweenHandle add(const Tween& fresh);
    void update(double now);
    // Tweens not ended yet; one whose target was destroyed since the last update still counts.
    size_t live() const { return live_; }
    // When a tween next moves something: now while one runs, the end of the earliest delay
    // while all wait, kNever without any.
    double nextDue(double now) const;
    void clear();
    // The running tweens, in the order they are applied.
    std::vector<const Tween*> all();
    int killAllOf(const Object& o);
    // Called by an object or component with live tweens as it is destroyed.
    void targetGone(const void* target) { gone_.push_back(target); }

  private:
    friend class TweenHandle;
    struct Slot {
        uint32_t index = 0; // into tweens_
        uint32_t gen = 0;
    };
    Tween* find(uint32_t slot, uint32_t gen);
    void settleDeaths();
    // Ends a tween: its handle goes stale, its callback is dropped, its target's count drops.
    void retire(Tween& tw, bool targetAlive);
    void step(size_t i, double now);

    std::vector<Tween> tweens_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<std::function<void()>> callbacks_;
    std::vector<uint32_t> freeCallbacks_;
    std::vector<const void*> gone_; // destroyed targets whose tweens are not killed yet
    size_t live_ = 0;
};

} // namespace pt
