/*
 * Numbers the game modes and challenge sets explicitly; these numbers index the name tables behind
 * EnumName, so a new member needs a table entry and a wider range check.
 */
#pragma once
#include <cstdint>
#include <string_view>

namespace lx {

enum class GameModes : int32_t {
    Lexorra = 1,
    Dingbats = 2,
    WordPetals = 3,
    HardLevelsRewarded = 4,
    HardLevelsNonRewarded = 5,
    ExtremeChallenge = 6,
    AnimalChallengeSet = 7,
    FruitsAndVeggiesChallengeSet = 8,
    CarBrandsChallengeSet = 9,
    GirlNamesChallengeSet = 10,
    FlowerNamesChallengeSet = 11,
    BoyNamesChallengeSet = 12,
    DailyChallengeSet = 13,
    MoviesChallengeSet = 14,
    RiddlesChallengeSet = 15,
};

// No fixed offset leads to GameModes: BoyNames is 5 and 12, MoviesNames 6 and 14.
enum class ChallengeSets : int32_t {
    Animal = 0,
    FruitsAndVeggies = 1,
    CarBrands = 2,
    GirlNames = 3,
    FlowerNames = 4,
    BoyNames = 5,
    MoviesNames = 6,
    Riddles = 7,
};

// Member names; empty for a value outside the enumeration.
std::string_view EnumName(GameModes mode);
std::string_view EnumName(ChallengeSets set);

}  // namespace lx
