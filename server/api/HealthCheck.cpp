/*
 * Asks the database for its health on a background thread and keeps the result in atomics that
 * Healthy reads without a lock.
 */
#include "api/HealthCheck.h"

#include "storage/Storage.h"

namespace lx::server {

namespace {
std::int64_t Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
}  // namespace

HealthCheck::HealthCheck(Storage& storage, std::chrono::milliseconds interval) : _storage(storage), _interval(interval) {
    Check();  // the first answer is there before the server listens
    _thread = std::thread([this] {
        std::unique_lock lock(_mutex);
        while (!_wake.wait_for(lock, _interval, [this] { return _stop; })) {
            // The lock is released during the query, so the destructor can set _stop meanwhile;
            // its join still waits for that query to end.
            lock.unlock();
            Check();
            lock.lock();
        }
    });
}

HealthCheck::~HealthCheck() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

void HealthCheck::Check() {
    const bool healthy = _storage.Healthy();
    // Stored before _healthy, so a reader that sees a recovery also sees its fresh time.
    if (healthy) _okAt.store(Now());
    _healthy.store(healthy);
}

bool HealthCheck::Healthy() const {
    const auto stale = std::chrono::duration_cast<std::chrono::steady_clock::duration>(3 * _interval).count();
    return _healthy.load() && Now() - _okAt.load() < stale;
}

}  // namespace lx::server
