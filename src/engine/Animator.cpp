// Animator: a small state machine over keyframed clips read from assets/clips/NAME.json.
//   { "default": "idle",
//     "states": { "idle": { "length": 1, "loop": true,
//                           "tracks": [ { "path": "Face", "prop": "sprite", "keys": [[0, "kit_face_happy"]]
//                           },
//                                       { "path": "", "prop": "scale", "keys": [[0, [1,1,1]], [0.5,
//                                       [1.1,1.1,1]]] } ],
//                           "events": [ { "time": 0.5, "call": "Type.Operation" } ] } },
//     "transitions": [ { "from": "any", "to": "happy", "param": "isHappy", "value": true } ] }
// Properties: position, rotation (z degrees), scale, sprite, color, alpha, active.
#include "AssetCache.h"
#include "Checked.h"
#include "Components.h"
#include "DataFolder.h"
#include "Journal.h"
#include "Registry.h"
#include "World.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace pt {

// Missing keys fall back to a clip of 1 second that loops, with no tracks or events. A missing or
// mistyped required key throws a json exception, which loadController turns into a SceneError
// naming the file.
static AnimClip parseClip(const json& j, const std::string& file) {
    AnimClip c;
    c.length = j.value("length", 1.0f);
    c.loop = j.value("loop", true);
    for (auto& t : j.value("tracks", json::array())) {
        AnimTrack tr;
        tr.path = splitPath(t.value("path", ""));
        tr.prop = t.value("prop", "");
        // Checked while loading because apply passes over a name it doesn't know without a word.
        static const char* known[] = {"position", "rotation", "scale", "sprite", "color", "alpha", "active"};
        bool ok = false;
        for (auto* k : known)
            ok = ok || tr.prop == k;
        if (!ok) throw SceneError(file + ": unknown animated property '" + tr.prop + "'");
        // Keys stay in the order of the file; sample and trackChangesIn rely on their times
        // ascending.
        for (auto& k : t.at("keys")) {
            float time = k.at(0).get<float>();
            const json& v = k.at(1);
            // The form of the value picks the list: a string is a sprite key, everything else
            // becomes a vector of floats. So true is stored as {1}, 0.5 as {0.5}, and an array as
            // its components.
            if (v.is_string()) {
                std::string sprite = v.get<std::string>();
                if (std::string why = assetNameProblem(sprite); !why.empty())
                    throw SceneError(file + ": sprite \"" + printable(sprite) +
                                     "\" cannot name a file of sprites/: " + why);
                tr.spriteKeys.push_back({time, std::move(sprite)});
            } else if (v.is_boolean())
                tr.keys.push_back({time, {v.get<bool>() ? 1.f : 0.f}});
            else if (v.is_number())
                tr.keys.push_back({time, {v.get<float>()}});
            else
                tr.keys.push_back({time, v.get<std::vector<float>>()});
        }
        c.tracks.push_back(std::move(tr));
    }
    for (auto& e : j.value("events", json::array()))
        c.events.push_back({e.at("time").get<float>(), e.at("call")});
    return c;
}

// The controller of an animator, read the first time one uses it.
static const AnimController* loadController(const Animator& by) {
    // One cache for all animators, so those with the same controller file share one parsed copy.
    // The pointer handed out is borrowed and dies when clearAssetCaches runs.
    static AssetCache<std::unique_ptr<AnimController>> controllers;
    // Run only when an error is thrown; it names the animator that asked, leaving out the scene
    // when the object has none.
    auto where = [&by] {
        const Scene* sc = by.object().scene();
        return (sc ? "scene " + sc->name + ": " : std::string()) + by.object().path() +
               ": Animator.controller: ";
    };
    std::string file;
    try {
        file = namedAsset("clips", by.controller, ".json");
    } catch (const std::invalid_argument& e) {
        throw SceneError(where() + e.what());
    }
    return controllers
        .get(file,
             [&](const std::string& file) {
                 ReadResult r = readRegular(file, kMaxDataJsonBytes);
                 // A missing file is blamed on the object that names it, other read errors on the
                 // file itself. A throw caches nothing, so the next animator with the same name
                 // tries again and is named in its own message.
                 if (r.status == ReadStatus::Missing)
                     throw SceneError(where() + "no clip \"" + by.controller + "\"");
                 if (r.status != ReadStatus::Ok)
                     throw SceneError(file + ": cannot read the animator controller: " + r.why);
                 auto ctl = std::make_unique<AnimController>();
                 try {
                     json j = json::parse(r.text);
                     ctl->defaultState = j.value("default", "");
                     for (auto& [k, v] : j.at("states").items())
                         ctl->states[k] = parseClip(v, file);
                     // Order matters here: setBool takes the first transition that fits.
                     for (auto& t : j.value("transitions", json::array()))
                         ctl->transitions.push_back(
                             {t.value("from", "any"), t.at("to"), t.at("param"), t.value("value", true)});
                 } catch (const json::exception& e) {
                     throw SceneError(file + ": " + printable(e.what()));
                 }
                 return ctl;
             })
        .get();
}

