/*
 * Collects the process's counters, histograms and gauges, and writes them as Prometheus text.
 * Request threads update atomics through the one global registry, and locks guard only the route
 * map and the gauge list. A scrape calls Render, which reads those atomics, calls the gauge
 * callbacks and adds figures taken from /proc and the system. The values are read one after
 * another while updates go on, so a scrape is not a single instant's snapshot.
 */
#include "metrics/Metrics.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace lx::server {

namespace {

std::string Number(double v) {
    char buf[40];
    // Twelve significant digits keep bucket bounds short (0.0005 stays "0.0005") and still leave
    // two decimals on an epoch time of ten digits.
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

// A label value in the text format: backslash, quote and line feed escaped.
std::string LabelValue(const std::string& s) {
    std::string out;
    for (char c : s) {
        // A backslash or quote gets its escape here and is itself appended below; a line feed is
        // replaced whole, since a raw one would end the sample's line.
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// Goes once before all samples of a metric. The help text is written as it is, so it must hold no
// line break.
void Header(std::string& out, const std::string& name, const char* type, const std::string& help) {
    out += "# HELP " + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

void Simple(std::string& out, const std::string& name, const char* type, const std::string& help, double value) {
    Header(out, name, type, help);
    out += name + " " + Number(value) + "\n";
}

// Resident memory, CPU time, open descriptors and the start time, under the names every
// Prometheus client gives them.
void ProcessFigures(std::string& out) {
    // The second field of statm is the resident size in pages: 2500 pages of 4096 bytes give
    // 10240000.
    long pages = 0, resident = 0;
    if (std::ifstream statm("/proc/self/statm"); statm >> pages >> resident)
        Simple(out, "process_resident_memory_bytes", "gauge", "Resident memory size in bytes.",
               static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    Simple(out, "process_cpu_seconds_total", "counter", "User and system CPU time spent in seconds.", cpu);
    // With the error code, a directory that cannot be read ends the loop instead of throwing, and
    // the scrape goes on.
    std::error_code ec;
    double fds = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++fds;
    Simple(out, "process_open_fds", "gauge", "Number of open file descriptors.", fds);
    // Worked out at the first scrape and kept, as it cannot change while the process lives.
    static const double started = [] {
        // Field 22 of /proc/self/stat: start time in clock ticks after boot.
        std::ifstream stat("/proc/self/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The second field is the program's name in parentheses, which may itself hold spaces or
        // parentheses. Only after the last ')' can the fields be split on blanks; two characters
        // further on starts field 3.
        const auto close = text.rfind(')');
        double ticks = 0;
        if (close != std::string::npos) {
            std::istringstream rest(text.substr(close + 2));
            std::string field;
            for (int i = 3; i <= 22 && rest >> field; ++i)
                if (i == 22) ticks = std::stod(field);
        }
        double boot = 0;
        std::ifstream procStat("/proc/stat");
        for (std::string key; procStat >> key;)
            if (key == "btime") {
                procStat >> boot;
                break;
            }
        // Boot time in epoch seconds plus the ticks as seconds: 1700000000 and 12345 ticks at 100
        // a second give 1700000123.45.
        return boot + ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }();
    Simple(out, "process_start_time_seconds", "gauge", "Start time of the process since unix epoch in seconds.", started);
}

}  // namespace

// One slot more than there are bounds, for values above the last. `_bounds` is declared before
// `_counts`, so its size is already set when the array is allocated.
Histogram::Histogram(std::vector<double> bounds)
    : _bounds(std::move(bounds)), _counts(new std::atomic<std::uint64_t>[_bounds.size() + 1]) {
    for (size_t i = 0; i <= _bounds.size(); ++i) _counts[i].store(0);
}

// Takes the first bucket whose bound is not below the value, so the bounds must be ascending. With
// bounds 1, 2, 4 a value of 2 lands in slot 1, 3 in slot 2 and 5 in slot 3, the +Inf one.
void Histogram::Observe(double value) {
    size_t i = 0;
    while (i < _bounds.size() && value > _bounds[i]) ++i;
    // Only the value's own bucket is raised; Render does the adding up.
    _counts[i].fetch_add(1, std::memory_order_relaxed);
    _sum.fetch_add(value, std::memory_order_relaxed);
}

// Turns the separate buckets into the running totals the format wants: slots 2, 0, 3 are written
// as 2, 2, 5. `_count` reuses the last total, so it equals the +Inf bucket even if observations
// arrive meanwhile.
void Histogram::Render(std::string& out, const std::string& name, const std::string& labels) const {
    std::uint64_t cumulative = 0;
    for (size_t i = 0; i <= _bounds.size(); ++i) {
        cumulative += _counts[i].load(std::memory_order_relaxed);
        out += name + "_bucket{" + labels + "le=\"" + (i < _bounds.size() ? Number(_bounds[i]) : "+Inf") + "\"} " +
               std::to_string(cumulative) + "\n";
    }
    // `labels` ends in a comma so that `le` can follow it; without `le` that comma is cut, and
    // empty labels get no braces.
    const std::string plain = labels.empty() ? "" : "{" + labels.substr(0, labels.size() - 1) + "}";
    out += name + "_sum" + plain + " " + Number(_sum.load(std::memory_order_relaxed)) + "\n";
    out += name + "_count" + plain + " " + std::to_string(cumulative) + "\n";
}

Metrics& Metrics::Global() {
    static Metrics metrics;
    return metrics;
}

// The returned reference outlives the lock: entries are held by pointer and are never removed from
// the map.
Metrics::RouteStats& Metrics::Route(const std::string& route) {
    {
        std::shared_lock lock(_routesMutex);
        if (auto it = _routes.find(route); it != _routes.end()) return *it->second;
    }
    std::unique_lock lock(_routesMutex);
    // Looked up again, because another thread may have added the route between the two locks.
    auto& slot = _routes[route];
    if (!slot) slot = std::make_unique<RouteStats>();
    return *slot;
}

void Metrics::ObserveRequest(const std::string& route, int status, double seconds) {
    RouteStats& stats = Route(route);
    // The status indexes the array, so one outside 100 to 599 is left uncounted; its latency is
    // still observed.
    if (status >= 100 && status < 600) stats.byStatus[static_cast<size_t>(status)].fetch_add(1, std::memory_order_relaxed);
    stats.latency.Observe(seconds);
}

// `read` runs on the scraping thread with the gauge lock held, so it must not add or clear gauges
// itself.
void Metrics::AddGauge(const std::string& name, const std::string& help, std::function<double()> read) {
    std::lock_guard lock(_gaugesMutex);
    _gauges.push_back({name, help, std::move(read)});
}

// Waits for a scrape that is reading the gauges. Once it returns, the dropped callbacks run no
// more, and what they refer to may be destroyed.
void Metrics::ClearGauges() {
    std::lock_guard lock(_gaugesMutex);
    _gauges.clear();
}

std::string Metrics::Render() const {
    std::string out;
    {
        // Shared, so requests on known routes carry on during the scrape; only a route's first
        // request waits.
        std::shared_lock lock(_routesMutex);
        Header(out, "lexorra_http_requests_total", "counter", "Requests answered, by route and status.");
        // The routes are walked twice, because all samples of one metric must stand together under
        // its header. Statuses never seen are left out.
        for (const auto& [route, stats] : _routes)
            for (size_t status = 100; status < 600; ++status)
                if (const auto n = stats->byStatus[status].load(std::memory_order_relaxed))
                    out += "lexorra_http_requests_total{route=\"" + LabelValue(route) + "\",status=\"" +
                           std::to_string(status) + "\"} " + std::to_string(n) + "\n";
        Header(out, "lexorra_http_request_duration_seconds", "histogram",
               "Time from a request's head to its reply, by route.");
        for (const auto& [route, stats] : _routes)
            stats->latency.Render(out, "lexorra_http_request_duration_seconds", "route=\"" + LabelValue(route) + "\",");
    }
    {
        std::lock_guard lock(_gaugesMutex);
        for (const auto& g : _gauges) Simple(out, g.name, "gauge", g.help, g.read());
    }
    Simple(out, "lexorra_db_pool_waits_total", "counter", "Database leases that had to wait for a free connection.",
           static_cast<double>(dbPoolWaits.Value()));
    Header(out, "lexorra_db_pool_wait_seconds", "histogram", "How long those leases waited.");
    dbPoolWaitSeconds.Render(out, "lexorra_db_pool_wait_seconds", "");
    Simple(out, "lexorra_db_errors_total", "counter", "Requests that failed on the database (answered 503).",
           static_cast<double>(dbErrors.Value()));
    Header(out, "lexorra_sqlite_writer_batch_size", "histogram", "Writes per transaction of the SQLite writer.");
    writerBatchSize.Render(out, "lexorra_sqlite_writer_batch_size", "");
    Header(out, "lexorra_sqlite_checkpoint_seconds", "histogram", "Duration of the SQLite checkpointer's passes.");
    checkpointSeconds.Render(out, "lexorra_sqlite_checkpoint_seconds", "");
    Header(out, "lexorra_rate_limited_total", "counter", "Requests refused with 429, by limiter.");
    out += "lexorra_rate_limited_total{limiter=\"player\"} " + std::to_string(playerRateLimited.Value()) + "\n";
    out += "lexorra_rate_limited_total{limiter=\"auth\"} " + std::to_string(authRateLimited.Value()) + "\n";
    Header(out, "lexorra_score_refusals_total", "counter", "Score writes refused, by reason.");
    out += "lexorra_score_refusals_total{reason=\"above_maximum\"} " + std::to_string(scoreRefusedTotal.Value()) + "\n";
    out += "lexorra_score_refusals_total{reason=\"rise_too_fast\"} " + std::to_string(scoreRefusedRise.Value()) + "\n";
    ProcessFigures(out);
    return out;
}

}  // namespace lx::server
