#pragma once
#include <atomic>
#include <shared_mutex>
#include <string>
#include <unordered_set>

namespace lx::server {

// Which players are banned or hidden, as a running server last read them from the database (the
// operator's `admin` command changes them beside it). Asked on every signed-in request: while
// nobody is moderated, which is the usual case, the answer takes no lock.
class ModerationState {
public:
    bool Banned(const std::string& id) const { return Contains(_banned, id); }
    // Banned players are hidden too: their records stay off the board.
    bool Hidden(const std::string& id) const { return Contains(_hidden, id) || Contains(_banned, id); }
    void Replace(std::unordered_set<std::string> banned, std::unordered_set<std::string> hidden);

private:
    bool Contains(const std::unordered_set<std::string>& set, const std::string& id) const;
    mutable std::shared_mutex _mutex;
    std::unordered_set<std::string> _banned, _hidden;
    std::atomic<bool> _any{false};
};

}  // namespace lx::server
