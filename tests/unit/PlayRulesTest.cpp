/*
 * Pins down the rules of a round as pure input and output: key lookup, splitting an answer into
 * rows, colouring and revealing letters, star rewards, the time bar, milestones, the rating form
 * and the daily reward. Whatever a rule depends on, such as the current time, the previous bar
 * colour or the set of logged milestones, is passed in by the test, so no case needs stored state.
 * Answers may contain blanks but typed text does not, which is why several cases compare the two
 * by letter count and not by string position.
 */
#include <gtest/gtest.h>

#include <set>

#include "state/PlayRules.h"

namespace lx {

TEST(PlayRules, KeyIndexesSkipBlanksAndUnknownCharacters) {
    // Keys are numbered from 0 along the QWERTY rows, so E is 2, A is 10 and C is 21. The result
    // follows the order of the answer, not of the keyboard.
    EXPECT_EQ(PlayRules::CorrectLettersButtonIndex("HOUSE"), (std::vector<int>{15, 8, 6, 11, 2}));
    EXPECT_EQ(PlayRules::CorrectLettersButtonIndex("A B-C"), (std::vector<int>{10, 23, 21}));
}

TEST(PlayRules, RowSplits) {
    struct Case { std::string answer, first, second; bool two; };
    const std::string twenty = "ABCDEFGHIJ KLMNOPQRS";          // blank at 10
    const std::string blank17 = "ABCDEFGHIJKLMNOPQ RSTU";       // blank at 17
    const std::string blank16And17 = "ABCDEFGHIJKLMNOP QRST";   // blank at 16
    // Positions count from 0, and the blank at the split belongs to neither row. A blank at 17
    // still qualifies, which lets the first row hold 17 letters. Where several blanks qualify the
    // last one wins: "AB CDEFGHIJ KLMNOPQRS" splits at 11, not at 2.
    const std::vector<Case> cases = {
        {"HOUSE", "HOUSE", "", false},
        {"ICE CREAM", "ICE CREAM", "", false},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "", false},  // one word never splits
        {"ABCDEFG IJKLMNOP", "ABCDEFG IJKLMNOP", "", false},                   // 16 characters: one row
        {twenty, "ABCDEFGHIJ", "KLMNOPQRS", true},
        {blank17, "ABCDEFGHIJKLMNOPQ", "RSTU", true},
        {blank16And17, "ABCDEFGHIJKLMNOP", "QRST", true},
        {"AB CDEFGHIJ KLMNOPQRS", "AB CDEFGHIJ", "KLMNOPQRS", true},            // last blank before 17
    };
    for (auto& c : cases) {
        auto rows = PlayRules::SplitRows(c.answer);
        EXPECT_EQ(rows.first, c.first) << c.answer;
        EXPECT_EQ(rows.second, c.second) << c.answer;
        EXPECT_EQ(rows.twoRows, c.two) << c.answer;
    }
    // Nine characters but eight slots, since the blank takes none.
    EXPECT_EQ(PlayRules::LetterSlotCount("ICE CREAM"), 8);
}

TEST(PlayRules, ColouringWalk) {
    struct Case { std::string typed; int correct; std::vector<std::string> words; };
    // The correct count grows by whole words: "IC" gives 0, "ICE" gives 3, and "ICECREA" stays at
    // 3 until the final M makes it 8. The words are the typed text cut where the answer has
    // blanks, and the list stays empty until the first word is right.
    const std::vector<Case> cases = {
        {"IC", 0, {}},
        {"ICE", 3, {"ICE"}},
        {"ICEX", 3, {"ICE", "X"}},          // a wrong letter after a right word keeps it coloured
        {"ICX", 0, {}},
        {"ICECREA", 3, {"ICE", "CREA"}},
        {"ICECREAM", 8, {"ICE", "CREAM"}},
        {"XCECREAM", 0, {}},                // the walk stops at the first wrong letter: no blanks go in
    };
    for (auto& c : cases) {
        auto got = PlayRules::ColourWords("ICE CREAM", c.typed);
        EXPECT_EQ(got.correctSlots, c.correct) << c.typed;
        EXPECT_EQ(got.words, c.words) << c.typed;
    }
    // Three words: the first two coloured, the third still being typed.
    EXPECT_EQ(PlayRules::ColourWords("A BC DEF", "ABCD").correctSlots, 3);
}

