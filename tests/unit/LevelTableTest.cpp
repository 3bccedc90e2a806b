/*
 * Feeds short texts straight to the level table readers and checks what they keep, what they
 * refuse and what they answer for absent keys. ParseText skips the first line as a header, splits
 * each later line into columns and stores the row under its key, after which the getters look rows
 * up by that key. The second argument to ParseText is the name that error messages quote.
 * Duplicate keys and short rows throw ContentError, whereas a key that is not there gives a
 * default value.
 */
#include <gtest/gtest.h>

#include "content/ChallengeEndData.h"
#include "content/IDataReaders.h"
#include "content/LexorraData.h"
#include "content/RiddlesData.h"
#include "content/WordPetalsData.h"

using namespace lx;
using Cols = std::vector<std::string>;

// A row counts once its line feed is read. Without the final one, the SUN row is dropped silently
// and the table is empty, with no error raised.
TEST(LevelTable, HeaderAndFinalLineFeedRule) {
    IData withLf, withoutLf, headerOnly;
    withLf.ParseText("level_no,answer,hint,level_end\n1,SUN,hot,bye\n", "t");
    withoutLf.ParseText("level_no,answer,hint,level_end\n1,SUN,hot,bye", "t");
    headerOnly.ParseText("level_no,answer,hint,level_end\n", "t");
    EXPECT_EQ(withLf.FileData().size(), 1u);
    EXPECT_EQ(withLf.GetPuzzlePhrase(1), "SUN");
    EXPECT_EQ(withoutLf.FileData().size(), 0u) << "the last row must end with a line feed";
    EXPECT_EQ(headerOnly.FileData().size(), 0u);
}

// Rows are cut at the line feed alone, so with Windows line ends the last column keeps its
// carriage return and a comparison with "bye" would fail.
TEST(LevelTable, CarriageReturnStaysInLastField) {
    IData d;
    d.ParseText("h\r\n1,SUN,hot,bye\r\n", "t");
    EXPECT_EQ(d.GetLevelEndText(1), "bye\r");
}

// A quote anywhere in the row changes how empty fields are treated, and a dropped field shifts the
// later columns to the left. After the first quoted field, commas split again even inside quotes,
// so "C, D" becomes two columns and a row of four fields yields five.
TEST(LevelTable, ColumnSplitterCases) {
    struct Case { const char* row; Cols cols; };
    const Case cases[] = {
        {"5,\"A, B\",hint,end", {"5", "A, B", "hint", "end"}},                    // quoted comma kept
        {"5,,hint,end", {"5", "", "hint", "end"}},                                // empty field kept without quotes
        {"5,,\"hint\",end", {"5", "hint", "end"}},                                // ... but vanishes in a quoted row
        {"1,\"A, B\",\"C, D\",x", {"1", "A, B", "C", " D", "x"}},                  // only the first quote protects
        {"7,\"\",h,e", {"7", "", "h", "e"}},                                      // empty quoted field stays
        {" 3 , a ,b,c", {" 3 ", " a ", "b", "c"}},                                // nothing trimmed
    };
    for (const auto& c : cases) EXPECT_EQ(LevelTable::GetColumnValues(c.row), c.cols) << c.row;
}

// Blanks around a number are accepted, but one stray letter makes the whole text 0, so "12a" is
// not read as 12. A number too large for an int gives 0 as well instead of wrapping.
TEST(LevelTable, ParseIntIsLenient) {
    struct Case { const char* text; int value; };
    const Case cases[] = {{"12", 12}, {" 7 ", 7}, {"-3", -3}, {"x", 0}, {"", 0}, {"12a", 0}, {"99999999999", 0}, {"2147483647", 2147483647}};
    for (const auto& c : cases) EXPECT_EQ(LevelTable::ParseInt(c.text), c.value) << c.text;
}

