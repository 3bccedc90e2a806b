/*
 * Turns enum values into their names by using the numeric value as an index into a table, so each
 * table must follow the order of its enum.
 */
#include "state/GameModes.h"

namespace lx {

std::string_view EnumName(GameModes mode) {
    // The empty first entry fills index 0, because GameModes starts at 1.
    static constexpr std::string_view names[] = {
        "", "Lexorra", "Dingbats", "WordPetals", "HardLevelsRewarded", "HardLevelsNonRewarded", "ExtremeChallenge",
        "AnimalChallengeSet", "FruitsAndVeggiesChallengeSet", "CarBrandsChallengeSet", "GirlNamesChallengeSet",
        "FlowerNamesChallengeSet", "BoyNamesChallengeSet", "DailyChallengeSet", "MoviesChallengeSet",
        "RiddlesChallengeSet"};
    int v = int(mode);
    return v >= 1 && v <= 15 ? names[v] : std::string_view();
}

std::string_view EnumName(ChallengeSets set) {
    static constexpr std::string_view names[] = {"Animal",   "FruitsAndVeggies", "CarBrands",   "GirlNames",
                                                 "FlowerNames", "BoyNames",      "MoviesNames", "Riddles"};
    int v = int(set);
    return v >= 0 && v <= 7 ? names[v] : std::string_view();
}

}  // namespace lx
