#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace lx::server {

class Storage;

// What /healthz answers: the database's answer to a query that a thread of its own asks once
// per `interval` (on PostgreSQL each check is a round trip: asking on every request held
// /healthz to a quarter of SQLite's rate). Reading the answer never blocks, so /healthz runs on
// the front's threads. A check that hangs, as a lost database's can, turns the answer down once
// the last one is three intervals old.
class HealthCheck {
public:
    explicit HealthCheck(Storage& storage, std::chrono::milliseconds interval = std::chrono::seconds(1));
    ~HealthCheck();
    bool Healthy() const;

private:
    void Check();
    Storage& _storage;
    const std::chrono::milliseconds _interval;
    std::atomic<std::int64_t> _okAt{0};  // steady clock, nanoseconds, of the last check that passed
    std::atomic<bool> _healthy{false};
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    std::thread _thread;
};

}  // namespace lx::server
