/*
 * Checks text from requests by pure functions without shared state. The printable-text test walks
 * the string through Next, one code point at a time, and the identifier and display-name rules add
 * byte limits to it. User and avatar names are plain ASCII and need no decoding.
 */
#include "api/Validation.h"

#include <cstdint>

namespace lx::server {

namespace {
// Decodes one code point at s[i]; returns false on malformed, overlong or surrogate forms.
bool Next(const std::string& s, size_t& i, std::uint32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    // The lead byte's high bits give the length; 0 marks a stray continuation byte or an
    // impossible lead.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!len || i + len > s.size()) return false;
    cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        if ((b(i + k) & 0xc0) != 0x80) return false;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
        // 0xE9.
        cp = cp << 6 | (b(i + k) & 0x3f);
    }
    // Indexed by length, it refuses overlong forms: C0 80 decodes to 0, below the two-byte minimum
    // 0x80.
    static const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += len;
    return true;
}
}  // namespace

bool IsValidUtf8(const std::string& s) {
    std::uint32_t cp;
    for (size_t i = 0; i < s.size();)
        if (!Next(s, i, cp)) return false;
    return true;
}

// Empty text passes, so callers that need content must test for it themselves.
bool IsPrintableText(const std::string& s) {
    std::uint32_t cp;
    for (size_t i = 0; i < s.size();) {
        if (!Next(s, i, cp)) return false;
        if (cp < 0x20 || (cp >= 0x7f && cp <= 0x9f)) return false;
    }
    return true;
}

bool ValidCustomId(const std::string& id) { return id.size() >= 6 && id.size() <= 128 && IsPrintableText(id); }

bool ValidUsername(const std::string& name) {
    if (name.empty() || name.size() > 20) return false;
    for (unsigned char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

bool ValidAvatarName(const std::string& avatar) {
    // The size test comes first, which keeps avatar[7] within the string.
    return avatar.size() == 8 && avatar.rfind("avatar_", 0) == 0 && avatar[7] >= '1' && avatar[7] <= '6';
}

bool ValidDisplayName(const std::string& name) { return name.size() <= 64 && IsPrintableText(name); }

}  // namespace lx::server