void Animator::awake() {
    if (controller.empty()) return;
    ctl_ = loadController(*this);
    // A state already set, for instance by a play before the controller was loaded, is kept; its
    // clip is then first applied by update.
    if (state.empty() && !ctl_->defaultState.empty()) enter(ctl_->defaultState);
}

// Applies the clip at time 0 at once, so the new pose doesn't wait for the next update. With a
// name the controller lacks, the state is still taken, but update does nothing and the last pose
// stays.
void Animator::enter(const std::string& s) {
    state = s;
    stateTime = 0;
    if (!ctl_) return;
    auto it = ctl_->states.find(s);
    if (it != ctl_->states.end()) apply(it->second, 0);
}

// Starts the clip from the beginning even when s is already the current state.
void Animator::play(const std::string& s) {
    journal().write("anim.play", {{"object", object().path()}, {"state", s}});
    if (ctl_ && !ctl_->states.count(s))
        logWarning("animator " + object().path() + " has no state '" + s + "'");
    enter(s);
}

// Transitions are looked at only here, when a parameter is set; update never follows one. Setting
// isHappy to true in idle enters happy, and setting it again there does nothing, since the target
// is already the state.
void Animator::setBool(const std::string& p, bool v) {
    journal().write("anim.param", {{"object", object().path()}, {"name", p}, {"value", v}});
    // Stored before the controller is checked, so getBool answers without one.
    params[p] = v;
    if (!ctl_) return;
    for (auto& t : ctl_->transitions)
        if ((t.from == "any" || t.from == state) && t.param == p && t.value == v && t.to != state) {
            enter(t.to);
            break;
        }
}

bool Animator::getBool(const std::string& p) const {
    auto it = params.find(p);
    return it != params.end() && it->second;
}

// Holds the first value before the first key and the last value after the last one, and is linear
// in between. With scale [1,1,1] at 0 and [1.1,1.1,1] at 0.5, t = 0.25 gives u = 0.5 and
// [1.05,1.05,1].
static std::vector<float> sample(const AnimTrack& tr, float t) {
    auto& k = tr.keys;
    if (k.empty()) return {};
    if (t <= k.front().first) return k.front().second;
    if (t >= k.back().first) return k.back().second;
    for (size_t i = 1; i < k.size(); ++i) {
        if (t > k[i].first) continue;
        float u = (t - k[i - 1].first) / std::max(1e-6f, k[i].first - k[i - 1].first);
        std::vector<float> v = k[i - 1].second;
        // Components that the later key lacks keep the earlier key's value.
        for (size_t c = 0; c < v.size() && c < k[i].second.size(); ++c)
            v[c] = lerp(v[c], k[i].second[c], u);
        return v;
    }
    return k.back().second;
}

void Animator::apply(const AnimClip& clip, float t) {
    for (auto& tr : clip.tracks) {
        Object* o = object().descend(tr.path);
        if (!o) continue;
        if (tr.prop == "sprite") {
            const std::string* s = nullptr;
            // Sprites step: the last key reached wins, with 0.0001 of tolerance for rounding.
            // Before the first key's time, the first sprite is shown.
            for (auto& k : tr.spriteKeys)
                if (k.first <= t + 1e-4f || !s) s = &k.second;
            if (!s) continue;
            if (auto* sr = o->getComponent<SpriteRenderer>()) sr->sprite = *s;
            if (auto* im = o->getComponent<Image>()) im->sprite = *s;
            continue;
        }
        auto v = sample(tr, t);
        // Fills in components a key leaves out: a scale of [1.2] becomes (1.2, 1.2, 1), and a
        // position without z keeps the object's own.
        auto at = [&](size_t n, float d) { return n < v.size() ? v[n] : d; };
        if (v.empty()) continue;
        if (tr.prop == "position")
            o->localPosition = {at(0, 0), at(1, 0), at(2, o->localPosition.z)};
        else if (tr.prop == "rotation")
            o->localEuler.z = at(0, 0);
        else if (tr.prop == "scale")
            o->localScale = {at(0, 1), at(1, at(0, 1)), at(2, 1)};
        else if (tr.prop == "active")
            o->setActive(at(0, 1) > 0.5f);
        else if (tr.prop == "color" || tr.prop == "alpha") {
            Color c =
                tr.prop == "alpha" ? Color{1, 1, 1, at(0, 1)} : Color{at(0, 1), at(1, 1), at(2, 1), at(3, 1)};
            if (auto* sr = o->getComponent<SpriteRenderer>()) {
                // An alpha track must leave red, green and blue alone; the white in c is only
                // filler.
                if (tr.prop == "alpha")
                    sr->color.a = c.a;
                else
                    sr->color = c;
            }
            if (auto* im = o->getComponent<Image>()) {
                if (tr.prop == "alpha")
                    im->color.a = c.a;
                else
                    im->color = c;
            }
        }
    }
}

