// The run loop.
#include "Runner.h"

#include <algorithm>
#include <cmath>
#include <csignal>

namespace pt {

static volatile std::sig_atomic_t g_stopSignal = 0;

// Nothing but a note: the loop does the work, between frames.
static void noteStop(int sig) {
    g_stopSignal = sig;
    std::signal(sig, SIG_DFL); // a second one is not waited for
}

void stopOnSignals() {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
        struct sigaction sa {};
        sa.sa_handler = noteStop;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(sig, &sa, nullptr);
    }
}

int stopSignal() noexcept {
    return int(g_stopSignal);
}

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
void Runner::stepWorld(long frames) {
    if (stopSignal()) {
        quit_ = true;
        return;
    }
    if (opt_.driver && !opt_.driver()) {
        quit_ = true;
        return;
    }
    if (!w_.backend->pollEvents(w_)) quit_ = true;
    if (frames > 1) w_.skipIdle(double(frames - 1) * dt());
    w_.step(dt());
    w_.backend->present(w_);
}

// Takes steps until one needs frames, the steps end, or time is up.
void Runner::startNext() {
    while (!timed_ && !stepsDone_) {
        std::optional<Step> s;
        if (!timeUp() && !quit_ && !stopSignal()) s = opt_.steps();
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

long Runner::framesUntilDue() const {
    // Scripts, bots and time limits count frames: they get every one.
    if (over_ || quit_ || stopSignal() || timed_ || !stepsDone_ || opt_.driver || tail_ != Tail::UntilQuit || opt_.headless)
        return 1;
    double due = w_.nextDue();
    if (due == kNever) return kNoFrameDue;
    double frames = std::ceil((due - w_.time) / dt() - 1e-6);
    if (frames <= 1) return 1;
    return frames >= 1e9 ? kNoFrameDue : long(frames);
}

bool Runner::frame(long frames) {
    while (!over_) {
        startNext();
        if (timed_) {
            if (timed_->input) timed_->input(done_);
            if (timeUp() || quit_ || stopSignal()) { // the rest of the step is cut off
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
            more = !timeUp() && !quit_ && !stopSignal();
            break;
        case Tail::UntilQuit:
            more = !quit_ && !stopSignal();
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
        stepWorld(tail_ == Tail::UntilQuit && !opt_.driver ? std::max(1L, frames) : 1);
        return true;
    }
    return false;
}

void Runner::run() {
    w_.backend->drive(*this);
}

void Backend::drive(Runner& r) {
    while (r.frame()) {
    }
}

} // namespace pt
