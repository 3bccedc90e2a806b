/*
 * Checks the shipped puzzle tables and gathers what is wrong with them as text in _problems,
 * rather than stopping at the first mistake. Validate takes one table: ReadRows parses it with the
 * game's own data classes and flattens it into Row records, CheckRows tests those, and CheckKinds
 * joins them with the table's clue-kind sidecar to build a difficulty curve. Three members carry
 * over from table to table: _rows counts rows, _shown remembers pictures already seen, and _curves
 * holds the finished curves. CheckCurveOrder and CurveReport work from _curves, so they belong
 * after the Validate calls.
 */
#include "content/ContentValidator.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "content/ChallengeEndData.h"
#include "content/IData.h"
#include "content/LexorraData.h"
#include "content/RiddlesData.h"
#include "content/WordPetalsData.h"

namespace lx {

namespace {
// Limit for a single word and for an answer shown without a split; the rows of a split answer may
// be one longer, see SplitRows.
constexpr int kMaxLettersPerRow = 16;
// Compared with size(), which counts bytes, so a character that takes three bytes in UTF-8 uses up
// three of the 90.
constexpr size_t kMaxEndTextLength = 90;

std::string Upper(std::string s) {
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// Cuts the text at every non-letter and uppercases the pieces, so "It's ice-cold" gives IT, S,
// ICE, COLD. CheckRows compares hints and answers this way, free of case and punctuation.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : text) {
        if (std::isalpha((unsigned char)ch))
            cur += char(std::toupper((unsigned char)ch));
        else {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        }
    }
    // A text that ends in a letter has no separator after its last word, so that word is added
    // here.
    if (!cur.empty()) out.push_back(cur);
    return out;
}
}  // namespace

// Gives the path, kind, first key, row count and picture prefix of each table. First key and count
// fix the accepted keys: 1 and 271 mean 1..271, while 0 and 20 mean 0..19. The trailing true marks
// a table that CheckCurveOrder expects to be harder than the end of the main one.
std::vector<ContentValidator::TableSpec> ContentValidator::ShippedTables() {
    std::vector<TableSpec> t = {
        {"Data/puzzles_data", Kind::Main, 1, 271, "Sprites/PuzzleImages/"},
        {"Data/Dingbats", Kind::FourColumn, 1, 40, "Sprites/DingbatsPuzzleImages/"},
        {"Data/WordPetals", Kind::WordPetals, 1, 40, ""},
        {"Data/HardLevelsRewarded", Kind::FourColumn, 0, 20, "Sprites/HardLevelsImages/", true},
        {"Data/HardLevelsNonRewarded", Kind::FourColumn, 1, 20, "Sprites/NonRewardedHardLevelImages/", true},
        {"Data/ExtremeLevels", Kind::FourColumn, 1, 20, "Sprites/ExtremeChallengeLevelImages/", true},
        {"Data/DailyChallenge", Kind::FourColumn, 1, 30, "Sprites/DailyChallengeLevelImages/"},
        {"Data/Riddles", Kind::Riddles, 1, 20, ""},
        {"Data/ChallengeEndTexts", Kind::EndTexts, 0, 8, ""},
    };
    // These sets share one layout and differ only by name, which goes into both paths: key 3 of
    // Animal has its picture at Sprites/ChallengePuzzleImages/Animal/3.
    for (const char* set :
         {"Animal", "FruitsAndVeggies", "CarBrands", "GirlNames", "FlowerNames", "BoyNames", "Movies"})
        t.push_back({std::string("Data/") + set, Kind::FourColumn, 1, 20,
                     std::string("Sprites/ChallengePuzzleImages/") + set + "/"});
    return t;
}

// Splits an answer at the last blank that leaves a first row of at most 17 characters, and drops
// that blank. "ONCE UPON A TIME TODAY" has blanks at 4, 9, 11 and 16, so it becomes "ONCE UPON A
// TIME" and "TODAY". Two empty strings mean there is no such blank.
std::pair<std::string, std::string> ContentValidator::SplitRows(const std::string& a) {
    // A blank at index 17 ends a first row of exactly 17 characters, the longest allowed, so it is
    // tried before the shorter ones.
    if (a.size() > 17 && a[17] == ' ') return {a.substr(0, 17), a.substr(18)};
    for (int p = kMaxLettersPerRow; p >= 1; --p)
        if (p < int(a.size()) && a[p] == ' ') return {a.substr(0, p), a.substr(p + 1)};
    return {"", ""};
}

