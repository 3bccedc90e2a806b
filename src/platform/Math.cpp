/*
 * Converts colours between hex text and float components.
 */
#include "platform/Math.h"

#include <cstdio>

namespace lx {

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Color::Parse(const std::string& text, Color& out) {
    if (text.empty() || text[0] != '#') return false;
    std::string h = text.substr(1);
    // Short form doubles each digit: "#f80" becomes "ff8800", giving 255, 136, 0 and the preset
    // alpha of 255.
    if (h.size() == 3) h = {h[0], h[0], h[1], h[1], h[2], h[2]};
    if (h.size() != 6 && h.size() != 8) return false;
    int v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < h.size() / 2; ++i) {
        int hi = HexDigit(h[2 * i]), lo = HexDigit(h[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        v[i] = hi * 16 + lo;
    }
    // Assigned only after every digit has passed, which keeps out unchanged on failure.
    out = {v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
    return true;
}

std::string Color::ToHex() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", R8(), G8(), B8(), A8());
    return buf;
}

}  // namespace lx
