// The run loop.
#include "Runner.h"

namespace pt {

Runner::Runner(World& w, RunOptions opt) : w_(w), opt_(std::move(opt)) {
    stepsDone_ = !opt_.steps;
    if (opt_.seconds)
        tail_ = Tail::UntilTime;
    else if (opt_.driver)
        tail_ = Tail::UntilQuit;
    else if (!opt_.steps)
        tail_ = opt_.headless ? Tail::Once : Tail::UntilQuit; // headless: a frame for the screenshot
}

// The frame itself: the bot's turn, window events, the world's step, the picture.
void Runner::stepWorld() {
    if (opt_.driver && !opt_.driver()) {
        quit_ = true;
        return;
    }
    if (!w_.backend->pollEvents(w_)) quit_ = true;
    w_.step(dt());
    w_.backend->present(w_);
}

// Takes steps until one needs frames, the steps end, or time is up.
void Runner::startNext() {
    while (!timed_ && !stepsDone_) {
        std::optional<Step> s;
        if (!timeUp() && !quit_) s = opt_.steps();
        if (!s) {
            stepsDone_ = true;
            break;
        }
        if (s->frames > 0) {
            timed_ = std::move(s);
            done_ = 0;
        }
    }
}

bool Runner::frame() {
    while (!over_) {
        startNext();
        if (timed_) {
            if (timed_->input) timed_->input(done_);
            if (timeUp() || quit_) { // the rest of the step is cut off
                timed_.reset();
                continue;
            }
            stepWorld();
            if (++done_ >= timed_->frames) timed_.reset();
            return true;
        }
        bool more = false;
        switch (tail_) {
        case Tail::UntilTime:
            more = !timeUp() && !quit_;
            break;
        case Tail::UntilQuit:
            more = !quit_;
            break;
        case Tail::Once:
            more = true;
            tail_ = Tail::None;
            break;
        case Tail::None:
            break;
        }
        if (!more) {
            over_ = true;
            break;
        }
        stepWorld();
        return true;
    }
    return false;
}

void Runner::run() {
    w_.backend->drive(dt(), [this] { return frame(); });
}

} // namespace pt