TEST(PlayRules, RevealPlans) {
    struct Case { std::string answer, typed; int keep; bool clearAll, wait, press; };
    // keep is the number of leading typed letters that stay, counted without blanks. Everything
    // after the first wrong letter goes as well: "ABXD" against "ABCD" keeps 2 and drops the D
    // although it matches its place. wait is set only when something has to be taken back, and
    // press is false only for an empty answer.
    const std::vector<Case> cases = {
        {"ABC", "", 0, false, false, true},      // nothing typed: first letter at once
        {"ABC", "X", 0, true, true, true},       // wrong first letter: clear all, wait, first letter
        {"ABC", "XB", 0, true, true, true},
        {"ABC", "AX", 1, false, true, true},     // wrong middle letter: take back X, wait, place B
        {"ABC", "AB", 2, false, false, true},    // all right so far: next letter at once
        {"ABCD", "ABXD", 2, false, true, true},  // one word filled and wrong: from the first wrong one
        {"AB CD", "ABC", 3, false, false, true},  // blanks are not typed
        {"AB CD", "ABX", 2, false, true, true},
        {"ab", "A", 1, false, false, true},      // the answer is compared upper-cased
        {"", "", 0, false, false, false},
    };
    for (auto& c : cases) {
        auto p = PlayRules::PlanReveal(c.answer, c.typed);
        EXPECT_EQ(p.keep, c.keep) << c.answer << "/" << c.typed;
        EXPECT_EQ(p.clearAll, c.clearAll) << c.answer << "/" << c.typed;
        EXPECT_EQ(p.wait, c.wait) << c.answer << "/" << c.typed;
        EXPECT_EQ(p.press, c.press) << c.answer << "/" << c.typed;
    }
}

TEST(PlayRules, StarsForClear) {
    using M = GameModes;
    // Stars are paid when the two level numbers match; here that is 2.
    EXPECT_EQ(PlayRules::StarsForClear(M::Lexorra, 12, 12), 2);
    EXPECT_EQ(PlayRules::StarsForClear(M::Lexorra, 12, 5), 0);     // a replay
    EXPECT_EQ(PlayRules::StarsForClear(M::Lexorra, 271, 271), 0);  // the last level
    EXPECT_EQ(PlayRules::StarsForClear(M::MoviesChallengeSet, 3, 3), 2);
    EXPECT_EQ(PlayRules::StarsForClear(M::RiddlesChallengeSet, 3, 3), 2);
    EXPECT_EQ(PlayRules::StarsForClear(M::HardLevelsNonRewarded, 4, 4), 4);
    // Level 20 pays nothing although both numbers match, as 271 does for Lexorra.
    EXPECT_EQ(PlayRules::StarsForClear(M::HardLevelsNonRewarded, 20, 20), 0);
    EXPECT_EQ(PlayRules::StarsForClear(M::HardLevelsRewarded, 0, 0), 4);
    // The daily challenge earns no stars through this rule.
    EXPECT_EQ(PlayRules::StarsForClear(M::DailyChallengeSet, 3, 3), 0);
}

TEST(PlayRules, ExtremeStars) {
    struct Case { bool newest; int previous; float used; int add, stars; };
    // used is the time spent, so smaller is better: on a newest level 10 still earns 6, 25 earns 4
    // and 45 earns 2. In each row stars equals previous plus add, so a replay at 9 with 4 stars
    // adds just the missing 2, and a slow replay takes nothing away.
    const std::vector<Case> cases = {
        {true, 0, 8, 6, 6},   {true, 0, 10, 6, 6}, {true, 0, 25, 4, 4}, {true, 0, 45, 2, 2},
        {true, 0, 60, 2, 2},  // the bar emptied
        {false, 4, 9, 2, 6},  {false, 1, 9, 5, 6}, {false, 1, 20, 3, 4}, {false, 2, 20, 0, 2},
        {false, 1, 40, 0, 1}, {false, 6, 5, 0, 6}, {false, 0, 5, 0, 0},
    };
    for (auto& c : cases) {
        auto a = PlayRules::ExtremeStars(c.newest, c.previous, c.used);
        EXPECT_EQ(a.add, c.add) << c.newest << " " << c.previous << " " << c.used;
        EXPECT_EQ(a.stars, c.stars) << c.newest << " " << c.previous << " " << c.used;
    }
}

