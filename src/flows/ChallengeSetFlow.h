#pragma once
#include "state/GameModes.h"

namespace lx {

// A themed set accepted through the challenge offer is played in the set's own mode, from
// CurrentChallengeSetCurrentLevel on. While it is accepted, that mode's current pointer follows
// the set's pointer, so the play screen, the level end and the levels list need no special case.
// The set's pointer runs from 1 to the set's level count; one past it means all levels are done
// and the end screen is still owed (it survives a quit, so the reward is never lost).
namespace ChallengeSetFlow {

// Set <-> mode (ChallengeSets value -> GameModes); Lexorra / -1 for values without a partner.
GameModes ModeOfSet(int challengeSet);
int SetOfMode(GameModes mode);

// An accepted set is being played: the set's mode is current and on the set's level.
bool PlayingAcceptedSet();
// Every level of the accepted set is done; its end screen is owed.
bool AcceptedSetFinished();
// Part of the completion bookkeeping (same write as the level's pay and pointer move): clearing
// the accepted set's level `clearedLevel` in `mode` moves the set's pointer on.
void AdvanceOnCompletion(GameModes mode, int clearedLevel);

// The level end offers a set on the counted main-mode Next once `everyLevels` levels have
// passed since the last offer: the accepted set (to continue) or the next one not yet cleared.
bool OfferDue(int everyLevels);
// How many counted main-mode levels lie between offers: "offerEveryLevels" of the offer's
// template (10 when it has none).
int OfferEveryLevels();
// The set the offer names, moved past sets already cleared (this run's rotation list is built
// at start-up and may still name one); -1 when every set is cleared.
int OfferableSet();

// Switches to the accepted set's mode at the set's level (the board is not rebuilt).
void EnterAcceptedSet();
// Continue buttons: the owed end screen when the set is done, otherwise the set's next level.
// False when no set is accepted.
bool ContinueAcceptedSet();
// Creates the end screen on demand and shows it; false when it cannot be built.
bool ShowEndScreen();

}  // namespace ChallengeSetFlow

}  // namespace lx
