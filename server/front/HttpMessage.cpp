/*
 * Looks up fields of a parsed request and turns percent-encoded text into plain bytes. The lookups
 * scan in order and return the first hit or an empty string, so only HasParam tells an absent
 * parameter from an empty one. ParseQuery cuts the raw query apart and passes each half through
 * UrlDecode.
 */
#include "front/HttpMessage.h"

#include <strings.h>

namespace lx::server {

namespace {
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string Request::Header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (k.size() == name.size() && strncasecmp(k.data(), name.data(), name.size()) == 0) return std::string(v);
    return "";
}

bool Request::HasParam(std::string_view name) const {
    for (const auto& [k, v] : params)
        if (k == name) return true;
    return false;
}

std::string Request::Param(std::string_view name) const {
    for (const auto& [k, v] : params)
        if (k == name) return v;
    return "";
}

std::string UrlDecode(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // An escape is decoded only when both hex digits are present; otherwise the percent sign
        // is copied as it stands. `%4a` gives 4 * 16 + 10 = 74, which is `J`.
        if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
            out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
            i += 2;
        } else out += (plusIsSpace && s[i] == '+') ? ' ' : s[i];
    }
    return out;
}

// Splitting comes before decoding, so `%26` or `%3D` inside a value never acts as a separator.
std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> out;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            out.emplace_back(UrlDecode(pair.substr(0, eq), true),
                             eq == std::string_view::npos ? "" : UrlDecode(pair.substr(eq + 1), true));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

}  // namespace lx::server