TEST(LevelTable, ContentErrorsNameFileAndLine) {
    IData d;
    try {
        d.ParseText("h\n1,A,b,c\n2,B,c,d\n1,C,d,e\n", "Data/Animal");
        FAIL() << "duplicate key accepted";
    } catch (const ContentError& e) {
        EXPECT_STREQ(e.what(), "Data/Animal line 4: duplicate level_no 1");
    }
    LexorraData lx;
    try {
        lx.ParseText("h\nLX,1,1,SUN,hint\n", "Data/puzzles_data");
        FAIL() << "short row accepted";
    } catch (const ContentError& e) {
        EXPECT_STREQ(e.what(), "Data/puzzles_data line 2: row has 5 columns, needs 7");
    }
    // A quoted row whose empty field vanished is short too, never read out of range.
    WordPetalsData wp;
    // Ten fields are written here, but the empty one drops out because the row has a quote,
    // leaving nine.
    EXPECT_THROW(wp.ParseText("h\n1,FIRE,\"a, b\",,CAMP,WORK,BON,PLACE,WILD,FLY\n", "w"), ContentError);
}

// Rows are looked up by level_no, the third column, not by level_id: key 1 returns id 40. An id
// that cannot be parsed gives 0 and an absent key gives -1, so callers can tell the two apart.
TEST(LevelTable, LexorraRowsAndAbsentKeys) {
    LexorraData d;
    d.ParseText("level_type,level_id,level_no,answer,hint,level_end,riddle_text\n"
                "LX,40,1,Sunflower,Turns to the sun,Tall!,\n"
                "CNT,41,2,FRANCE,Bread and cheese,Oui,COUNTRY\n"
                "LX,x,3,RAINBOW,\"After rain, colours\",Nice, \n",
                "t");
    EXPECT_EQ(d.GetLexorraLevelID(1), 40);
    EXPECT_EQ(d.GetLexorraPuzzlePhrase(1), "Sunflower");
    EXPECT_EQ(d.GetLexorraRiddleLevelText(1), " ") << "empty riddle_text reads back as a blank";
    EXPECT_EQ(d.GetLexorraRiddleLevelText(2), "COUNTRY");
    EXPECT_EQ(d.GetLexorraLevelType(2), "CNT");
    EXPECT_EQ(d.GetLexorraLevelID(3), 0) << "a level_id that does not parse is 0";
    EXPECT_EQ(d.GetLexorraPuzzleHint(3), "After rain, colours");
    EXPECT_EQ(d.GetLexorraRiddleLevelText(3), " ");
    EXPECT_EQ(d.GetLexorraLevelID(99), -1);
    EXPECT_EQ(d.GetLexorraPuzzlePhrase(99), "");
    EXPECT_EQ(d.GetLexorraLevelType(99), "");
}

// The riddle sits in the last column and may hold a comma because it is the first quoted field of
// its row. Absent keys answer differently by reader: -1 for a riddle id, no value for petals, and
// an empty string for an end text.
TEST(LevelTable, RiddlesPetalsAndEndTexts) {
    RiddlesData r;
    r.ParseText("h\n4,PIANO,Music,Play on,\"What has keys, but no locks?\"\n", "t");
    EXPECT_EQ(r.GetRiddlesRiddleLevelText(4), "What has keys, but no locks?");
    EXPECT_EQ(r.GetRiddlesLevelID(4), 4);
    EXPECT_EQ(r.GetRiddlesLevelID(5), -1);

    WordPetalsData w;
    w.ParseText("h\n1,FIRE,Hot,Warm,CAMP,WORK,BON,PLACE,WILD,FLY\n", "t");
    auto petals = w.GetPetalsText(1);
    ASSERT_TRUE(petals.has_value());
    EXPECT_EQ(petals->firstWordA, "CAMP");
    EXPECT_EQ(petals->thirdWordB, "FLY");
    EXPECT_FALSE(w.GetPetalsText(2).has_value());

    ChallengeEndData e;
    e.ParseText("challenge_set_name,challenge_end_text\nMoviesNames,Curtain call!\nAnimal,Wild!\n", "t");
    EXPECT_EQ(e.GetChallengeEndText("MoviesNames"), "Curtain call!");
    // Set names must match in full; "Movies" does not find the row for "MoviesNames".
    EXPECT_EQ(e.GetChallengeEndText("Movies"), "");
}
