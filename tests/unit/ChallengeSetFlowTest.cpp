/*
 * Checks how an accepted challenge set is tracked: when its level pointer moves, when a set is
 * offered, and what entering it changes. Everything passes through the static values of
 * GlobalData, which the tests fill in before calling ChallengeSetFlow and read back afterwards.
 * Sets are numbered 0 to 7, with -1 for none, and a pointer of 21 means that all 20 levels are
 * done.
 */
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "flows/ChallengeSetFlow.h"

using namespace lx;
using G = GlobalData;
using M = GameModes;

namespace {
using ChallengeSetFlowTest = lx::test::GlobalDataTest;

// The pointer moves only if the mode belongs to the accepted set and the cleared level equals the
// pointer. With pointer 5, clearing 5 gives 6, while clearing 3 leaves 5.
TEST_F(ChallengeSetFlowTest, OnlyTheAcceptedSetsOwnLevelMovesItsPointer) {
    struct Case {
        int accepted;
        M mode;
        int pointer, cleared, expect;
    } cases[] = {
        {2, M::CarBrandsChallengeSet, 5, 5, 6},     // the set's level: on to the next
        {2, M::CarBrandsChallengeSet, 20, 20, 21},  // the last: done, end screen owed
        {2, M::CarBrandsChallengeSet, 5, 3, 5},     // an earlier one from the levels list
        {2, M::CarBrandsChallengeSet, 21, 20, 21},  // already done
        {2, M::AnimalChallengeSet, 5, 5, 5},        // the same level of another set's mode
        {-1, M::CarBrandsChallengeSet, 5, 5, 5},    // no set accepted
        {7, M::RiddlesChallengeSet, 1, 1, 2},
        {6, M::MoviesChallengeSet, 9, 9, 10},
    };
    for (const Case& c : cases) {
        G::SetCurrentChallengeSet(c.accepted);
        G::SetCurrentChallengeSetCurrentLevel(c.pointer);
        ChallengeSetFlow::AdvanceOnCompletion(c.mode, c.cleared);
        EXPECT_EQ(G::CurrentChallengeSetCurrentLevel(), c.expect)
            << "set " << c.accepted << " mode " << int(c.mode) << " cleared " << c.cleared;
    }
}

TEST_F(ChallengeSetFlowTest, OfferSkipsClearedSetsAndWaitsForItsCount) {
    G::SetChallengeSetToShow(6);
    EXPECT_EQ(ChallengeSetFlow::OfferableSet(), 6);
    G::SetChallengeSetCleared(6);
    G::SetChallengeSetCleared(7);
    // The search starts at 6, finds 6 and 7 cleared, and goes on from 0.
    EXPECT_EQ(ChallengeSetFlow::OfferableSet(), 0);  // wraps round past the cleared ones
    G::SetChallengeOfferLevelCounter(9);
    EXPECT_FALSE(ChallengeSetFlow::OfferDue(10));
    G::SetChallengeOfferLevelCounter(10);
    EXPECT_TRUE(ChallengeSetFlow::OfferDue(10));
    for (int set = 0; set < 8; ++set) G::SetChallengeSetCleared(set);
    EXPECT_EQ(ChallengeSetFlow::OfferableSet(), -1);
    // The counter still stands at 10, so only the lack of an uncleared set holds the offer back.
    EXPECT_FALSE(ChallengeSetFlow::OfferDue(10));  // nothing left to offer
    G::SetCurrentChallengeSet(3);
    EXPECT_TRUE(ChallengeSetFlow::OfferDue(10));  // but an accepted set can be continued
}

TEST_F(ChallengeSetFlowTest, EnteringTheSetPutsItsModeOnTheSetsLevel) {
    G::SetCurrentChallengeSet(2);
    G::SetCurrentChallengeSetCurrentLevel(7);
    G::SetPlayerCarBrandsChallengeLevel("3");
    G::SetPlayerCurrentCarBrandsChallengeLevel("2");
    ChallengeSetFlow::EnterAcceptedSet();
    EXPECT_EQ(G::CurrentGameMode, M::CarBrandsChallengeSet);
    // Levels are stored as text. The set's pointer of 7 replaces both the mode's current level, 2,
    // and its reached level, 3.
    EXPECT_EQ(G::PlayerCurrentCarBrandsChallengeLevel(), "7");
    EXPECT_EQ(G::PlayerCarBrandsChallengeLevel(), "7");
    EXPECT_TRUE(ChallengeSetFlow::PlayingAcceptedSet());
    EXPECT_FALSE(ChallengeSetFlow::AcceptedSetFinished());
    G::SetCurrentChallengeSetCurrentLevel(21);
    EXPECT_TRUE(ChallengeSetFlow::AcceptedSetFinished());
}

}  // namespace
