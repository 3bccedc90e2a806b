/*
 * Hands out at most _size connections at a time, calling the factory only when none is idle; _open
 * counts idle, leased and still-opening ones alike.
 */
#include "storage/ConnectionPool.h"

namespace lx::server {

ConnectionPool::ConnectionPool(Factory factory, size_t size) : _factory(std::move(factory)), _size(size ? size : 1) {}

ConnectionPool::Lease ConnectionPool::Acquire() {
    std::unique_lock lock(_mutex);
    _available.wait(lock, [&] { return !_idle.empty() || _open < _size; });
    if (!_idle.empty()) {
        auto c = std::move(_idle.back());
        _idle.pop_back();
        return Lease(*this, std::move(c));
    }
    // The slot is claimed before unlocking: the factory runs without the lock, and other threads
    // still cannot pass _size.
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
    if (c && !c->Broken()) _idle.push_back(std::move(c));
    else --_open;
    _available.notify_one();
}

}  // namespace lx::server
