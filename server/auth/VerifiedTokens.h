#pragma once
#include "auth/TokenSigner.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lx::server {

// Session checks on the request path. Verifying a token (base64, HMAC, JSON) costs far more than
// looking it up, and a player sends the same token with every request until it expires: a token
// that passed the full check is remembered with its claims, and its expiry is still checked on
// every use. Only the exact token text that was verified is ever found.
class VerifiedTokens {
public:
    using Clock = std::int64_t (*)();  // unix seconds
    explicit VerifiedTokens(const TokenSigner& signer, size_t capacity = 65536, Clock now = &TokenSigner::Now);
    std::optional<TokenClaims> Verify(const std::string& token, const std::string& type);

private:
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, TokenClaims> claims;
    };
    const TokenSigner& _signer;
    static constexpr size_t kShards = 32;
    size_t _perShard;
    Clock _now;
    std::array<Shard, kShards> _shards;
};

}  // namespace lx::server
