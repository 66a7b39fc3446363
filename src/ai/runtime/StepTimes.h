#pragma once

// Where the time of a generation's decode steps went, by kind of step (filled when
// `GenerationParams::profileSteps` asks for it): the weight products, and the work between
// them that the products' streaming of weights does not cover.

#include <cstddef>
#include <cstdint>

namespace tanvo::runtime {

enum class DecodeStep {
    products,        // matrix products with the weights, the output head among them
    attention,       // attention over the cache with its head norms and rotations
    recurrence,      // the recurrent layers' convolution, state update and gated norm
    perLayerInputs,  // per-layer inputs and their gates, apart from their products
    norms,           // the layers' norms, residual sums and embeddings
    sampling,        // choosing the next token
    other,           // the generation loop itself (text decoding, stop texts, callbacks)
    // The decoding thread at the end of a job of the thread pool, from its last chunk until
    // every thread's chunks are done (or run again): the threads' meeting points, out of the
    // step the job belongs to.
    waiting,
};
constexpr int decodeStepKinds = 8;

// A short lower-case name of the step ("products", "per-layer inputs").
const char* decodeStepName(DecodeStep step);

struct DecodeStepTimes {
    double seconds[decodeStepKinds] = {};
    // Of `waiting`: the time at the end of the jobs of each kind of step.
    double waitingIn[decodeStepKinds] = {};
    // How often a step of each kind began.
    std::uint64_t entries[decodeStepKinds] = {};
    // Bytes of weights the products read.
    double productBytes = 0;
    // Decode steps (tokens) timed.
    int tokens = 0;
    // The thread pool meanwhile: jobs it ran, chunks it ran twice because a thread was late with
    // them, times a worker slept between jobs, and jobs that had to wake sleeping workers.
    std::uint64_t jobs = 0, replicatedChunks = 0, workerSleeps = 0, wakeCalls = 0;

    double of(DecodeStep step) const { return seconds[int(step)]; }
    double total() const {
        double sum = 0;
        for (double s : seconds) sum += s;
        return sum;
    }
};

}  // namespace tanvo::runtime
