#pragma once
#include <functional>
#include <mutex>
#include <vector>

namespace lx {

// Hands work from other threads (HTTP, services) to the main thread. The queue is drained
// once per frame; this lock is the only one shared between subsystems.
class ThreadDispatcher {
public:
    static void Post(std::function<void()> fn);  // any thread; wakes a sleeping frame loop
    static size_t Drain();                        // main thread; returns how many ran
    static size_t Pending();
private:
    static inline std::mutex _mutex;
    static inline std::vector<std::function<void()>> _queue;
};

}  // namespace lx
