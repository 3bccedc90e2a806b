#include "content/DifficultyCurve.h"

#include <algorithm>
#include <cstdio>

namespace lx {

namespace {
struct KindInfo { ClueKind kind; const char* tag; double base; };
// The bases are the mean ratings a blind solver gave each kind (1 = at a glance, 5 = stuck) over
// 100 cards: a second name for a part rated barely above a plain compound, letters placed on the
// card close behind, sound-alikes a little more, evoked answers more again, and two changes in one
// part the cards that stop people.
constexpr KindInfo kKinds[] = {
    {ClueKind::Literal, "literal", 1.5},       {ClueKind::Position, "position", 1.7},
    {ClueKind::Synonym, "synonym", 1.9},       {ClueKind::SoundAlike, "sound", 2.1},
    {ClueKind::Association, "association", 2.6}, {ClueKind::TwoStep, "twostep", 3.1},
};
constexpr double kPerExtraWord = 0.1, kMaxWordBonus = 0.3;
}  // namespace

std::string DifficultyCurve::Fixed(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

std::optional<ClueKind> DifficultyCurve::ParseKind(const std::string& tag) {
    for (const auto& k : kKinds)
        if (tag == k.tag) return k.kind;
    return std::nullopt;
}

const char* DifficultyCurve::KindTag(ClueKind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind) return k.tag;
    return "?";
}

double DifficultyCurve::Estimate(ClueKind kind, const std::string& answer) {
    double base = 0;
    for (const auto& k : kKinds)
        if (k.kind == kind) base = k.base;
    int extraWords = int(std::count(answer.begin(), answer.end(), ' '));
    return base + std::min(kMaxWordBonus, kPerExtraWord * extraWords);
}

std::string DifficultyCurve::SidecarPath(const std::string& tablePath) {
    auto slash = tablePath.find('/');
    return slash == std::string::npos ? "ClueKinds/" + tablePath
                                      : tablePath.substr(0, slash) + "/ClueKinds" + tablePath.substr(slash);
}

std::vector<DifficultyCurve::Range> DifficultyCurve::Ranges(std::vector<std::pair<int, double>> levels) {
    std::sort(levels.begin(), levels.end());
    std::vector<Range> out;
    std::vector<int> sizes;
    for (size_t i = 0; i < levels.size(); i += kRangeSize) sizes.push_back(int(std::min(levels.size() - i, size_t(kRangeSize))));
    if (sizes.size() > 1 && sizes.back() < kRangeSize / 2) {
        sizes[sizes.size() - 2] += sizes.back();
        sizes.pop_back();
    }
    size_t at = 0;
    for (int n : sizes) {
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += levels[at + i].second;
        out.push_back({levels[at].first, levels[at + n - 1].first, sum / n});
        at += n;
    }
    return out;
}

std::vector<std::string> DifficultyCurve::Dips(const std::vector<Range>& ranges) {
    std::vector<std::string> out;
    for (size_t j = 1; j < ranges.size(); ++j)
        for (size_t i = 0; i < j; ++i)
            if (ranges[j].mean < ranges[i].mean - kDipMargin - 1e-9) {
                out.push_back("levels " + std::to_string(ranges[j].first) + "-" + std::to_string(ranges[j].last) +
                              " (mean " + Fixed(ranges[j].mean) + ") are easier than levels " +
                              std::to_string(ranges[i].first) + "-" + std::to_string(ranges[i].last) + " (mean " +
                              Fixed(ranges[i].mean) + ")");
                break;  // one dip per later range is enough to point at it
            }
    return out;
}

}  // namespace lx
