#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

namespace tanvo {

// A single-producer single-consumer ring of float samples. The producer (a sound server
// callback) never blocks or allocates: when the consumer falls behind, the newest samples that
// do not fit are dropped and counted. Capacity is fixed at construction.
class AudioRingBuffer {
public:
    explicit AudioRingBuffer(std::size_t capacitySamples) : m_samples(capacitySamples + 1) {}

    // Producer side. Returns how many samples were stored.
    std::size_t write(const float* samples, std::size_t count)
    {
        const std::size_t size = m_samples.size();
        std::size_t head = m_head.load(std::memory_order_relaxed);
        std::size_t tail = m_tail.load(std::memory_order_acquire);
        std::size_t free = (tail + size - head - 1) % size;
        std::size_t now = count < free ? count : free;
        std::size_t first = now < size - head ? now : size - head;
        std::memcpy(m_samples.data() + head, samples, first * sizeof(float));
        std::memcpy(m_samples.data(), samples + first, (now - first) * sizeof(float));
        m_head.store((head + now) % size, std::memory_order_release);
        if (now < count)
            m_dropped.fetch_add(count - now, std::memory_order_relaxed);
        return now;
    }

    // Consumer side.
    std::size_t available() const
    {
        const std::size_t size = m_samples.size();
        return (m_head.load(std::memory_order_acquire) + size - m_tail.load(std::memory_order_relaxed)) % size;
    }

    std::size_t read(float* out, std::size_t count)
    {
        const std::size_t size = m_samples.size();
        std::size_t tail = m_tail.load(std::memory_order_relaxed);
        std::size_t have = available();
        std::size_t now = count < have ? count : have;
        std::size_t first = now < size - tail ? now : size - tail;
        std::memcpy(out, m_samples.data() + tail, first * sizeof(float));
        std::memcpy(out + first, m_samples.data(), (now - first) * sizeof(float));
        m_tail.store((tail + now) % size, std::memory_order_release);
        return now;
    }

    std::size_t droppedSamples() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    std::vector<float> m_samples;
    std::atomic<std::size_t> m_head{0};
    std::atomic<std::size_t> m_tail{0};
    std::atomic<std::size_t> m_dropped{0};
};

}  // namespace tanvo
