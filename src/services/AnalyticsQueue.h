#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lx {

// The events not yet accepted by the server, oldest first, kept on disk so that a crash or a
// run without network loses none: one JSON line per event in the events file (appended, so a
// kill can at worst tear the last line, which is dropped when read), and beside it a small
// state file with the install's id and the highest sequence number the server acknowledged.
// Each event carries a sequence number; the server keeps one event per (install, seq), so a
// batch sent twice is stored once. Bounded: past `maxEvents` the oldest tenth is dropped.
class AnalyticsQueue {
public:
    explicit AnalyticsQueue(std::string eventsFile, size_t maxEvents = 5000);

    // Adds the event with the next sequence number ("seq"); false when it could not be written
    // (logged; it stays queued in memory for this run).
    bool Append(nlohmann::json event);
    // Up to `max` queued events, oldest first.
    std::vector<nlohmann::json> Batch(size_t max) const;
    // The server accepted every event up to `seq`: they leave the queue (file rewritten atomically).
    void Acknowledge(int64_t seq);
    size_t Size() const { return _events.size(); }
    const std::string& InstallId() const { return _install; }
    const std::string& File() const { return _file; }

private:
    void Load();
    void LoadState();
    bool SaveState() const;
    bool Rewrite() const;
    std::string _file, _stateFile;
    size_t _max;
    std::deque<nlohmann::json> _events;
    std::string _install;
    int64_t _acked = 0, _nextSeq = 1;
};

}  // namespace lx
