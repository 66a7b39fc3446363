#pragma once

#include <atomic>
#include <memory>

namespace tanvo {

// A per-call cancellation flag shared between the caller and the work it started. Copies share
// one flag. Cancelling is sticky and safe from any thread; long work checks `isCancelled` between
// steps (a token, a chunk, a buffer) and stops.
class CancellationToken {
public:
    CancellationToken() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { m_flag->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_flag->load(std::memory_order_relaxed); }
    // The flag itself, for lower layers that poll a plain atomic; valid while a copy lives.
    const std::atomic<bool>* flag() const { return m_flag.get(); }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

}  // namespace tanvo