// Returns the first reason the answer cannot be used, or an empty string when it fits. Lower case
// passes, since callers compare answers through Upper.
std::string ContentValidator::CheckAnswer(const std::string& answer) {
    if (answer.empty()) return "empty answer";
    // The test for values below 128 keeps out letters that isalpha may accept beyond ASCII under
    // some locales.
    for (char ch : answer)
        if (!(std::isalpha((unsigned char)ch) && (unsigned char)ch < 128) && ch != ' ')
            return "answer \"" + answer + "\" has a character other than A-Z and blanks";
    // Ruling out stray blanks here means that SplitRows below cannot produce a row that starts or
    // ends with one.
    if (answer.front() == ' ' || answer.back() == ' ' || answer.find("  ") != std::string::npos)
        return "answer \"" + answer + "\" has a leading, trailing or double blank";
    bool multiWord = answer.find(' ') != std::string::npos;
    if (!multiWord) {
        if (answer.size() > size_t(kMaxLettersPerRow))
            return "single word \"" + answer + "\" is longer than 16 letters";
        return "";
    }
    // Up to 16 characters need no split, blanks included; from 17 on, both rows must fit.
    if (answer.size() <= size_t(kMaxLettersPerRow)) return "";
    auto [first, second] = SplitRows(answer);
    if (first.empty()) return "answer \"" + answer + "\" has no blank within its first 17 characters (no row split)";
    if (first.size() > 17 || second.size() > 17)
        return "answer \"" + answer + "\" splits into rows \"" + first + "\" / \"" + second + "\", longer than 17";
    return "";
}

void ContentValidator::Problem(const TableSpec& spec, int line, const std::string& what) {
    _problems.push_back(spec.path + (line > 0 ? " line " + std::to_string(line) : "") + ": " + what);
}

// Problems found in the raw text do not stop the run, but a ContentError does end the checks of
// this table, because there are then no rows to judge.
void ContentValidator::Validate(const TableSpec& spec) {
    std::string text;
    try {
        text = LevelTable::ReadResource(spec.path);
    } catch (const ContentError& e) {
        _problems.push_back(e.what());
        return;
    }
    if (text.find('\r') != std::string::npos) Problem(spec, 0, "carriage return in the table (use LF line endings)");
    // An empty text is tested first because back() is undefined on it; for a table with rows, the
    // row count in CheckRows reports that case.
    if (!text.empty() && text.back() != '\n')
        Problem(spec, 0, "the last row is not followed by a line feed, so it is not read");

    if (spec.kind == Kind::EndTexts) {
        try {
            ChallengeEndData d;
            d.ParseText(text, spec.path);
            // These are the keys the closing texts are stored under, not table names: the Movies
            // table's text is found under MoviesNames.
            for (const char* set : {"Animal", "FruitsAndVeggies", "CarBrands", "GirlNames", "FlowerNames", "BoyNames",
                                    "MoviesNames", "Riddles"}) {
                std::string t = d.GetChallengeEndText(set);
                if (t.empty())
                    Problem(spec, 0, std::string("no closing text for ") + set);
                else if (t.size() > kMaxEndTextLength)
                    Problem(spec, 0, std::string("closing text of ") + set + " is over 90 characters");
            }
            _rows += int(d.Texts().size());
        } catch (const ContentError& e) {
            _problems.push_back(e.what());
        }
        return;
    }
    std::vector<Row> rows;
    try {
        rows = ReadRows(spec, text);
    } catch (const ContentError& e) {
        _problems.push_back(e.what());
        return;
    }
    CheckRows(spec, rows);
    CheckKinds(spec, rows);
}

