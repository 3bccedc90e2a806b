#pragma once
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace lx::server {

// The operator's list of words that no player name may contain: one a line, any case, '#' starts
// a comment; a name is refused when it contains an entry, compared without regard to case. A
// missing file blocks nothing. The file is read again when it changes (looked at once a second at
// most), so an operator edits it without a restart.
class NameBlocklist {
public:
    explicit NameBlocklist(std::string path) : _path(std::move(path)) {}
    bool Blocks(const std::string& name);
    static std::vector<std::string> ParseEntries(const std::string& text);

private:
    void ReloadIfChanged();
    const std::string _path;
    std::mutex _mutex;
    std::vector<std::string> _entries;  // lower case
    std::filesystem::file_time_type _loadedStamp{};
    bool _loaded = false;
    std::chrono::steady_clock::time_point _lastLook{};
};

}  // namespace lx::server
