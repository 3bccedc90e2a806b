/*
 * Carries functions from the threads that post them to the thread that drains them, with one mutex
 * guarding the queue.
 */
#include "platform/ThreadDispatcher.h"

#include <SDL.h>

#include <exception>

#include "platform/Log.h"

namespace lx {

void ThreadDispatcher::Post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _queue.push_back(std::move(fn));
    }
    // Wakes a loop sleeping on SDL_WaitEventTimeout; the event itself carries nothing.
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        SDL_PushEvent(&wake);
    }
}

size_t ThreadDispatcher::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Swapping the queue out lets the functions run without the lock, so one may call Post
        // itself; what it adds waits for the next Drain.
        batch.swap(_queue);
    }
    for (auto& fn : batch) {
        try {
            fn();
        } catch (const std::exception& e) {
            LogError() << "dispatched action failed: " << e.what();
        }
    }
    // Functions that threw are counted too.
    return batch.size();
}

size_t ThreadDispatcher::Pending() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _queue.size();
}

}  // namespace lx