void Animator::update() {
    if (!ctl_) return;
    auto it = ctl_->states.find(state);
    if (it == ctl_->states.end()) return;
    const AnimClip& clip = it->second;
    float before = stateTime;
    stateTime += world().deltaTime * speed;
    // The floor matters for a length of 0: the event loop below steps by len and would never end,
    // and fmod would have no valid result.
    float len = std::max(1e-4f, clip.length);
    // Events fire once each time the play head passes them, loops included.
    // One tolerance on both sides, so an event on a frame boundary fires in exactly one frame.
    const float eps = 1e-5f;
    // stateTime is never wrapped, so base is the start of the loop the last frame was in. With
    // length 1 and an event at 0.5, a frame from 1.4 to 1.6 has base 1 and fires at 1.5; one from
    // 0.4 to 2.6 fires three times.
    for (auto& e : clip.events) {
        float base = clip.loop ? std::floor(before / len) * len : 0;
        for (float tEv = base + e.time; tEv <= stateTime + eps; tEv += len) {
            // The second half is for an event at time 0, which the first test would skip on the
            // first update after enter.
            if (tEv > before + eps || (before == 0 && tEv <= eps)) {
                std::string err;
                if (!callOperation(object(), e.call, nullptr, err))
                    logError("animation event on " + object().path() + ": " + err);
            }
            if (!clip.loop) break;
        }
    }
    // A clip that doesn't loop stays at its end and is applied again on each update, overwriting
    // what other code wrote to the same properties.
    float t = clip.loop ? std::fmod(stateTime, len) : std::min(stateTime, len);
    apply(clip, t);
}

// How long after clip time t (0 <= t <= length) a track next changes what it shows: 0 while it
// moves between two different keys, the time to the next key that differs for a stepped one,
// kNever when it holds for the rest of the clip.
static double trackChangesIn(const AnimTrack& tr, float t) {
    if (tr.prop == "sprite") {
        // The same tolerance as in apply, so a key already on show is not waited for.
        for (auto& k : tr.spriteKeys)
            if (k.first > t + 1e-4f) return double(k.first - t);
        return kNever;
    }
    auto& k = tr.keys;
    for (size_t i = 1; i < k.size(); ++i) {
        if (k[i].first <= t) continue;
        // Equal neighbours are a hold and are passed over. With values A at 0, A at 1 and B at 2,
        // t = 0.25 gives 0.75, and t = 1.2 gives 0.
        if (k[i].second != k[i - 1].second) return k[i - 1].first <= t ? 0 : double(k[i - 1].first - t);
    }
    return kNever;
}

// Works in clip time and divides by speed at the end: a change 0.5 ahead at speed 2 is due at now
// + 0.25.
double Animator::nextFrameAt(double now) const {
    if (!ctl_ || speed <= 0) return kNever;
    auto it = ctl_->states.find(state);
    if (it == ctl_->states.end()) return kNever;
    const AnimClip& clip = it->second;
    float len = std::max(1e-4f, clip.length);
    if (!clip.loop && stateTime >= len) return kNever; // played out
    float t = clip.loop ? std::fmod(stateTime, len) : stateTime;
    double in = clip.loop ? double(len - t) : kNever; // a loop starts again at its end
    for (auto& tr : clip.tracks)
        in = std::min(in, trackChangesIn(tr, t));
    // Events need a frame even when nothing visible changes, because update is what fires them.
    // Those earlier in a loop are covered by the wake-up at its end.
    for (auto& e : clip.events)
        if (e.time > t) in = std::min(in, double(e.time - t));
    if (in == kNever) return kNever;
    // Moving: the next frame of the animation's own rate; anything else: the moment it comes.
    return now + std::max(in / double(speed), in <= 0 ? 1 / kAnimationRate : 0.0);
}

void Animator::describe(TypeBuilder<Animator>& b) {
    b.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .field("state", &Animator::state);
}

} // namespace pt
