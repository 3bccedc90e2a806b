/*
 * Tests names against a word list that is reread from its file as needed. Blocks holds the mutex
 * through both the reload and the search, so no caller sees a half-replaced list.
 */
#include "api/NameBlocklist.h"

#include "ServerLog.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace lx::server {

namespace {

std::string Lower(std::string s) {
    // The unsigned char matters: tolower is undefined for negative values, which bytes above 127
    // can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

std::vector<std::string> NameBlocklist::ParseEntries(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The comment is cut before trimming, so " Foo # note" becomes "foo". Blank lines are
        // dropped, since an empty entry would be found in every name.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        const auto last = line.find_last_not_of(" \t\r");
        out.push_back(Lower(line.substr(first, last - first + 1)));
    }
    return out;
}

void NameBlocklist::ReloadIfChanged() {
    const auto now = std::chrono::steady_clock::now();
    if (_loaded && now - _lastLook < std::chrono::seconds(1)) return;
    _lastLook = now;
    std::error_code ec;
    // The stamp is taken before the file is read, so a later edit leaves a different one and is
    // noticed at a later look.
    const auto stamp = std::filesystem::last_write_time(_path, ec);
    if (ec) {
        if (!_entries.empty()) LogInfo("name blocklist gone: no name is blocked", {{"file", _path}});
        _entries.clear();
        _loaded = true;
        return;
    }
    if (_loaded && stamp == _loadedStamp) return;
    std::ifstream in(_path);
    std::ostringstream text;
    text << in.rdbuf();
    _entries = ParseEntries(text.str());
    _loadedStamp = stamp;
    _loaded = true;
    LogInfo("name blocklist read", {{"file", _path}, {"entries", _entries.size()}});
}

bool NameBlocklist::Blocks(const std::string& name) {
    std::lock_guard lock(_mutex);
    ReloadIfChanged();
    const std::string lower = Lower(name);
    // Entries match anywhere: "bad" also blocks "Sinbad".
    for (const auto& e : _entries)
        if (lower.find(e) != std::string::npos) return true;
    return false;
}

}  // namespace lx::server