TEST(PlayRules, BarColoursOnlyMoveForward) {
    int colour = 0;
    std::vector<int> seen;
    // Steps of 0.5 are exact in binary floating point, so the countdown reaches 0 without drift.
    for (float left = 60; left > 0; left -= 0.5f) {
        // The last colour is fed back in, because the result depends on it as well as on the time
        // left.
        int next = PlayRules::NextBarColour(colour, left);
        if (next != colour) seen.push_back(next);
        colour = next;
    }
    // Exactly two changes over the whole countdown show that no colour is skipped, repeated or
    // left and entered again.
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    // Dropping straight below 30 from colour 0 takes one frame per step.
    EXPECT_EQ(PlayRules::NextBarColour(0, 20), 1);
    EXPECT_EQ(PlayRules::NextBarColour(1, 20), 2);
    // More time left does not bring an earlier colour back.
    EXPECT_EQ(PlayRules::NextBarColour(2, 55), 2);
}

TEST(PlayRules, Milestones) {
    std::set<int> logged;
    // Captures the set by reference, so the inserts below are seen by the later calls.
    auto isLogged = [&](int m) { return logged.count(m) > 0; };
    EXPECT_EQ(PlayRules::MilestoneToLog(10, isLogged, 0), 10);
    logged.insert(10);
    // A milestone already logged is not reported twice.
    EXPECT_EQ(PlayRules::MilestoneToLog(10, isLogged, 0), std::nullopt);
    EXPECT_EQ(PlayRules::MilestoneToLog(50, isLogged, 5000), std::nullopt);  // 20 not logged yet
    logged.insert(20);
    EXPECT_EQ(PlayRules::MilestoneToLog(50, isLogged, 599), std::nullopt);   // too little play time
    // The play time limit is inclusive: 599 is refused above, 600 passes.
    EXPECT_EQ(PlayRules::MilestoneToLog(50, isLogged, 600), 50);
    // 11 is no milestone, so enough play time does not help.
    EXPECT_EQ(PlayRules::MilestoneToLog(11, isLogged, 600), std::nullopt);
}

TEST(PlayRules, RateUsForms) {
    // The first number is matched against the last three. A match with the first of them gives
    // form 1 while both flags are false and 0 once both are true; the other two give form 2 with
    // both flags true.
    EXPECT_EQ(PlayRules::RateUsForm(5, false, false, 5, 15, 30), 1);
    EXPECT_EQ(PlayRules::RateUsForm(5, true, true, 5, 15, 30), 0);
    EXPECT_EQ(PlayRules::RateUsForm(15, true, true, 5, 15, 30), 2);
    EXPECT_EQ(PlayRules::RateUsForm(30, true, true, 5, 15, 30), 2);
    EXPECT_EQ(PlayRules::RateUsForm(15, true, false, 5, 15, 30), 0);
}

TEST(PlayRules, DailyRewardDue) {
    // A fixed moment keeps the result independent of the real clock.
    auto now = DateTime::FromFields(2026, 12, 23, 10);
    EXPECT_FALSE(PlayRules::DailyRewardDue(now.AddHours(-23).ToIso(), now));
    EXPECT_TRUE(PlayRules::DailyRewardDue(now.AddHours(-25).ToIso(), now));
    EXPECT_TRUE(PlayRules::DailyRewardDue("", now));
    // A stamp that cannot be parsed counts as due instead of blocking the reward.
    EXPECT_TRUE(PlayRules::DailyRewardDue("not a date", now));
}

}  // namespace lx
