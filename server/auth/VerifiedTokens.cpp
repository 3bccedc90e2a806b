/*
 * Answers repeated checks from a sharded map and passes unknown tokens to the signer. Only
 * successes are stored, so a refused token gets the full check each time.
 */
#include "auth/VerifiedTokens.h"

#include <algorithm>

namespace lx::server {

// The default capacity gives 65536 / 32 = 2048 entries per shard; capacities below 32 still get
// one. The signer is held by reference and must outlive this object.
VerifiedTokens::VerifiedTokens(const TokenSigner& signer, size_t capacity, Clock now)
    : _signer(signer), _perShard(std::max<size_t>(1, capacity / kShards)), _now(now) {}

std::optional<TokenClaims> VerifiedTokens::Verify(const std::string& token, const std::string& type) {
    Shard& shard = _shards[std::hash<std::string>{}(token) % _shards.size()];
    {
        std::lock_guard lock(shard.mutex);
        auto it = shard.claims.find(token);
        if (it != shard.claims.end()) {
            const std::int64_t now = _now();
            if (it->second.expiresAt <= now) {
                shard.claims.erase(it);
                return std::nullopt;
            }
            if (it->second.type != type) return std::nullopt;
            return it->second;
        }
    }
    // Runs unlocked so the shard isn't blocked meanwhile. Two threads may verify the same token;
    // emplace then keeps the first entry.
    auto claims = _signer.Verify(token, type);
    if (!claims) return std::nullopt;
    std::lock_guard lock(shard.mutex);
    // Full: start the shard afresh rather than track ages; the next use of each token re-verifies it.
    if (shard.claims.size() >= _perShard) shard.claims.clear();
    shard.claims.emplace(token, *claims);
    return claims;
}

}  // namespace lx::server
