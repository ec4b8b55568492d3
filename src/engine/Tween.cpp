// Tweens: creation helpers and the runner. Each tween captures its start value when its delay
// is over and is evaluated from the time since it was made, so frame rate does not drift it.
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
    Vec3 to = tw.to;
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

Tween& TweenRunner::add(std::unique_ptr<Tween> t) {
    tweens_.push_back(std::move(t));
    return *tweens_.back();
}

void TweenRunner::update(double now) {
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        Tween& tw = *tweens_[i];
        if (tw.killed) continue;
        if (!tw.life->alive) {
            tw.killed = true;
            continue;
        }
        double t = now - tw.created - double(tw.delay);
        if (t < -1e-4) continue;
        bool done = false;
        World::guard(
            [&] {
                if (!tw.started) begin(tw);
                done = evaluate(tw, std::max(0.0, t));
            },
            "tween");
        if (!done) continue;
        tw.killed = true;
        if (tw.complete) {
            auto fn = std::move(tw.complete); // may add tweens: tweens_ can grow here
            World::guard(fn, "tween completion");
        }
    }
    std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return t->killed; });
}

int killTweens(Object& o) {
    int n = 0;
    for (auto& t : World::current().tweens.all())
        if (!t->killed && t->target == &o && t->life->alive) {
            t->killed = true;
            ++n;
        }
    return n;
}

static Tween& make(Object& o, Component* comp, const std::shared_ptr<Life>& life, TweenKind k, Vec3 to,
                   float dur) {
    auto t = std::make_unique<Tween>();
    t->kind = k;
    t->target = &o;
    t->comp = comp;
    t->life = life;
    t->to = to;
    t->duration = dur;
    t->created = World::current().time;
    return World::current().tweens.add(std::move(t));
}

Tween& doMove(Object& o, Vec3 e, float d) {
    return make(o, nullptr, o.life(), TweenKind::Move, e, d);
}
Tween& doLocalMove(Object& o, Vec3 e, float d) {
    return make(o, nullptr, o.life(), TweenKind::LocalMove, e, d);
}
Tween& doLocalMoveX(Object& o, float e, float d) {
    return make(o, nullptr, o.life(), TweenKind::LocalMoveX, {e, 0, 0}, d);
}
Tween& doLocalMoveY(Object& o, float e, float d) {
    return make(o, nullptr, o.life(), TweenKind::LocalMoveY, {0, e, 0}, d);
}
Tween& doLocalMoveZ(Object& o, float e, float d) {
    return make(o, nullptr, o.life(), TweenKind::LocalMoveZ, {0, 0, e}, d);
}
Tween& doScale(Object& o, Vec3 e, float d) {
    return make(o, nullptr, o.life(), TweenKind::Scale, e, d);
}
Tween& doLocalRotate(Object& o, Vec3 e, float d, RotateMode mode) {
    Tween& t = make(o, nullptr, o.life(), TweenKind::LocalRotate, e, d);
    t.rotateMode = mode;
    return t;
}
Tween& doFade(SpriteRenderer& s, float a, float d) {
    return make(s.object(), &s, s.life(), TweenKind::Fade, {a, 0, 0}, d);
}
Tween& doFillAmount(Image& img, float f, float d) {
    return make(img.object(), &img, img.life(), TweenKind::Fill, {f, 0, 0}, d);
}

} // namespace pt
