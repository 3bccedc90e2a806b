/*
 * Runs the content validator over small CSV tables and compares the problems it reports. The
 * fixture points Paths at a temporary assets folder; a test writes a table under Data and hands
 * its spec to a validator, which collects messages. The rules for a single answer are tested
 * without files. Pictures are answered by callbacks, so no image is needed on disk. A validator
 * remembers the tables it has seen, which is how pictures are compared across two of them.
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
    void SetUp() override {
        // The assets folder is a process-wide setting, so the old one is kept for TearDown to put
        // back.
        _saved = Paths::AssetsDir();
        // The process id keeps test programs running at the same time out of each other's folder.
        // Within one process the name is reused, since TearDown removes the folder.
        _dir = fs::temp_directory_path() / ("lx-validate-" + std::to_string(::getpid()));
        fs::create_directories(_dir / "Data");
        Paths::SetAssetsDir(_dir.string());
    }
    void TearDown() override {
        Paths::SetAssetsDir(_saved);
        fs::remove_all(_dir);
    }
    void Write(const std::string& table, const std::string& text) {
        // Binary mode keeps line endings as given, which the carriage return and missing line feed
        // cases depend on. The stream is a temporary, so the file is closed before Check reads it.
        std::ofstream(_dir / "Data" / (table + ".csv"), std::ios::binary) << text;
    }
    // Each call builds a new validator, so problems and remembered rows do not carry over from an
    // earlier table.
    std::vector<std::string> Check(const ContentValidator::TableSpec& spec, ContentValidator::PictureCheck pics = nullptr) {
        ContentValidator v(std::move(pics));
        v.Validate(spec);
        return v.Problems();
    }
    std::string _saved;
    fs::path _dir;
};

const std::string kHeader = "level_no,answer,hint,level_end\n";
// The path has no ".csv", which Write adds to its own name. Keys run from 1 to 2, so two rows are
// needed.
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
    // CheckAnswer returns the text of the problem, so an empty result means the answer is
    // accepted.
    for (const auto& c : cases) EXPECT_EQ(ContentValidator::CheckAnswer(c.answer).empty(), c.ok) << c.answer;
    // Counting from 0, the blank after READING (7 letters) and BETWEEN (7 letters) is at 7 + 1 + 7
    // = 15. It is dropped, so neither row starts or ends with a blank.
    auto rows = ContentValidator::SplitRows("READING BETWEEN THE LINES");
    EXPECT_EQ(rows.first, "READING BETWEEN");
    EXPECT_EQ(rows.second, "THE LINES");
}

TEST_F(ValidatorFixture, CleanTablePasses) {
    Write("T", kHeader + "1,SUNFLOWER,Turns its head,Tall!\n2,RAINBOW,After the rain,Colours!\n");
    EXPECT_TRUE(Check(kTwo).empty());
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
        // Opening the file for writing empties it, so each case replaces the table of the one
        // before.
        Write("T", c.text);
        auto problems = Check(kTwo);
        bool found = false;
        // One matching message is enough; a faulty table may report other problems as well.
        for (auto& p : problems) found |= p.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << "expected \"" << c.message << "\" for:\n" << c.text << "got " << ::testing::PrintToString(problems);
    }
}

TEST_F(ValidatorFixture, MainTableRulesAndPictures) {
    const std::string head = "level_type,level_id,level_no,answer,hint,level_end,riddle_text\n";
    ContentValidator::TableSpec spec{"Data/M", ContentValidator::Kind::Main, 1, 2, "Sprites/PuzzleImages/"};
    // The ids 7 and 8 differ from the level numbers 1 and 2, so the requested paths tell which
    // column was used. BOOK has two O's, which the rule for level 1 refuses.
    Write("M", head + "LX,7,1,BOOK,Read it,Pages, \nCNT,8,2,FRANCE,Baguettes, Oui, \n");
    std::vector<std::string> asked;
    // The callback gets the picture folder plus the id, without an extension, and returns a
    // problem text or an empty string when the picture is fine.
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
    // The second callback describes what a picture shows, and equal descriptions count as the same
    // picture. An unlisted path makes at() throw, which fails the test.
    ContentValidator v(nullptr, [&](const std::string& p) { return shows.at(p); });
    v.Validate(a);
    v.Validate(b);
    // The same answer in another table may share its picture; another answer may not.
    EXPECT_EQ(v.Problems(), (std::vector<std::string>{
                                "Data/A line 3: picture Sprites/A/2 is the same as the one of Data/A line 2 (SUNFLOWER)"}));
}
