/*
 * Compiles a route pattern into a list of pieces, each either literal text or one group with a
 * table of allowed bytes and a length range, and matches paths against that list. Compile reads
 * left to right and gives up with an empty result at the first construct it can't represent. Match
 * has MatchFrom walk the pieces recursively, noting where each group ends, and then cuts the
 * captures out of the path at those positions.
 */
#include "front/PathPattern.h"

#include <charconv>
#include <limits>

namespace lx::server {

namespace {

constexpr std::string_view kSpecial = "()[]{}*+?|\\^$.";

bool IsSpecial(char c) { return kSpecial.find(c) != std::string_view::npos; }

// A bracket class of plain characters and ranges, from just after `[` to its `]`.
bool ParseClass(const std::string& p, size_t& i, bool (&allowed)[256]) {
    if (i < p.size() && p[i] == '^') return false;
    bool any = false;
    while (i < p.size() && p[i] != ']') {
        const auto lo = static_cast<unsigned char>(p[i]);
        // A `-` that doesn't join two range ends, as in `[a-]`, is refused here along with escapes
        // and nested brackets.
        if (lo == '\\' || lo == '[' || lo == '-') return false;
        unsigned char hi = lo;
        if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
            hi = static_cast<unsigned char>(p[i + 2]);
            if (hi == '\\' || hi == '[' || hi < lo) return false;
            i += 2;
        }
        // The counter is wider than a byte, so a range that ends at 255 still ends the loop.
        for (unsigned c = lo; c <= hi; ++c) allowed[c] = true;
        any = true;
        ++i;
    }
    if (i >= p.size() || !any) return false;
    ++i;  // ']'
    return true;
}

// Leaves `i` just after the last digit. No digits, or a number too big for size_t, is a failure,
// so `{2,}` is refused.
bool ParseCount(const std::string& p, size_t& i, size_t& n) {
    const auto [end, ec] = std::from_chars(p.data() + i, p.data() + p.size(), n);
    if (ec != std::errc{} || end == p.data() + i) return false;
    i = static_cast<size_t>(end - p.data());
    return true;
}

}  // namespace

std::optional<PathPattern> PathPattern::Compile(const std::string& p) {
    PathPattern out;
    size_t i = 0;
    while (i < p.size()) {
        if (!IsSpecial(p[i])) {
            // Ordinary characters gather in one piece until a group comes between: `/a/([a-z]+)/b`
            // becomes three pieces.
            if (out._pieces.empty() || out._pieces.back().literal.empty()) out._pieces.emplace_back();
            out._pieces.back().literal += p[i++];
            continue;
        }
        if (p[i] != '(') return std::nullopt;
        Piece g;
        ++i;
        if (i < p.size() && p[i] == '.') {
            g.any = true;
            for (unsigned c = 0; c < 256; ++c) g.allowed[c] = c != '\n' && c != '\r';
            ++i;
        } else if (i < p.size() && p[i] == '[') {
            ++i;
            if (!ParseClass(p, i, g.allowed)) return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (i >= p.size()) return std::nullopt;
        if (p[i] == '*' || p[i] == '+') {
            g.min = p[i] == '+' ? 1 : 0;
            g.max = std::numeric_limits<size_t>::max();
            ++i;
        } else if (p[i] == '{') {
            ++i;
            if (!ParseCount(p, i, g.min)) return std::nullopt;
            g.max = g.min;
            if (i < p.size() && p[i] == ',') {
                ++i;
                if (!ParseCount(p, i, g.max) || g.max < g.min) return std::nullopt;
            }
            if (i >= p.size() || p[i] != '}') return std::nullopt;
            ++i;
        } else {
            return std::nullopt;
        }
        if (i >= p.size() || p[i] != ')') return std::nullopt;
        ++i;
        // A group's literal is empty: a following literal starts a piece of its own.
        out._pieces.push_back(g);
    }
    return out;
}

// Longest run first, then shorter ones: the order in which std::regex tries a greedy group, so
// the captures are the same.
bool PathPattern::MatchFrom(size_t piece, const std::string& path, size_t at, std::vector<size_t>& ends) const {
    if (piece == _pieces.size()) return at == path.size();
    const Piece& p = _pieces[piece];
    if (!p.literal.empty()) {
        // `at` never passes the end of the path, so compare can't throw; a path that is too short
        // just compares unequal.
        if (path.compare(at, p.literal.size(), p.literal) != 0) return false;
        return MatchFrom(piece + 1, path, at + p.literal.size(), ends);
    }
    size_t run = 0;
    while (run < p.max && at + run < path.size() && p.allowed[static_cast<unsigned char>(path[at + run])]) ++run;
    if (run < p.min) return false;
    // Tries lengths from `run` down to `min`, both included. With `([a-z]{1,3})b` on `xbb` the run
    // is 3 and leaves nothing for the literal, then n = 2 succeeds and captures `xb`. A failed try
    // takes its end off again, so `ends` keeps one entry per group.
    for (size_t n = run + 1; n-- > p.min;) {
        ends.push_back(at + n);
        if (MatchFrom(piece + 1, path, at + n, ends)) return true;
        ends.pop_back();
    }
    return false;
}

bool PathPattern::Match(const std::string& path, std::vector<std::string>& groups) const {
    std::vector<size_t> ends;
    ends.reserve(_pieces.size());
    if (!MatchFrom(0, path, 0, ends)) return false;
    // Captures are appended, and only after a full match: a failure leaves `groups` untouched, and
    // the caller must pass it in empty.
    groups.push_back(path);
    size_t g = 0, at = 0;
    for (const Piece& p : _pieces) {
        if (!p.literal.empty()) {
            at += p.literal.size();
            continue;
        }
        groups.push_back(path.substr(at, ends[g] - at));
        at = ends[g++];
    }
    return true;
}

}  // namespace lx::server
