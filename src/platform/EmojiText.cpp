/*
 * Breaks UTF-8 text into plain runs and whole emoji clusters. Split decodes the string to code
 * points, decides at each one whether an emoji starts there, gathers everything that belongs to
 * it, and encodes the pieces back to UTF-8. ContainsEmoji relies on the same split, so both agree
 * on what counts as an emoji.
 */
#include "platform/EmojiText.h"

namespace lx {

namespace {
constexpr char32_t kZwj = 0x200D, kVs16 = 0xFE0F, kVs15 = 0xFE0E, kKeycap = 0x20E3;
bool IsRegional(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool IsSkinTone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool IsTag(char32_t c) { return c >= 0xE0020 && c <= 0xE007F; }
bool IsKeycapBase(char32_t c) { return (c >= '0' && c <= '9') || c == '#' || c == '*'; }
}  // namespace

// Covers whole symbol blocks, including arrows and geometric shapes that are usually plain text;
// Split narrows this by looking at the variation selector that follows.
bool EmojiText::IsPictographic(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF) ||
           (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x2190 && c <= 0x21FF) || (c >= 0x25A0 && c <= 0x25FF) ||
           c == 0x203C || c == 0x2049 || c == 0x2122 || c == 0x2139 || c == 0x3030 || c == 0x303D ||
           c == 0x3297 || c == 0x3299 || c == 0x00A9 || c == 0x00AE;
}

std::vector<char32_t> EmojiText::Decode(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        char32_t cp;
        int n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
        else if ((c >> 3) == 30) { cp = c & 0x07; n = 4; }
        else { out.push_back(0xFFFD); ++i; continue; }
        if (i + n > s.size()) { out.push_back(0xFFFD); break; }
        bool ok = true;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        for (int k = 1; k < n; ++k) {
            unsigned char cc = s[i + k];
            if ((cc >> 6) != 2) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is given up, so the bytes after it are decoded afresh: E2 41 42 43
        // gives U+FFFD, then A, B and C.
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::string EmojiText::Encode(char32_t cp) {
    std::string o;
    if (cp < 0x80) o += char(cp);
    else if (cp < 0x800) { o += char(0xC0 | (cp >> 6)); o += char(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) { o += char(0xE0 | (cp >> 12)); o += char(0x80 | ((cp >> 6) & 0x3F)); o += char(0x80 | (cp & 0x3F)); }
    else { o += char(0xF0 | (cp >> 18)); o += char(0x80 | ((cp >> 12) & 0x3F)); o += char(0x80 | ((cp >> 6) & 0x3F)); o += char(0x80 | (cp & 0x3F)); }
    return o;
}

std::vector<EmojiText::Segment> EmojiText::Split(const std::string& utf8) {
    std::vector<char32_t> cps = Decode(utf8);
    std::vector<Segment> out;
    auto push = [&](const std::string& t, bool emoji) {
        if (t.empty()) return;
        // Adjacent text joins one run, but emoji never merge, even side by side.
        if (!emoji && !out.empty() && !out.back().emoji) out.back().text += t;
        else out.push_back({t, emoji});
    };
    size_t i = 0, n = cps.size();
    while (i < n) {
        char32_t c = cps[i];
        char32_t next = i + 1 < n ? cps[i + 1] : 0;
        // A digit, # or * starts a cluster only when a keycap mark follows, directly or after the
        // emoji selector; otherwise it is ordinary text.
        bool start = IsPictographic(c) || IsRegional(c) ||
                     (IsKeycapBase(c) && (next == kKeycap || (next == kVs16 && i + 2 < n && cps[i + 2] == kKeycap)));
        // Text-presentation symbols (©, ↔, ▪…) stay text unless asked for emoji style.
        if (start && c < 0x2600 && !IsKeycapBase(c) && next != kVs16 && !(c >= 0x2300 && c <= 0x23FF)) start = false;
        if (start && next == kVs15) start = false;
        if (!start) {
            push(Encode(c), false);
            ++i;
            continue;
        }
        std::string cluster = Encode(c);
        size_t j = i + 1;
        if (IsRegional(c)) {
            // Regional letters pair from the left, so four in a row make two flags and a lone one
            // is a cluster by itself.
            if (j < n && IsRegional(cps[j])) cluster += Encode(cps[j++]);
        } else {
            for (;;) {
                while (j < n && (cps[j] == kVs16 || cps[j] == kKeycap || IsSkinTone(cps[j]) || IsTag(cps[j])))
                    cluster += Encode(cps[j++]);
                // The joiner is taken only with a pictograph after it, and the loop then collects
                // that pictograph's own modifiers. A dangling joiner is left for the text run.
                if (j + 1 < n && cps[j] == kZwj && IsPictographic(cps[j + 1])) {
                    cluster += Encode(cps[j]);
                    cluster += Encode(cps[j + 1]);
                    j += 2;
                    continue;
                }
                break;
            }
        }
        push(cluster, true);
        i = j;
    }
    return out;
}

bool EmojiText::ContainsEmoji(const std::string& utf8) {
    for (auto& s : Split(utf8))
        if (s.emoji) return true;
    return false;
}

}  // namespace lx
