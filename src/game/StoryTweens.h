// StoryTweens: the game's stories move at an even pace, so their tweens are linear. These start
// an engine tween with linear easing already set; the rest of the chain (delay, loops, callback)
// reads as before. A tween that wants the engine's default curve calls the engine's do* itself.
#pragma once

#include "engine/Tween.h"

namespace pt::story {

inline TweenHandle scale(Object& o, Vec3 end, float seconds) {
    return doScale(o, end, seconds).setEase(Ease::Linear);
}
inline TweenHandle move(Object& o, Vec3 worldEnd, float seconds) {
    return doMove(o, worldEnd, seconds).setEase(Ease::Linear);
}
inline TweenHandle localMove(Object& o, Vec3 end, float seconds) {
    return doLocalMove(o, end, seconds).setEase(Ease::Linear);
}
inline TweenHandle localMoveX(Object& o, float end, float seconds) {
    return doLocalMoveX(o, end, seconds).setEase(Ease::Linear);
}
inline TweenHandle localRotate(Object& o, Vec3 end, float seconds, RotateMode mode = RotateMode::Fast) {
    return doLocalRotate(o, end, seconds, mode).setEase(Ease::Linear);
}
inline TweenHandle fade(SpriteRenderer& s, float alpha, float seconds) {
    return doFade(s, alpha, seconds).setEase(Ease::Linear);
}
inline TweenHandle fillAmount(Image& img, float fill, float seconds) {
    return doFillAmount(img, fill, seconds).setEase(Ease::Linear);
}

} // namespace pt::story
