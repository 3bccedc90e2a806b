/*
 * Makes and checks signed tokens. Issue encodes header and payload, joins them with a dot and
 * appends the encoded HMAC of exactly that text. Verify recomputes the HMAC over the received text
 * and parses the contents only after it matches, then checks header, claims, type and expiry.
 * Nothing is stored between the two, so a token is judged by its text, the key and the clock
 * alone.
 */
#include "auth/TokenSigner.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <cstring>

namespace lx::server {

namespace {
const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// Verify compares this byte for byte, so even a change of spacing would invalidate tokens already
// issued.
const std::string kHeader = R"({"alg":"HS256","typ":"JWT"})";
}  // namespace

// Uses wall-clock time because expiry times must still mean the same after a restart, which a
// steady clock doesn't promise.
std::int64_t TokenSigner::Now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string TokenSigner::Base64Url(const std::string& bytes) {
    std::string out;
    // Room for four characters per started group of three bytes; a short last group uses fewer, as
    // no padding is written.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    // One leftover byte fills two characters, the last with four zero bits: "f" (0x66) becomes
    // "Zg".
    if (i + 1 == bytes.size()) {
        unsigned v = (unsigned char)bytes[i] << 16;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
    } else if (i + 2 == bytes.size()) {
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
    }
    return out;
}

std::optional<std::string> TokenSigner::FromBase64Url(const std::string& text) {
    // A single leftover character carries six bits, too few for a byte, so no encoding has this
    // length.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (char c : text) {
        // strchr also finds the terminating zero, so a NUL character must be excluded before the
        // search.
        const char* p = (c == '\0') ? nullptr : std::strchr(kAlphabet, c);
        if (!p) return std::nullopt;
        acc = acc << 6 | static_cast<unsigned>(p - kAlphabet);
        bits += 6;
        // A byte is taken as soon as eight bits are waiting: "Zg" collects 12, emits 0x66 and
        // drops the last four. Older bits left in acc are masked off.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(acc >> bits & 0xff);
        }
    }
    return out;
}

std::string TokenSigner::Sign(const std::string& data) const {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    HMAC(EVP_sha256(), _key.data(), static_cast<int>(_key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), mac, &len);
    return std::string(reinterpret_cast<char*>(mac), len);
}

std::string TokenSigner::Issue(const std::string& userId, const std::string& type, std::int64_t lifetimeSeconds) const {
    const std::int64_t now = Now();
    nlohmann::json payload = {{"uid", userId}, {"typ", type}, {"iat", now}, {"exp", now + lifetimeSeconds}};
    std::string body = Base64Url(kHeader) + "." + Base64Url(payload.dump());
    return body + "." + Base64Url(Sign(body));
}

std::optional<TokenClaims> TokenSigner::Verify(const std::string& token, const std::string& type) const {
    if (token.size() > 2048) return std::nullopt;
    const size_t a = token.find('.'), b = token.rfind('.');
    // Needs two different dots. Extra dots land in the middle part, where FromBase64Url refuses
    // them.
    if (a == std::string::npos || a == b) return std::nullopt;
    const std::string body = token.substr(0, b);
    auto sig = FromBase64Url(token.substr(b + 1));
    const std::string expected = Sign(body);
    // The equal-size test must precede the comparison, which reads expected.size() bytes from
    // both.
    if (!sig || sig->size() != expected.size() || CRYPTO_memcmp(sig->data(), expected.data(), expected.size()) != 0)
        return std::nullopt;
    // Signed by us; still insist on our own header so no other algorithm is ever accepted.
    auto header = FromBase64Url(token.substr(0, a));
    auto payload = FromBase64Url(token.substr(a + 1, b - a - 1));
    if (!header || *header != kHeader || !payload) return std::nullopt;
    auto json = nlohmann::json::parse(*payload, nullptr, false);
    if (!json.is_object() || !json.contains("uid") || !json["uid"].is_string() || !json.contains("exp") ||
        !json["exp"].is_number_integer() || json.value("typ", "") != type)
        return std::nullopt;
    TokenClaims c{json["uid"].get<std::string>(), type, json.value("iat", std::int64_t{0}), json["exp"].get<std::int64_t>()};
    // The expiry second itself no longer counts: a token with exp 1000 is refused when the clock
    // reads 1000.
    if (c.expiresAt <= Now()) return std::nullopt;
    return c;
}

}  // namespace lx::server
