#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lx {

// Splits UTF-8 text into runs of plain text and single emoji clusters (a base with its variation
// selector, skin tone, keycap, tag sequence, ZWJ chain, or a regional-indicator flag pair), so
// each cluster can go to the colour-emoji font as one string.
class EmojiText {
public:
    struct Segment {
        std::string text;
        bool emoji = false;
    };
    static std::vector<Segment> Split(const std::string& utf8);
    static bool ContainsEmoji(const std::string& utf8);
    static std::vector<char32_t> Decode(const std::string& utf8);
    static std::string Encode(char32_t cp);
    static bool IsPictographic(char32_t cp);
};

}  // namespace lx
