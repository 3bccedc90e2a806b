/*
 * Looks ids up under a shared lock and swaps both sets in together under an exclusive one.
 */
#include "storage/ModerationState.h"

#include <mutex>

namespace lx::server {

bool ModerationState::Contains(const std::unordered_set<std::string>& set, const std::string& id) const {
    // A false flag means both sets were empty, so the lookup ends without the lock.
    if (!_any.load(std::memory_order_acquire)) return false;
    std::shared_lock lock(_mutex);
    return set.count(id) > 0;
}

void ModerationState::Replace(std::unordered_set<std::string> banned, std::unordered_set<std::string> hidden) {
    std::unique_lock lock(_mutex);
    _banned = std::move(banned);
    _hidden = std::move(hidden);
    _any.store(!_banned.empty() || !_hidden.empty(), std::memory_order_release);
}

}  // namespace lx::server