// Takes the keys and their order from the raw rows but the fields from the data class's getters,
// so the checks see what the game would get. If a key stands twice and parsing accepts it, both
// rows carry the same answer and CheckRows reports a repeat.
std::vector<ContentValidator::Row> ContentValidator::ReadRows(const TableSpec& spec, const std::string& text) {
    std::vector<Row> rows;
    auto rawRows = LevelTable::DataRows(text);
    switch (spec.kind) {
        case Kind::Main: {
            LexorraData d;
            d.ParseText(text, spec.path);
            for (size_t i = 0; i < rawRows.size(); ++i) {
                auto c = LevelTable::GetColumnValues(rawRows[i]);
                int key = LevelTable::ParseInt(c[2]);
                Row r{int(i) + 2,
                      key,
                      d.GetLexorraPuzzlePhrase(key),
                      d.GetLexorraPuzzleHint(key),
                      d.GetLexorraLevelEndText(key),
                      spec.picturePrefix + std::to_string(d.GetLexorraLevelID(key)),
                      {d.GetLexorraLevelType(key), d.GetLexorraRiddleLevelText(key)}};
                rows.push_back(r);
            }
            break;
        }
        case Kind::FourColumn: {
            IData d;
            d.ParseText(text, spec.path);
            for (size_t i = 0; i < rawRows.size(); ++i) {
                int key = LevelTable::ParseInt(LevelTable::GetColumnValues(rawRows[i])[0]);
                rows.push_back({int(i) + 2,
                                key,
                                d.GetPuzzlePhrase(key),
                                d.GetPuzzleHint(key),
                                d.GetLevelEndText(key),
                                spec.picturePrefix.empty() ? "" : spec.picturePrefix + std::to_string(key),
                                {}});
            }
            break;
        }
        case Kind::Riddles: {
            RiddlesData d;
            d.ParseText(text, spec.path);
            for (size_t i = 0; i < rawRows.size(); ++i) {
                int key = LevelTable::ParseInt(LevelTable::GetColumnValues(rawRows[i])[0]);
                rows.push_back({int(i) + 2,
                                key,
                                d.GetRiddlesPuzzlePhrase(key),
                                d.GetRiddlesPuzzleHint(key),
                                d.GetRiddlesLevelEndText(key),
                                "",
                                {d.GetRiddlesRiddleLevelText(key)}});
            }
            break;
        }
        case Kind::WordPetals: {
            WordPetalsData d;
            d.ParseText(text, spec.path);
            for (size_t i = 0; i < rawRows.size(); ++i) {
                int key = LevelTable::ParseInt(LevelTable::GetColumnValues(rawRows[i])[0]);
                auto p = *d.GetPetalsText(key);
                rows.push_back(
                    {int(i) + 2,
                     key,
                     d.GetWordPetalsPuzzlePhrase(key),
                     d.GetWordPetalsPuzzleHint(key),
                     d.GetWordPetalsLevelEndText(key),
                     "",
                     {p.firstWordA, p.firstWordB, p.secondWordA, p.secondWordB, p.thirdWordA, p.thirdWordB}});
            }
            break;
        }
        case Kind::EndTexts:
            break;
    }
    return rows;
}
// Tests the rows one by one, then the table as a whole. One row can add several problems, so a
// single run shows everything to mend.
void ContentValidator::CheckRows(const TableSpec& spec, const std::vector<Row>& rows) {
    _rows += int(rows.size());
    if (int(rows.size()) < spec.count)
        Problem(spec, 0, "has " + std::to_string(rows.size()) + " rows, the mode needs " + std::to_string(spec.count));
    std::set<int> keys;
    std::map<std::string, int> answers;
    for (const Row& r : rows) {
        keys.insert(r.key);
        if (r.key < spec.firstKey || r.key >= spec.firstKey + spec.count)
            Problem(spec, r.line,
                    "key " + std::to_string(r.key) + " outside " + std::to_string(spec.firstKey) + ".." +
                        std::to_string(spec.firstKey + spec.count - 1));
        if (auto why = CheckAnswer(r.answer); !why.empty()) Problem(spec, r.line, why);
        std::string up = Upper(r.answer);
        if (auto [it, fresh] = answers.emplace(up, r.line); !fresh)
            Problem(spec, r.line, "answer " + up + " repeats line " + std::to_string(it->second));
        if (r.hint.empty()) Problem(spec, r.line, "empty hint");
        if (r.levelEnd.empty()) Problem(spec, r.line, "empty closing text");
        if (r.levelEnd.size() > kMaxEndTextLength) Problem(spec, r.line, "closing text is over 90 characters");
        for (const std::string& w : Words(r.answer)) {
            auto hw = Words(r.hint);
            // Words of one or two letters, such as OF or A, may appear in the hint. Whole words
            // are compared, so CAT in the answer does not clash with "cattle".
            if (w.size() >= 3 && std::find(hw.begin(), hw.end(), w) != hw.end())
                Problem(spec, r.line, "hint gives away the answer word " + w);
        }
        if (spec.kind == Kind::Main) {
            const std::string& type = r.extra[0];
            if (type != "LX" && type != "CNT" && type != "MOV" && type != "BRD")
                Problem(spec, r.line, "unknown level_type \"" + type + "\"");
            // Of the accepted types only LX needs no label; a single blank in riddle_text counts
            // as a missing one.
            bool labelled = type.find("CNT") != std::string::npos || type.find("MOV") != std::string::npos ||
                            type.find("BRD") != std::string::npos;
            if (labelled && r.extra[1] == " ")
                Problem(spec, r.line, "a " + type + " level needs its type label in riddle_text");
        }
        if (spec.kind == Kind::Riddles && (r.extra[0].empty() || r.extra[0] == " "))
            Problem(spec, r.line, "empty riddle_text");
        if (spec.kind == Kind::WordPetals)
            for (const std::string& p : r.extra)
                if (p.empty() || CheckAnswer(p) != "" || p.find(' ') != std::string::npos)
                    Problem(spec, r.line, "petal \"" + p + "\" is not one word of A-Z");
        // Both picture hooks are optional. _pictures returns the reason a picture is unfit, or an
        // empty string when there is nothing to report.
        if (!r.picture.empty() && _pictures)
            if (auto why = _pictures(r.picture); !why.empty()) Problem(spec, r.line, why);
        // An empty signature means there is nothing to compare, so the picture is left out of
        // _shown.
        if (!r.picture.empty() && _signature)
            if (std::string sig = _signature(r.picture); !sig.empty()) {
                // _shown outlives this call, so a picture reused in another table is found too.
                // Sharing one is a problem only if the answers differ; the first table validated
                // is the one named in the message.
                auto [it, fresh] = _shown.emplace(sig, Shown{spec.path, r.line, up});
                if (!fresh && it->second.answer != up)
                    Problem(spec, r.line,
                            "picture " + r.picture + " is the same as the one of " + it->second.table + " line " +
                                std::to_string(it->second.line) + " (" + it->second.answer + ")");
            }
    }
    // The row count alone does not prove the keys complete: with keys 1..20 wanted, twenty rows
    // that include a 21 still leave a gap.
    for (int k = spec.firstKey; k < spec.firstKey + spec.count; ++k)
        if (!keys.count(k)) Problem(spec, 0, "no row for key " + std::to_string(k));
    if (spec.kind == Kind::Main) {
        for (const Row& r : rows) {
            if (r.key != 1) continue;
            std::set<char> seen;
            for (char ch : Upper(r.answer)) {
                if (ch == ' ') continue;
                if (!seen.insert(ch).second) {
                    Problem(spec, r.line,
                            std::string("level 1 answer repeats the letter ") + ch +
                                " (the guided level switches typed keys off)");
                    break;
                }
            }
        }
    }
}

