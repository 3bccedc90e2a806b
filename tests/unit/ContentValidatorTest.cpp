/*
 * Runs the content checks on small tables: answer rules, table shape, hints, pictures, clue kinds
 * and the difficulty curve. The fixture points the global assets folder at a temporary one, the
 * tests write tables and clue-kind sidecars there, and a ContentValidator reads them back and
 * collects its findings as strings. Tests for a single fault search those strings for a fragment,
 * since the same table may raise others; the shared-picture and curve tests compare the whole
 * list. Comparing tables needs one validator that has seen them both, and CheckCurveOrder is
 * called after the tables have been validated. DifficultyCurve is also tested directly, without
 * files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "content/ContentValidator.h"
#include "platform/Paths.h"

using namespace lx;
namespace fs = std::filesystem;

namespace {
// A throwaway assets folder holding one table.
class ValidatorFixture : public ::testing::Test {
protected:
    // The assets folder is a process-wide setting, so the old value is kept for TearDown. The
    // process id in the name keeps test programs running at the same time out of each other's
    // folder.
    void SetUp() override {
        _saved = Paths::AssetsDir();
        _dir = fs::temp_directory_path() / ("lx-validate-" + std::to_string(::getpid()));
        fs::create_directories(_dir / "Data");
        Paths::SetAssetsDir(_dir.string());
    }
    void TearDown() override {
        Paths::SetAssetsDir(_saved);
        fs::remove_all(_dir);
    }
    // Binary mode stores the bytes as given, which the cases on carriage returns and on the
    // missing last line feed depend on. The temporary stream closes at the end of the statement,
    // so the table is complete on disk before a validator opens it.
    void Write(const std::string& table, const std::string& text) {
        std::ofstream(_dir / "Data" / (table + ".csv"), std::ios::binary) << text;
    }
    // The table's clue-kind sidecar: "level_no,answer,kind" rows after the header.
    void WriteKinds(const std::string& table, const std::string& rows) {
        fs::create_directories(_dir / "Data" / "ClueKinds");
        std::ofstream(_dir / "Data" / "ClueKinds" / (table + ".csv"), std::ios::binary) << "level_no,answer,kind\n" + rows;
    }
    // Takes a new validator for each call, so nothing remembered from an earlier table can colour
    // the result. Tests that compare tables with each other keep a validator of their own instead.
    std::vector<std::string> Check(const ContentValidator::TableSpec& spec, ContentValidator::PictureCheck pics = nullptr) {
        ContentValidator v(std::move(pics));
        v.Validate(spec);
        return v.Problems();
    }
    std::string _saved;
    fs::path _dir;
};

const std::string kHeader = "level_no,answer,hint,level_end\n";
// Keys 1 to 2 are both required: one row is too few, and key 3 lies outside the range.
const ContentValidator::TableSpec kTwo{"Data/T", ContentValidator::Kind::FourColumn, 1, 2, ""};
}  // namespace

TEST(ContentRules, AnswerRulesAndRowSplit) {
    struct Case { const char* answer; bool ok; };
    const Case cases[] = {
        {"SUNFLOWER", true},
        {"ICE CREAM", true},
        {"READING BETWEEN THE LINES", true},     // blank at 15 -> "READING BETWEEN" / "THE LINES"
        {"ABCDEFGHIJKLMNOPQ RS", true},          // character 17 is a blank: 17 + rest
        {"ABCDEFGHIJKLMNOPQR ST", false},        // first blank after position 17: no defined split
        {"ROCK N ROLL", true},
        {"DON'T", false},
        {"TWO  BLANKS", false},
        {" LEADING", false},
        {"SUPERCALIFRAGILISTIC", false},         // one word over 16 letters
        {"", false},
    };
    // CheckAnswer returns the complaint as text, so an empty result means that the answer is
    // accepted.
    for (const auto& c : cases) EXPECT_EQ(ContentValidator::CheckAnswer(c.answer).empty(), c.ok) << c.answer;
    // Counting from 0, READING fills 0-6, a blank is at 7 and BETWEEN fills 8-14. The cut falls on
    // the blank at 15, which goes into neither row.
    auto rows = ContentValidator::SplitRows("READING BETWEEN THE LINES");
    EXPECT_EQ(rows.first, "READING BETWEEN");
    EXPECT_EQ(rows.second, "THE LINES");
}

TEST_F(ValidatorFixture, CleanTablePasses) {
    Write("T", kHeader + "1,SUNFLOWER,Turns its head,Tall!\n2,RAINBOW,After the rain,Colours!\n");
    WriteKinds("T", "1,SUNFLOWER,literal\n2,RAINBOW,literal\n");
    // The second Check runs on failure alone, to print the problems.
    EXPECT_TRUE(Check(kTwo).empty()) << ::testing::PrintToString(Check(kTwo));
}

TEST_F(ValidatorFixture, EachFaultGivesAClearMessage) {
    struct Case { std::string text; std::string message; };
    const Case cases[] = {
        {kHeader + "1,SUN,Hot star,Bright\n", "Data/T: has 1 rows, the mode needs 2"},
        {kHeader + "1,SUN,Hot star,Bright\n1,MOON,Night light,Pale\n", "Data/T line 3: duplicate level_no 1"},
        {kHeader + "1,SUN,Hot star,Bright\n2,MOON,Night light\n", "Data/T line 3: row has 3 columns, needs 4"},
        {kHeader + "1,SUN,Hot star,Bright\n3,MOON,Night light,Pale\n", "Data/T line 3: key 3 outside 1..2"},
        {kHeader + "1,SUN,Hot star,Bright\n2,SUN,Hot star again,Bright\n", "Data/T line 3: answer SUN repeats line 2"},
        {kHeader + "1,SUN-DAY,Hot star,Bright\n2,MOON,Night light,Pale\n", "has a character other than A-Z and blanks"},
        {kHeader + "1,SUN,The sun is hot,Bright\n2,MOON,Night light,Pale\n", "Data/T line 2: hint gives away the answer word SUN"},
        {kHeader + "1,SUN,Hot star,Bright\r\n2,MOON,Night light,Pale\r\n", "Data/T: carriage return in the table"},
        {kHeader + "1,SUN,Hot star,Bright\n2,MOON,Night light,Pale", "the last row is not followed by a line feed"},
    };
    for (const auto& c : cases) {
        Write("T", c.text);
        auto problems = Check(kTwo);
        bool found = false;
        // No sidecar is written in this test, so the missing clue kinds are reported next to the
        // fault in question. That is why one matching message is enough and the list is not
        // compared as a whole.
        for (auto& p : problems) found |= p.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << "expected \"" << c.message << "\" for:\n" << c.text << "got " << ::testing::PrintToString(problems);
    }
}

TEST_F(ValidatorFixture, MainTableRulesAndPictures) {
    const std::string head = "level_type,level_id,level_no,answer,hint,level_end,riddle_text\n";
    ContentValidator::TableSpec spec{"Data/M", ContentValidator::Kind::Main, 1, 2, "Sprites/PuzzleImages/"};
    // The ids 7 and 8 differ from the level numbers 1 and 2 on purpose: the paths asked for below
    // show which of the two names the picture.
    Write("M", head + "LX,7,1,BOOK,Read it,Pages, \nCNT,8,2,FRANCE,Baguettes, Oui, \n");
    std::vector<std::string> asked;
    // The callback answers with a complaint, or with empty text when the picture is fine. The
    // validator puts the table and line in front of it, as the last expectation shows.
    auto problems = Check(spec, [&](const std::string& p) {
        asked.push_back(p);
        return p.ends_with("/8") ? std::string("picture Sprites/PuzzleImages/8 is missing") : std::string();
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"Sprites/PuzzleImages/7", "Sprites/PuzzleImages/8"})) << "pictures by level_id";
    std::string all = ::testing::PrintToString(problems);
    EXPECT_NE(all.find("line 2: level 1 answer repeats the letter O"), std::string::npos) << all;
    EXPECT_NE(all.find("line 3: a CNT level needs its type label"), std::string::npos) << all;
    EXPECT_NE(all.find("line 3: picture Sprites/PuzzleImages/8 is missing"), std::string::npos) << all;
}

TEST_F(ValidatorFixture, APictureShownForTwoDifferentAnswersIsAProblem) {
    // Pictures 1 and 2 of table A and picture 1 of table B draw the same thing.
    const std::map<std::string, std::string> shows = {
        {"Sprites/A/1", "sun+flower"}, {"Sprites/A/2", "sun+flower"}, {"Sprites/B/1", "sun+flower"},
        {"Sprites/B/2", "rain+bow"}};
    ContentValidator::TableSpec a{"Data/A", ContentValidator::Kind::FourColumn, 1, 2, "Sprites/A/"};
    ContentValidator::TableSpec b{"Data/B", ContentValidator::Kind::FourColumn, 1, 2, "Sprites/B/"};
    Write("A", kHeader + "1,SUNFLOWER,Turns its head,Tall!\n2,DAISY,Small and white,Fresh!\n");
    Write("B", kHeader + "1,SUNFLOWER,Turns its head,Tall!\n2,RAINBOW,After the rain,Colours!\n");
    // Both tables get complete sidecars, because a missing clue kind would add a problem and the
    // whole list is compared below.
    WriteKinds("A", "1,SUNFLOWER,literal\n2,DAISY,literal\n");
    WriteKinds("B", "1,SUNFLOWER,literal\n2,RAINBOW,literal\n");
    // The second callback describes what a picture shows, and equal text counts as the same
    // picture. at() throws for a path that is not in the map, so a request for an unexpected
    // picture fails the test.
    ContentValidator v(nullptr, [&](const std::string& p) { return shows.at(p); });
    // One validator takes both tables, so the pictures of A are known when B is checked. Three
    // pictures look alike, yet A/1 and B/1 both stand for SUNFLOWER, which leaves DAISY in A as
    // the one problem.
    v.Validate(a);
    v.Validate(b);
    // The same answer in another table may share its picture; another answer may not.
    EXPECT_EQ(v.Problems(), (std::vector<std::string>{
                                "Data/A line 3: picture Sprites/A/2 is the same as the one of Data/A line 2 (SUNFLOWER)"}));
}

TEST(DifficultyCurve, EstimatesRangesAndDips) {
    using C = DifficultyCurve;
    EXPECT_DOUBLE_EQ(C::Estimate(ClueKind::Literal, "RAINBOW"), 1.5);
    EXPECT_DOUBLE_EQ(C::Estimate(ClueKind::TwoStep, "TONGA"), 3.1);
    EXPECT_DOUBLE_EQ(C::Estimate(ClueKind::Synonym, "SECOND HAND"), 2.0);
    // A second word adds 0.1, as HARD (1.5) and HARD A (1.6) show further down. Here four extra
    // words add just 0.3, from 1.5 to 1.8.
    EXPECT_DOUBLE_EQ(C::Estimate(ClueKind::Literal, "A PENNY FOR YOUR THOUGHTS"), 1.8) << "the word bonus is capped";
    // Turns each kind into its tag and back. The tags are matched by exact case, so the
    // capitalised form below gives no kind.
    for (ClueKind k : C::kAllKinds) EXPECT_EQ(C::ParseKind(C::KindTag(k)), k);
    EXPECT_FALSE(C::ParseKind("Literal").has_value());
    EXPECT_EQ(C::SidecarPath("Data/Animal"), "Data/ClueKinds/Animal");

    // 71 levels: 1-30, then 31-71 (a tail of 11 joins the range before it).
    std::vector<std::pair<int, double>> levels;
    // The levels go in from 71 down to 1, so the expected ranges also show that the input need not
    // be sorted.
    for (int k = 71; k >= 1; --k) levels.push_back({k, k <= 30 ? 1.0 : 2.0});
    auto ranges = C::Ranges(levels);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].first, 31);
    EXPECT_EQ(ranges[1].last, 71);
    EXPECT_DOUBLE_EQ(ranges[1].mean, 2.0);
    EXPECT_TRUE(C::Dips(ranges).empty());
    // A range may fall back a little, not by more than the margin, against any earlier range.
    std::vector<C::Range> wavy = {{1, 30, 1.0}, {31, 60, 2.0}, {61, 90, 1.8}, {91, 120, 1.7}};
    // 61-90 lies 0.2 under the 2.0 of 31-60 and passes. 91-120 is just 0.1 under its neighbour but
    // 0.3 under 31-60, so it is reported against that earlier, harder range.
    auto dips = C::Dips(wavy);
    ASSERT_EQ(dips.size(), 1u) << ::testing::PrintToString(dips);
    EXPECT_EQ(dips[0], "levels 91-120 (mean 1.70) are easier than levels 31-60 (mean 2.00)");
}

TEST_F(ValidatorFixture, ClueKindSidecarFaults) {
    // The table itself is sound and stays the same for all cases, so the faults come from the
    // sidecar. Where a tag is missing there is no sidecar line to name, and the message points at
    // the table's line instead.
    Write("T", kHeader + "1,SUNFLOWER,Turns its head,Tall!\n2,RAINBOW,After the rain,Colours!\n");
    struct Case { const char* rows; const char* message; };
    const Case cases[] = {
        {nullptr, "Data/T: no clue kinds (Data/ClueKinds/T)"},
        {"1,SUNFLOWER,literal\n2,RAINBOW,pun\n", "Data/ClueKinds/T line 3: unknown clue kind \"pun\""},
        // a level moved in its table without its tag
        {"1,RAINBOW,literal\n2,SUNFLOWER,literal\n", "Data/ClueKinds/T line 2: level 1 is SUNFLOWER in the table, not RAINBOW"},
        {"1,SUNFLOWER,literal\n2,RAINBOW,literal\n3,SNOWMAN,literal\n", "Data/ClueKinds/T line 4: no level 3 in Data/T"},
        {"1,SUNFLOWER,literal\n", "Data/T line 3: level 2 has no clue kind in Data/ClueKinds/T"},
        {"1,SUNFLOWER,literal\n1,SUNFLOWER,synonym\n2,RAINBOW,literal\n", "level 1 is tagged twice"},
        {"1,SUNFLOWER\n2,RAINBOW,literal\n", "Data/ClueKinds/T line 2: needs level_no,answer,kind"},
    };
    for (const auto& c : cases) {
        // The case without rows needs the sidecar to be absent, not empty, and a file from the
        // previous case must not linger. WriteKinds creates the folder again when it is needed.
        fs::remove_all(_dir / "Data" / "ClueKinds");
        if (c.rows) WriteKinds("T", c.rows);
        auto problems = Check(kTwo);
        bool found = false;
        for (auto& p : problems) found |= p.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << "expected \"" << c.message << "\", got " << ::testing::PrintToString(problems);
    }
}

TEST_F(ValidatorFixture, CurveDipsAndHardTablesBelowMainAreProblems) {
    // A 60-level main table whose second half is easier than its first, and a hard table that
    // is harder than the main table's last range but by less than the lead it needs.
    const std::string head = "level_type,level_id,level_no,answer,hint,level_end,riddle_text\n";
    std::string main = head, mainKinds, hard = kHeader, hardKinds;
    for (int k = 1; k <= 60; ++k) {
        // Two letters derived from k make the answers distinct, since a repeated answer would be a
        // problem of its own: k = 27 gives WORDBB, k = 28 WORDBC.
        std::string answer = "WORD" + std::string(1, char('A' + k / 26)) + std::string(1, char('A' + k % 26));
        if (k == 1) answer = "RAINBOW";
        main += "LX," + std::to_string(k) + "," + std::to_string(k) + "," + answer + ",Hint,End, \n";
        // Levels 11-30 are sound and the rest literal, which gives means of 1.90 for 1-30 and 1.50
        // for 31-60. The first ten stay literal at 1.5, so later levels of 1.5 are not gentler
        // than any of them and no further message appears.
        mainKinds += std::to_string(k) + "," + answer + "," + (k <= 30 && k > 10 ? "sound" : "literal") + "\n";
    }
    for (int k = 1; k <= 2; ++k) {
        std::string answer = k == 1 ? "HARD A" : "HARD";  // 1.6 and 1.5: not below 31-60, short of the lead
        hard += std::to_string(k) + "," + answer + ",Hint,End\n";
        hardKinds += std::to_string(k) + "," + answer + ",literal\n";
    }
    Write("M", main);
    WriteKinds("M", mainKinds);
    Write("H", hard);
    WriteKinds("H", hardKinds);
    ContentValidator v;
    v.Validate({"Data/M", ContentValidator::Kind::Main, 1, 60, ""});
    v.Validate({"Data/H", ContentValidator::Kind::FourColumn, 1, 2, "", true});
    // Needs both tables validated first. The hard mean is (1.6 + 1.5) / 2 = 1.55, a lead of 0.05
    // over the main table's last range where 0.50 is required. The yardstick is that range, not
    // the main table's overall mean of 1.70.
    v.CheckCurveOrder("Data/M");
    EXPECT_EQ(v.Problems(), (std::vector<std::string>{
                                "Data/M: difficulty dips: levels 31-60 (mean 1.50) are easier than levels 1-30 (mean 1.90)",
                                "Data/H: mean difficulty 1.55 does not lead Data/M levels 31-60 (1.50) by 0.50"}));
    std::string report = v.CurveReport();
    EXPECT_NE(report.find("Data/M: 60 levels, mean 1.70 | literal 40 sound 20"), std::string::npos) << report;
    EXPECT_NE(report.find("1-30: 1.90 31-60: 1.50"), std::string::npos) << report;
}

TEST_F(ValidatorFixture, NoLaterMainLevelIsGentlerThanTheFirstTen) {
    const std::string head = "level_type,level_id,level_no,answer,hint,level_end,riddle_text\n";
    const char* answers[] = {"RAINBOW", "SUNFLOWER", "SECOND HAND", "SNOWMAN", "HONEYBEE", "DOORBELL",
                             "TREEHOUSE", "COWBOY", "BULLFROG", "HORSESHOE", "WALES", "SEAHORSE"};
    std::string main = head, kinds;
    for (int k = 1; k <= 12; ++k) {
        std::string a = answers[k - 1], n = std::to_string(k);
        main += "LX," + n + "," + n + "," + a + ",Hint,End, \n";
        // Level 3 becomes the hardest of the first ten at 2.00. The literal levels 4 to 10 are
        // gentler than it, but the rule starts after the tenth level, so they raise nothing.
        kinds += n + "," + a + "," + (k == 3 ? "synonym" : k == 11 ? "sound" : "literal") + "\n";
    }
    Write("M", main);
    WriteKinds("M", kinds);
    auto problems = Check({"Data/M", ContentValidator::Kind::Main, 1, 12, ""});
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "Data/M line 13: level 12 (1.50) is gentler than level 3 of the first ten (2.00)"}));
}
