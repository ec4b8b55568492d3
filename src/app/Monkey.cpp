// Monkey: the gestures, the hand-overs to the bot and the invariants.
#include "Monkey.h"

#include "engine/Components.h"
#include "engine/Journal.h"
#include "engine/Physics2D.h"
#include "game/core/GameManager.h"
#include "platform/DragTranslate.h"

#include <cstdio>
#include <ostream>
#include <unordered_set>

namespace pt {

using nlohmann::json;

// Plays the game with random gestures from a simulated finger and stops when a rule breaks.
// drive() runs before a frame, so check() first judges what the frame before left behind, and only
// then does the bot or the finger act. Gestures draw on two limits, the total for the run and a
// budget drawn anew for a scene; when either is spent, an Autoplay helper takes the level over.
// The journal observer gathers coin writes and error lines in seen_, which check() works through
// and empties. What breaks first stays in broken_, which ends the run and becomes the verdict in
// report().
Monkey::Monkey(World& w, long events, uint64_t seed) : w_(w), finger_(w), events_(events), seed_(seed) {
    rng_.seed(seed ^ 0x6d6f6e6b6579ULL); // its own stream: the game's random choices stay the game's
    startCoin_ = lastCoin_ = w.prefs.getInt("coin");
    journal().observer = [this](const json& e) {
        const auto& ev = e["event"];
        if ((ev == "pref.set" && e.value("key", "") == "coin") ||
            (ev == "log" && e.value("level", "") == "error"))
            seen_.push_back(e);
    };
}

Monkey::~Monkey() {
    // The observer holds a pointer to this object, so it has to go before the members it writes to
    // do.
    journal().observer = nullptr;
}

void Monkey::breaks(const std::string& what) {
    // Only the first break is kept, since later ones are often just its consequences; a text in
    // broken_ also serves as the flag that something broke.
    if (!broken_.empty()) return;
    char at[96];
    std::snprintf(at, sizeof at, " (t %.3f s, frame %ld, scene %s)", w_.time, w_.frame,
                  w_.activeSceneName().c_str());
    broken_ = what + at;
}

bool Monkey::drive() {
    if (finished_) return false;
    check();
    if (!broken_.empty()) {
        finished_ = true;
        return false;
    }
    if (w_.activeSceneName() != scene_) {
        scene_ = w_.activeSceneName();
        ++visits_[scene_];
        // The integer range must leave out its upper end, as the indexing in somewhere() relies
        // on, so this gives 20 to 399 gestures.
        budget_ = rng_.range(20, 400);
    }
    if (helper_) {
        if (helper_->drive()) return true;
        // A helper that stopped without success means the gestures left the level in a state the
        // bot can't finish, which counts as a break like any other.
        if (!helper_->succeeded()) {
            breaks(std::string(finalHelp_ ? "after the monkey stopped"
                                          : "after " + std::to_string(done_) + " monkey events") +
                   ", the bot could not finish the level: " + helper_->failure());
            finished_ = true;
            return false;
        }
        helper_.reset();
        if (finalHelp_) {
            finished_ = true;
            return false;
        }
        // A fresh budget, or a spent one would call the bot again at once if the scene is still
        // the same.
        budget_ = rng_.range(20, 400);
    }
    if (!finger_.busy()) {
        if (done_ >= events_ || budget_ <= 0) {
            startHelper(done_ >= events_);
            // If the helper has nothing to do even on its first call, drive() runs again and its
            // helper branch deals with the outcome.
            return helper_->drive() || drive();
        }
        nextGesture();
    }
    finger_.feed();
    return true;
}

void Monkey::startHelper(bool last) {
    finalHelp_ = last;
    ++helps_;
    helper_ = std::make_unique<Autoplay>(w_, Autoplay::Goal::OneLevel);
}

// A point that takes a press more often than not: a button, or a world object with a collider.
Vec2 Monkey::somewhere() {
    if (rng_.range(0.f, 1.f) < 0.6f) {
        std::vector<Vec2> targets;
        w_.forEachObject([&](Object& o) {
            if (!o.activeInHierarchy()) return;
            // A button that is disabled or not interactable can still be picked below, through an
            // enabled collider on the same object.
            if (auto* b = o.getComponent<Button>(); b && b->enabled() && b->interactable)
                targets.push_back(screenPointOf(o));
            else if (auto* c = o.getComponent<Collider2D>(); c && c->enabled())
                targets.push_back(screenPointOf(o));
        });
        if (!targets.empty()) {
            Vec2 p = targets[size_t(rng_.range(0, int(targets.size())))];
            // Up to 30 pixels of scatter makes some presses land on an edge or just beside it. The
            // clamp keeps them on the screen: x = 10 with a shift of -25 becomes 0, not -15.
            return {std::clamp(p.x + rng_.range(-30.f, 30.f), 0.f, kScreenW),
                    std::clamp(p.y + rng_.range(-30.f, 30.f), 0.f, kScreenH)};
        }
    }
    return {rng_.range(0.f, kScreenW), rng_.range(0.f, kScreenH)};
}

void Monkey::nextGesture() {
    float kind = rng_.range(0.f, 1.f);
    Vec2 p = somewhere();
    // The thresholds share out one draw: 62% taps, 10% long presses and the remaining 28% drags.
    if (kind < 0.62f) {
        finger_.tap(p, rng_.range(1, 4));
    } else if (kind < 0.72f) {
        finger_.press(p);
        finger_.idle(rng_.range(20, 90)); // a long press
        finger_.release();
    } else {
        finger_.press(p);
        // Half of the drags end at a likely target, which is how an item gets dropped on
        // something; the others end within 300 pixels of the start on each axis.
        Vec2 q = rng_.range(0.f, 1.f) < 0.5f ? somewhere()
                                             : Vec2{std::clamp(p.x + rng_.range(-300.f, 300.f), 0.f, kScreenW),
                                                    std::clamp(p.y + rng_.range(-300.f, 300.f), 0.f, kScreenH)};
        finger_.moveTo(q, rng_.range(3, 40));
        if (rng_.range(0.f, 1.f) < 0.3f) finger_.idle(rng_.range(1, 20));
        finger_.release();
    }
    finger_.idle(rng_.range(0, 10));
    ++done_;
    // Both counters move once per gesture, however many frames the finger needs to play it.
    --budget_;
}

void Monkey::check() {
    // Coins: every change is a reward or a purchase, and the books must balance.
    for (auto& e : seen_) {
        if (e["event"] == "log") {
            std::string text = e.value("text", "");
            // A level that is not in the build yet falls back to Level0 by design.
            if (text.find("is not in the build") == std::string::npos)
                breaks("the log has an error: " + text);
            continue;
        }
        int v = e.value("value", 0), d = v - lastCoin_;
        // A step of +50 passes but isn't counted here; completions are counted by the camera
        // below, so the two sources check each other. A step of 0 is a write of the same value.
        if (d == -50)
            ++purchases_;
        else if (d != 50 && d != 0)
            breaks("the coin balance went from " + std::to_string(lastCoin_) + " to " + std::to_string(v) +
                   " in one step");
        if (v < 0) breaks("the coin balance is negative: " + std::to_string(v));
        lastCoin_ = v;
    }
    seen_.clear();
    // A completion is the level-complete routine switching the finish camera on.
    GameManager* gm = GameManager::instance.get();
    bool camera = gm && gm->LevelFinishCamera && gm->LevelFinishCamera->enabled();
    // Only the change from off to on counts, or every frame with the camera on would add a
    // completion. Without a game manager the camera reads as off, which readies the count for the
    // next level.
    if (camera && !cameraWasOn_) ++completions_;
    cameraWasOn_ = camera;
    int coin = w_.prefs.getInt("coin");
    // From 100 coins, two completions and one purchase give 100 + 50 * (2 - 1) = 150.
    long expected = startCoin_ + 50 * (completions_ - purchases_);
    if (coin != expected)
        breaks("the coin balance is " + std::to_string(coin) + ", expected " + std::to_string(expected) +
               " (" + std::to_string(completions_) + " completions, " + std::to_string(purchases_) +
               " purchases)");

    // A tween dies with what it animates: its target is loaded, its sprite or image still on it.
    if (auto tweens = w_.tweens.all(); !tweens.empty()) {
        std::unordered_set<const Object*> loaded;
        w_.forEachObject([&](Object& o) { loaded.insert(&o); });
        for (const Tween* t : tweens) {
            // The target is only looked up by address here; its components are read after it
            // proves to be loaded, so a destroyed object is never followed.
            bool ok = loaded.count(t->target) != 0;
            if (ok && t->comp) {
                ok = false;
                for (auto& c : t->target->components())
                    ok = ok || c.get() == t->comp;
            }
            if (!ok) {
                breaks(std::string("a ") + tweenKindName(t->kind) + " tween of a destroyed " +
                       (t->comp ? "component" : "object") + " is still running");
                break;
            }
        }
    }

    // Noticed, not an invariant: a thing the levels leave picked up when the finger lifts goes on
    // following every later drag, wherever it starts. The levels let go in the release frame.
    if (w_.pointer().wentUp && !w_.pointer().held) {
        static const TypeInfo& drag = typeOf(typeid(DragTranslate));
        w_.forEachObject([&](Object& o) {
            for (auto& c : o.components())
                if (&c->type() == &drag && c->enabled() && o.activeInHierarchy()) {
                    // Counted per component and release. It goes into the report but doesn't
                    // affect passed().
                    ++glued_;
                    if (firstGlued_.empty()) {
                        char at[64];
                        std::snprintf(at, sizeof at, " at t %.3f s, frame %ld", w_.time, w_.frame);
                        firstGlued_ = o.path() + at;
                    }
                }
        });
    }

    size_t objects = w_.objectCount(), sequences = w_.liveSequences(), tweens = w_.tweens.live();
    // The peaks are updated before the limits are tested, so the report includes the count that
    // broke one.
    maxObjects_ = std::max(maxObjects_, objects);
    maxSequences_ = std::max(maxSequences_, sequences);
    maxTweens_ = std::max(maxTweens_, tweens);
    // The limit itself already breaks: 1999 objects pass, 2000 don't.
    if (objects >= kMaxObjects) breaks(std::to_string(objects) + " objects are loaded");
    if (sequences >= kMaxSequences) breaks(std::to_string(sequences) + " timed sequences are running");
    if (tweens >= kMaxTweens) breaks(std::to_string(tweens) + " tweens are running");
}

void Monkey::report(std::ostream& out, double wallSeconds) const {
    char line[256];
    std::snprintf(line, sizeof line, "monkey: seed %llu, %ld events, %.1f s simulated, %.1f s wall\n",
                  static_cast<unsigned long long>(seed_), done_, w_.time, wallSeconds);
    out << line;
    std::snprintf(
        line, sizeof line,
        "monkey: %ld levels completed, %ld hints bought, %ld bot hand-overs; at most %zu objects, %zu "
        "sequences, %zu tweens\n",
        completions_, purchases_, helps_, maxObjects_, maxSequences_, maxTweens_);
    out << line;
    out << "monkey: scenes visited:";
    for (auto& [name, n] : visits_)
        out << " " << name << " " << n;
    out << "\n";
    if (glued_)
        out << "monkey: noticed " << glued_
            << " times that a dragged thing went on following the pointer after "
            << "the finger lifted (first: " << firstGlued_ << ")\n";
    // No break is not enough for a pass: a run cut off before drive() set finished_ gets its own
    // verdict.
    if (broken_.empty() && finished_)
        out << "all invariants held\n";
    else if (broken_.empty())
        out << "broken: the run ended before the monkey finished\n";
    else
        out << "broken: " << broken_ << "\n";
}

} // namespace pt
