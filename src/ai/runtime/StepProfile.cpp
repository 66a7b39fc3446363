/*
 * Splits a thread's time among step kinds by charging the span since the last change to the
 * running step at each switch. Profiles on one thread nest through a saved pointer, so they must
 * end in reverse order of their start.
 */
#include "ai/runtime/StepProfile.h"

namespace tanvo::runtime {

const char* decodeStepName(DecodeStep step) {
    switch (step) {
    case DecodeStep::products: return "products";
    case DecodeStep::attention: return "attention";
    case DecodeStep::recurrence: return "recurrence";
    case DecodeStep::perLayerInputs: return "per-layer inputs";
    case DecodeStep::norms: return "norms and sums";
    case DecodeStep::sampling: return "sampling";
    case DecodeStep::other: return "other";
    case DecodeStep::waiting: return "waiting for the other threads";
    }
    return "other";
}

thread_local StepProfile* StepProfile::current_ = nullptr;

StepProfile::StepProfile(DecodeStepTimes& times) : times_(times), previous_(current_), since_(Clock::now()) {
    current_ = this;
}

StepProfile::~StepProfile() {
    charge();
    current_ = previous_;
}

void StepProfile::charge() {
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - since_).count();
    times_.seconds[int(step_)] += seconds;
    // Waiting time is counted twice on purpose, in its own total and under the step it
    // interrupted: attention, then waiting, adds to seconds[waiting] and waitingIn[attention].
    if (step_ == DecodeStep::waiting) times_.waitingIn[int(waitingFor_)] += seconds;
    since_ = now;
}

DecodeStep StepProfile::enter(DecodeStep step) {
    charge();
    // The charge above must come first, while step_ still names the step that used the time.
    const DecodeStep before = step_;
    if (step != before) ++times_.entries[int(step)];
    if (step == DecodeStep::waiting) waitingFor_ = before;
    step_ = step;
    return before;
}

void StepProfile::leaveTo(DecodeStep step) {
    charge();
    step_ = step;
}

}  // namespace tanvo::runtime
