#pragma once

// The step profile of the calling thread's forward passes: while a `StepProfile` lives on a
// thread, the time that thread spends goes to the kind of step it is in (`ScopedStep` marks
// one), so that the products, attention and the work between them can be told apart. Without a
// profile a `ScopedStep` costs one thread-local read.
//
// Only the thread that runs the forward pass is timed: the pool's workers take part in the
// products and attention jobs that thread waits for, so their time is the caller's.

#include "ai/runtime/StepTimes.h"

#include <chrono>

namespace tanvo::runtime {

class StepProfile {
public:
    // Becomes the calling thread's profile, charging its time to `other` until a step begins.
    explicit StepProfile(DecodeStepTimes& times);
    // Charges the time since the last change and stops.
    ~StepProfile();
    StepProfile(const StepProfile&) = delete;
    StepProfile& operator=(const StepProfile&) = delete;

    // The calling thread's profile, or null.
    static StepProfile* current() { return current_; }

    // Charges the time since the last change to the step running so far, and starts `step`
    // (an entry of it, unless it is the step running so far); returns the step that ran so far.
    DecodeStep enter(DecodeStep step);
    // Returns to `step` (one that `enter` returned) without counting a new entry.
    void leaveTo(DecodeStep step);
    void addProductBytes(double bytes) { times_.productBytes += bytes; }
    void countToken() { ++times_.tokens; }

private:
    using Clock = std::chrono::steady_clock;
    void charge();

    DecodeStepTimes& times_;
    StepProfile* previous_;
    DecodeStep step_ = DecodeStep::other;
    DecodeStep waitingFor_ = DecodeStep::other;  // the step whose job `waiting` ends
    Clock::time_point since_;
    static thread_local StepProfile* current_;
};

// The calling thread's time goes to `step` while this lives (when a profile runs).
class ScopedStep {
public:
    explicit ScopedStep(DecodeStep step) : profile_(StepProfile::current()) {
        if (profile_) previous_ = profile_->enter(step);
    }
    ~ScopedStep() {
        if (profile_) profile_->leaveTo(previous_);
    }
    ScopedStep(const ScopedStep&) = delete;
    ScopedStep& operator=(const ScopedStep&) = delete;

private:
    StepProfile* profile_;
    DecodeStep previous_ = DecodeStep::other;
};

}  // namespace tanvo::runtime