// Matches the sidecar's tags to the table's levels in both directions, then turns the matched ones
// into the table's curve.
void ContentValidator::CheckKinds(const TableSpec& spec, const std::vector<Row>& rows) {
    const std::string path = DifficultyCurve::SidecarPath(spec.path);
    std::string text;
    try {
        text = LevelTable::ReadResource(path);
    } catch (const ContentError&) {
        Problem(spec, 0, "no clue kinds (" + path + ")");
        return;
    }
    std::map<int, const Row*> byKey;
    // The map points into rows, which must stay unchanged while it is in use; for a repeated key
    // emplace keeps the first row.
    for (const Row& r : rows) byKey.emplace(r.key, &r);
    auto where = [&](size_t i) { return path + " line " + std::to_string(i + 2) + ": "; };
    Curve curve{spec.path, spec.aboveMain};
    std::vector<std::pair<int, double>> levels;
    std::set<int> tagged;
    auto tagRows = LevelTable::DataRows(text);
    for (size_t i = 0; i < tagRows.size(); ++i) {
        auto c = LevelTable::GetColumnValues(tagRows[i]);
        if (c.size() < 3) {
            _problems.push_back(where(i) + "needs level_no,answer,kind");
            continue;
        }
        int key = LevelTable::ParseInt(c[0]);
        auto kind = DifficultyCurve::ParseKind(c[2]);
        auto row = byKey.find(key);
        // The order matters: row is only dereferenced once it is known to exist, and a key enters
        // tagged only when kind, level and answer all hold. A tag with a wrong answer is therefore
        // reported here and its level again below as having no clue kind.
        if (!kind)
            _problems.push_back(where(i) + "unknown clue kind \"" + c[2] + "\"");
        else if (row == byKey.end())
            _problems.push_back(where(i) + "no level " + std::to_string(key) + " in " + spec.path);
        else if (Upper(c[1]) != Upper(row->second->answer))
            // The answer rides along so that a level moved in its table without its tag is caught.
            _problems.push_back(where(i) + "level " + std::to_string(key) + " is " + Upper(row->second->answer) +
                                " in the table, not " + c[1]);
        else if (!tagged.insert(key).second)
            _problems.push_back(where(i) + "level " + std::to_string(key) + " is tagged twice");
        else {
            levels.push_back({key, DifficultyCurve::Estimate(*kind, Upper(row->second->answer))});
            ++curve.kinds[*kind];
        }
    }
    for (const Row& r : rows)
        if (!tagged.count(r.key)) Problem(spec, r.line, "level " + std::to_string(r.key) + " has no clue kind in " + path);
    // Without a matched level there is no mean to divide out, and the table gets no entry in
    // _curves.
    if (levels.empty()) return;
    if (spec.kind == Kind::Main) {
        // The first ten levels teach the game: none later may be gentler than the hardest of them.
        std::pair<int, double> firstTen{0, 0};
        // The strict comparison keeps the first of equally hard levels for the message.
        for (auto& [k, e] : levels)
            if (k <= 10 && e > firstTen.second) firstTen = {k, e};
        for (auto& [k, e] : levels)
            if (k > 10 && e < firstTen.second - 1e-9)
                Problem(spec, byKey[k]->line,
                        "level " + std::to_string(k) + " (" + DifficultyCurve::Fixed(e) + ") is gentler than level " +
                            std::to_string(firstTen.first) + " of the first ten (" +
                            DifficultyCurve::Fixed(firstTen.second) + ")");
    }
    curve.levels = int(levels.size());
    for (auto& [k, e] : levels) curve.mean += e;
    curve.mean /= double(levels.size());
    curve.ranges = DifficultyCurve::Ranges(levels);
    for (const std::string& dip : DifficultyCurve::Dips(curve.ranges)) Problem(spec, 0, "difficulty dips: " + dip);
    _curves.push_back(std::move(curve));
}

