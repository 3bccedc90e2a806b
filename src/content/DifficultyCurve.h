#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lx {

// How a puzzle's picture leads to its answer, and the difficulty the validator expects from it.
// The tags live in a sidecar table per level table (Data/ClueKinds/<table>), because the level
// tables' column layouts are fixed by the readers and by every save that points into them.
enum class ClueKind {
    Literal,      // every part is named by its plainest name: 🌧️ + 🏹 = RAINBOW
    Position,     // where or how the parts sit says it: MIND over MATTER, a cow above the moon
    Synonym,      // a part must be read by another of its names: 🥈 = SECOND, 🍂 = FALL
    SoundAlike,   // a part stands for a word or letter that sounds the same: 🐝 = BE, 🐋🐋 = WALES
    Association,  // the parts evoke the answer without spelling it: 🤥 + 🪵 = PINOCCHIO
    TwoStep,      // a part must be renamed and then reshaped (by sound or letters): 👅 + A = TONGA
};

class DifficultyCurve {
public:
    static constexpr int kRangeSize = 30;        // the curve is reported in ranges of this many levels
    static constexpr double kDipMargin = 0.25;   // a later range may fall this far below an earlier one
    static constexpr double kHardLead = 0.5;     // hard and extreme tables sit this far above main's last range

    static std::optional<ClueKind> ParseKind(const std::string& tag);
    static const char* KindTag(ClueKind kind);
    static constexpr ClueKind kAllKinds[] = {ClueKind::Literal,    ClueKind::Position,    ClueKind::Synonym,
                                             ClueKind::SoundAlike, ClueKind::Association, ClueKind::TwoStep};
    // The expected difficulty on a blind solver's scale, 1 (a glance) to 5 (stuck): a base per kind, plus a little per extra
    // word, since a longer phrase has to be recalled whole rather than read off the picture.
    static double Estimate(ClueKind kind, const std::string& answer);
    // "Data/Animal" -> "Data/ClueKinds/Animal".
    static std::string SidecarPath(const std::string& tablePath);

    struct Range { int first = 0, last = 0; double mean = 0; };
    // Means over consecutive ranges of kRangeSize levels, in key order; a tail shorter than half a
    // range joins the range before it. `levels` are (key, estimate) pairs in any order.
    static std::vector<Range> Ranges(std::vector<std::pair<int, double>> levels);
    // Each pair of ranges where a later one's mean is below an earlier one's by more than kDipMargin.
    static std::vector<std::string> Dips(const std::vector<Range>& ranges);
    // A mean as the reports print it: two decimals.
    static std::string Fixed(double value);
};

}  // namespace lx
