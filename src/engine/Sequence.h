// Timed sequences: C++20 coroutines owned by a component.
//   Sequence MatchLogic(Object* a, Object* b) { ...; co_await wait(1.2f); ... }
//   startSequence(*this, MatchLogic(a, b));
// The body runs at once up to its first wait; `co_await wait(s)` resumes on the first frame at
// which s simulated seconds have passed since the wait began. A sequence ends with its owner.
// Depends on Object.h; the World holds the running ones.
#pragma once

#include "Object.h"

#include <coroutine>
#include <exception>
#include <utility>

namespace pt {

class Sequence {
  public:
    struct promise_type {
        double resumeAt = 0;
        long waitFrame = -1;
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Sequence() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

  private:
    Handle h_;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

inline WaitSeconds wait(float seconds) {
    return {seconds};
}

// Starts a sequence on the given owner: it runs now up to its first wait.
void startSequence(Component& owner, Sequence seq);

} // namespace pt
