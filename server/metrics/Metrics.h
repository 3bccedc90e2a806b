#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace lx::server {

// A count that only rises.
class Counter {
public:
    void Add(std::uint64_t n = 1) { _value.fetch_add(n, std::memory_order_relaxed); }
    std::uint64_t Value() const { return _value.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> _value{0};
};

// Observations counted into buckets by upper bound, with their sum, as Prometheus reads them.
class Histogram {
public:
    explicit Histogram(std::vector<double> bounds);
    void Observe(double value);
    // Appends the _bucket, _sum and _count lines of `name` with `labels` (`a="b",` or empty).
    void Render(std::string& out, const std::string& name, const std::string& labels) const;

private:
    const std::vector<double> _bounds;
    std::unique_ptr<std::atomic<std::uint64_t>[]> _counts;  // one per bound, then +Inf
    std::atomic<double> _sum{0};
};

// The process's figures for `GET /metrics` (Prometheus's text format), gathered where they happen:
// one registry per process, as there is one server.
class Metrics {
public:
    static Metrics& Global();

    // One answered request: its route (the pattern it matched), status and time from its head
    // to its reply.
    void ObserveRequest(const std::string& route, int status, double seconds);
    // A gauge read at each scrape (open connections, sockets); dropped by ClearGauges.
    void AddGauge(const std::string& name, const std::string& help, std::function<double()> read);
    void ClearGauges();

    Counter dbPoolWaits, dbErrors, playerRateLimited, authRateLimited;
    Histogram dbPoolWaitSeconds{{0.0001, 0.001, 0.01, 0.1, 1}};
    Histogram writerBatchSize{{1, 2, 4, 8, 16, 32, 64, 128, 256}};
    Histogram checkpointSeconds{{0.001, 0.004, 0.016, 0.064, 0.25, 1, 4}};
    // Score writes refused: above the game's maximum, and rises past the bound.
    Counter scoreRefusedTotal, scoreRefusedRise;

    std::string Render() const;

private:
    struct RouteStats {
        std::array<std::atomic<std::uint64_t>, 600> byStatus{};
        Histogram latency{{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5}};
    };
    RouteStats& Route(const std::string& route);
    mutable std::shared_mutex _routesMutex;
    std::map<std::string, std::unique_ptr<RouteStats>> _routes;
    struct Gauge {
        std::string name, help;
        std::function<double()> read;
    };
    mutable std::mutex _gaugesMutex;
    std::vector<Gauge> _gauges;
};

}  // namespace lx::server
