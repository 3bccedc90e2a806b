#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace lx::server {

struct TokenClaims {
    std::string userId;
    std::string type;  // "session" or "refresh"
    std::int64_t issuedAt = 0, expiresAt = 0;  // unix seconds
};

// Compact signed tokens (header.payload.signature, base64url, HMAC-SHA256). The game reads the
// expiry from the payload; only the server, which holds the key, can make or check one.
class TokenSigner {
public:
    explicit TokenSigner(std::string key) : _key(std::move(key)) {}
    std::string Issue(const std::string& userId, const std::string& type, std::int64_t lifetimeSeconds) const;
    // The claims of a well-formed, correctly signed, unexpired token of that type; otherwise none.
    std::optional<TokenClaims> Verify(const std::string& token, const std::string& type) const;

    static std::int64_t Now();
    static std::string Base64Url(const std::string& bytes);
    static std::optional<std::string> FromBase64Url(const std::string& text);

private:
    std::string Sign(const std::string& data) const;
    std::string _key;
};

}  // namespace lx::server
