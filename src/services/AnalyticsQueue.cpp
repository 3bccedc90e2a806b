/*
 * Keeps pending events in memory and mirrors them in a file of JSON lines, with a state file for
 * the install id and the acknowledged mark. Construction reads the state before the events,
 * because the mark decides which lines are still pending. Append normally adds one line to the
 * file, while dropping or acknowledging events rewrites it whole from memory.
 */
#include "services/AnalyticsQueue.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Log.h"

namespace lx {

namespace {
std::string NewInstallId() {
    std::random_device rd;
    std::uniform_int_distribution<int> hex(0, 15);
    std::string id;
    for (int i = 0; i < 32; ++i) id.push_back("0123456789abcdef"[hex(rd)]);
    return id;
}

// temp file, fsync, rename: the old copy or the new one, never half of either.
bool WriteAtomically(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even when the write
    // failed.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
    ::unlink(tmp.c_str());
    return false;
}
}  // namespace

// The minimum of 10 makes the tenth dropped on overflow at least one event. _stateFile is built
// from _file, so _file must stay declared before it.
AnalyticsQueue::AnalyticsQueue(std::string eventsFile, size_t maxEvents)
    : _file(std::move(eventsFile)), _stateFile(_file + ".state"), _max(std::max<size_t>(maxEvents, 10)) {
    LoadState();
    Load();
}

void AnalyticsQueue::LoadState() {
    std::ifstream in(_stateFile);
    // A missing state file is an ordinary first run and is not logged. It ends, like an unreadable
    // one, in a new install id with _acked at 0, so every readable line in the events file counts
    // as pending.
    if (in) {
        try {
            auto j = nlohmann::json::parse(in);
            _install = j.at("install").get<std::string>();
            _acked = j.value("acked", int64_t(0));
        } catch (const std::exception& e) {
            LogError() << "analytics: " << _stateFile << " unreadable (" << e.what() << "); a new install id";
            _install.clear();
        }
    }
    if (_install.empty()) {
        _install = NewInstallId();
        SaveState();
    }
    _nextSeq = _acked + 1;
}

bool AnalyticsQueue::SaveState() const {
    return WriteAtomically(_stateFile, nlohmann::json{{"install", _install}, {"acked", _acked}}.dump() + "\n");
}

void AnalyticsQueue::Load() {
    std::ifstream in(_file);
    std::string line;
    size_t torn = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("seq") || !j["seq"].is_number_integer()) {
            ++torn;
            continue;
        }
        int64_t seq = j["seq"].get<int64_t>();
        _nextSeq = std::max(_nextSeq, seq + 1);
        if (seq > _acked) _events.push_back(std::move(j));
    }
    if (torn) LogError() << "analytics: " << torn << " unreadable line(s) in " << _file << " dropped";
}

bool AnalyticsQueue::Append(nlohmann::json event) {
    event["seq"] = _nextSeq++;
    _events.push_back(event);
    // At the default limit the 5001st event drops 500 and leaves 4501. The rewrite already
    // contains the new event, so the append below is skipped.
    if (_events.size() > _max) {
        size_t drop = _max / 10;
        LogError() << "analytics: queue full; the oldest " << drop << " event(s) dropped";
        _events.erase(_events.begin(), _events.begin() + long(drop));
        return Rewrite();
    }
    std::string line = event.dump() + "\n";
    int fd = ::open(_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        LogError() << "analytics: cannot write " << _file;
        return false;
    }
    bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    if (!ok) LogError() << "analytics: cannot write " << _file;
    return ok;
}

std::vector<nlohmann::json> AnalyticsQueue::Batch(size_t max) const {
    size_t n = std::min(max, _events.size());
    return {_events.begin(), _events.begin() + long(n)};
}

void AnalyticsQueue::Acknowledge(int64_t seq) {
    // A repeated or older acknowledgement returns before either file is touched.
    if (seq <= _acked) return;
    _acked = seq;
    while (!_events.empty() && _events.front()["seq"].get<int64_t>() <= seq) _events.pop_front();
    // State first: should the rewrite fail, the acknowledged lines are skipped when read.
    if (!SaveState()) LogError() << "analytics: cannot write " << _stateFile;
    if (!Rewrite()) LogError() << "analytics: cannot rewrite " << _file;
}

bool AnalyticsQueue::Rewrite() const {
    std::string text;
    for (auto& e : _events) text += e.dump() + "\n";
    return WriteAtomically(_file, text);
}

}  // namespace lx
