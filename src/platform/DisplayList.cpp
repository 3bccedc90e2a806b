/*
 * Works out which screen pixels need repainting by comparing the draw lists of two frames.
 * ComputeDamage pairs quads by owner and sequence number, keeps the longest run of unchanged quads
 * whose order also held, and collects the clipped bounds of the rest. MergeRects then reduces
 * those bounds to a short list. Nothing is kept between calls, so the caller holds the previous
 * frame's list.
 */
#include "platform/DisplayList.h"

#include <algorithm>
#include <unordered_map>

namespace lx {

PixelRect PixelRect::Intersect(const PixelRect& o) const {
    int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::Union(const PixelRect& o) const {
    // An empty side is skipped, not measured, so a union built up from a default rectangle does
    // not stretch to the origin.
    if (Empty()) return o;
    if (o.Empty()) return *this;
    int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    int x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

struct KeyHash {
    size_t operator()(const std::pair<const void*, int>& k) const {
        return std::hash<const void*>()(k.first) * 31u + std::hash<int>()(k.second);
    }
};

// Positions (into `seq`, ignoring -1 entries) of one longest strictly increasing subsequence.
std::vector<bool> LongestIncreasing(const std::vector<int>& seq) {
    std::vector<bool> in(seq.size(), false);
    std::vector<int> tailIdx;               // index into seq of the smallest tail of each length
    std::vector<int> prev(seq.size(), -1);
    for (int j = 0; j < int(seq.size()); ++j) {
        if (seq[j] < 0) continue;
        // Finds the shortest run whose tail is not below this value, then replaces that tail or
        // extends the list. For {0, 2, 1, 3} the 1 replaces the 2 as tail of length two, and
        // following prev back from the 3 marks positions 0, 2 and 3.
        auto it = std::lower_bound(tailIdx.begin(), tailIdx.end(), seq[j],
                                   [&](int idx, int v) { return seq[idx] < v; });
        size_t len = size_t(it - tailIdx.begin());
        prev[j] = len > 0 ? tailIdx[len - 1] : -1;
        if (it == tailIdx.end()) tailIdx.push_back(j);
        else *it = j;
    }
    for (int j = tailIdx.empty() ? -1 : tailIdx.back(); j >= 0; j = prev[j]) in[size_t(j)] = true;
    return in;
}

}  // namespace

std::vector<PixelRect> ComputeDamage(const DisplayList& before, const DisplayList& after, PixelRect area) {
    std::unordered_map<std::pair<const void*, int>, int, KeyHash> index;
    index.reserve(before.size() * 2);
    // emplace keeps the first quad when a key repeats, so a later duplicate in the old list finds
    // no partner and is dirtied.
    for (int i = 0; i < int(before.size()); ++i) index.emplace(std::pair{before[i].owner, before[i].seq}, i);

    std::vector<int> matched(after.size(), -1);
    for (size_t j = 0; j < after.size(); ++j) {
        auto it = index.find({after[j].owner, after[j].seq});
        if (it != index.end() && before[size_t(it->second)].SameLook(after[j])) matched[j] = it->second;
    }
    // Unchanged quads still drawn in the same relative order leave their pixels as they were.
    std::vector<bool> stable = LongestIncreasing(matched);
    std::vector<bool> oldStable(before.size(), false);
    std::vector<PixelRect> damage;
    auto add = [&](const PixelRect& r) {
        PixelRect c = r.Intersect(area);
        if (!c.Empty()) damage.push_back(c);
    };
    for (size_t j = 0; j < after.size(); ++j) {
        if (stable[j]) oldStable[size_t(matched[j])] = true;
        else add(after[j].bounds);
    }
    // A moved quad is dirtied twice: here where it was, and above where it is now.
    for (size_t i = 0; i < before.size(); ++i)
        if (!oldStable[i]) add(before[i].bounds);
    return MergeRects(std::move(damage));
}

std::vector<PixelRect> MergeRects(std::vector<PixelRect> rects, size_t maxRects) {
    if (rects.size() > 128) {
        // A whole-screen change: one rectangle, without quadratic work.
        PixelRect all;
        for (auto& r : rects) all = all.Union(r);
        return {all};
    }
    // Merge pairs that overlap or whose union wastes little; repeat until stable.
    constexpr int kSlack = 8;
    bool merged = true;
    // Each merge restarts the scan, because the grown rectangle may now reach ones already passed.
    // It also removes one entry, so the loop must end.
    while (merged) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size() && !merged; ++j) {
                PixelRect a = rects[i], b = rects[j];
                PixelRect grown{a.x - kSlack, a.y - kSlack, a.w + 2 * kSlack, a.h + 2 * kSlack};
                PixelRect u = a.Union(b);
                // With a slack of 8, a rectangle ending at x = 10 takes in a neighbour starting at
                // 17 but not one at 18. The area test also absorbs empty rectangles, whose area
                // counts as 0.
                if (grown.Intersects(b) || u.Area() <= a.Area() + b.Area()) {
                    rects[i] = u;
                    rects.erase(rects.begin() + long(j));
                    merged = true;
                }
            }
    }
    // Too many pieces: join the pair whose union adds the least area.
    while (rects.size() > maxRects) {
        size_t bi = 0, bj = 1;
        long long best = -1;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                long long cost = rects[i].Union(rects[j]).Area() - rects[i].Area() - rects[j].Area();
                if (best < 0 || cost < best) { best = cost; bi = i; bj = j; }
            }
        rects[bi] = rects[bi].Union(rects[bj]);
        rects.erase(rects.begin() + long(bj));
    }
    return rects;
}

}  // namespace lx