// Compares the mean of each table marked aboveMain with the last range of the main table, not with
// its overall mean. If that range averaged 3.0 and the lead were 0.5, a table would need 3.5.
// Without a curve for mainTable it reports nothing.
void ContentValidator::CheckCurveOrder(const std::string& mainTable) {
    const Curve* main = nullptr;
    for (const Curve& c : _curves)
        if (c.table == mainTable) main = &c;
    if (!main || main->ranges.empty()) return;
    const auto& last = main->ranges.back();
    for (const Curve& c : _curves)
        if (c.aboveMain && c.mean < last.mean + DifficultyCurve::kHardLead - 1e-9)
            _problems.push_back(c.table + ": mean difficulty " + DifficultyCurve::Fixed(c.mean) + " does not lead " + mainTable +
                                " levels " + std::to_string(last.first) + "-" + std::to_string(last.last) + " (" +
                                DifficultyCurve::Fixed(last.mean) + ") by " + DifficultyCurve::Fixed(DifficultyCurve::kHardLead));
}

// Writes two lines per curve: level count, mean and the number of levels of each clue kind
// present, then the mean of each level range.
std::string ContentValidator::CurveReport() const {
    std::ostringstream out;
    for (const Curve& c : _curves) {
        out << c.table << ": " << c.levels << " levels, mean " << DifficultyCurve::Fixed(c.mean) << " |";
        for (ClueKind k : DifficultyCurve::kAllKinds)
            if (auto it = c.kinds.find(k); it != c.kinds.end()) out << " " << DifficultyCurve::KindTag(k) << " " << it->second;
        out << "\n ";
        for (const auto& r : c.ranges) out << " " << r.first << "-" << r.last << ": " << DifficultyCurve::Fixed(r.mean);
        out << "\n";
    }
    return out.str();
}

}  // namespace lx
