// Tweens: one value of one target animated towards an end value. Small objects in the style of
// "actions": each knows its target, captures its start value when its delay is over, and is
// updated once a frame from the time elapsed since it was made. A tween dies with its target.
// Depends on Object.h.
#pragma once

#include "Object.h"

#include <functional>

namespace pt {

class SpriteRenderer;
class Image;

enum class Ease { Linear, OutQuad, InQuad, InOutQuad, OutBack, InOutSine, OutCubic };
enum class LoopType { Restart, Yoyo, Incremental };
// Fast: the shortest turn; FastBeyond360: the full way, even past 360 degrees.
enum class RotateMode { Fast, FastBeyond360 };
enum class TweenKind { Move, LocalMove, LocalMoveX, LocalMoveY, LocalMoveZ, Scale, LocalRotate, Fade, Fill };

const char* tweenKindName(TweenKind k);
float applyEase(Ease e, float t);

class Tween {
  public:
    Tween& setEase(Ease e) {
        ease = e;
        return *this;
    }
    Tween& setDelay(float s) {
        delay = s;
        return *this;
    }
    // count: total number of plays (-1: forever).
    Tween& setLoops(int count, LoopType type = LoopType::Restart) {
        loops = count;
        loopType = type;
        return *this;
    }
    Tween& onComplete(std::function<void()> fn) {
        complete = std::move(fn);
        return *this;
    }
    void kill() { killed = true; }

    // State, read by the tween runner.
    TweenKind kind{};
    Object* target = nullptr;
    Component* comp = nullptr;
    std::shared_ptr<Life> life;
    Vec3 from, to, change;
    float duration = 0, delay = 0;
    Ease ease = Ease::OutQuad;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    RotateMode rotateMode = RotateMode::Fast;
    double created = 0;
    bool started = false, killed = false;
    std::function<void()> complete;
};

// Creation: the tween starts counting from the current frame's time.
Tween& doMove(Object& o, Vec3 worldEnd, float duration);
Tween& doLocalMove(Object& o, Vec3 end, float duration);
Tween& doLocalMoveX(Object& o, float end, float duration);
Tween& doLocalMoveY(Object& o, float end, float duration);
Tween& doLocalMoveZ(Object& o, float end, float duration);
Tween& doScale(Object& o, Vec3 end, float duration);
Tween& doLocalRotate(Object& o, Vec3 end, float duration, RotateMode mode = RotateMode::Fast);
Tween& doFade(SpriteRenderer& s, float alpha, float duration);
Tween& doFillAmount(Image& img, float fill, float duration);
// Kills every tween whose target is this object; returns how many.
int killTweens(Object& o);

class TweenRunner {
  public:
    Tween& add(std::unique_ptr<Tween> t);
    void update(double now);
    size_t live() const { return tweens_.size(); }
    void clear() { tweens_.clear(); }
    const std::vector<std::unique_ptr<Tween>>& all() const { return tweens_; }

  private:
    std::vector<std::unique_ptr<Tween>> tweens_;
};

} // namespace pt
