/*
 * Lends out database connections, opening them only when needed and up to a fixed number. Acquire
 * reuses an idle one, opens a new one or waits; the lease's destructor calls Return, which wakes
 * one waiter.
 */
#include "storage/ConnectionPool.h"

#include "metrics/Metrics.h"

#include <chrono>

namespace lx::server {

// A size of 0 becomes 1, as otherwise Acquire would wait forever.
ConnectionPool::ConnectionPool(Factory factory, size_t size) : _factory(std::move(factory)), _size(size ? size : 1) {}

ConnectionPool::Lease ConnectionPool::Acquire() {
    std::unique_lock lock(_mutex);
    const auto ready = [&] { return !_idle.empty() || _open < _size; };
    if (!ready()) {
        const auto start = std::chrono::steady_clock::now();
        _available.wait(lock, ready);
        Metrics::Global().dbPoolWaits.Add();
        Metrics::Global().dbPoolWaitSeconds.Observe(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (!_idle.empty()) {
        auto c = std::move(_idle.back());
        _idle.pop_back();
        return Lease(*this, std::move(c));
    }
    // The place is taken before unlocking, so the limit holds while the factory connects without
    // blocking others; a failure gives it back.
    ++_open;
    lock.unlock();
    try {
        return Lease(*this, _factory());
    } catch (...) {
        std::lock_guard relock(_mutex);
        --_open;
        _available.notify_one();
        throw;
    }
}

void ConnectionPool::Return(std::unique_ptr<DbConnection> c) {
    std::lock_guard lock(_mutex);
    // Dropping a broken connection lowers `_open`, which lets the next Acquire open another.
    if (c && !c->Broken()) _idle.push_back(std::move(c));
    else --_open;
    _available.notify_one();
}

}  // namespace lx::server
