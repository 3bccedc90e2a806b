/*
 * Gives each four-column table a class of its own, so each has a separate process-wide instance
 * and map while the parsing and lookup stay in IData. The first call of a class's Instance() loads
 * the table at kPath, and the named forwarders then read the inherited map. A load that ends in a
 * content error leaves that map empty, so the forwarders return empty strings.
 */
#pragma once
// The thirteen four-column readers. Each only fixes its table path and names three forwarders,
// so they are declared together from one pattern instead of thirteen near-identical files.
#include "content/IData.h"

namespace lx {

// LevelTable::LazyInstance default-constructs the class and passes kPath to InitData, so both must
// stay public. The last three arguments become method names: they must differ from each other, and
// one named like the IData getter it calls would hide that getter and call itself. Instance() is
// only declared here, so a new reader also needs its LX_IDATA_INSTANCE line.
#define LX_IDATA_READER(Class, Path, Phrase, Hint, End)                                   \
    class Class : public IData {                                                            \
    public:                                                                                 \
        static constexpr const char* kPath = Path;                                          \
        static Class& Instance();                                                           \
        std::string Phrase(int levelKey) const { return GetPuzzlePhrase(levelKey); }       \
        std::string Hint(int levelKey) const { return GetPuzzleHint(levelKey); }           \
        std::string End(int levelKey) const { return GetLevelEndText(levelKey); }          \
    };

// Paths carry no extension, because ReadResource appends .csv and then .txt. For a row with
// level_no 5, GetDingbatsPuzzlePhrase(5) returns that row's column 1.
LX_IDATA_READER(DingbatsData, "Data/Dingbats", GetDingbatsPuzzlePhrase, GetDingbatsPuzzleHint, GetDingbatsLevelEndText)
LX_IDATA_READER(RewardedHardLevelsData, "Data/HardLevelsRewarded", GetRewardedHardLevelsPuzzlePhrase,
                GetRewardedHardLevelsPuzzleHint, GetRewardedHardLevelsEndText)
LX_IDATA_READER(NonRewardedHardLevelsData, "Data/HardLevelsNonRewarded", GetNonRewardedHardLevelsPuzzlePhrase,
                GetNonRewardedHardLevelsPuzzleHint, GetNonRewardedHardLevelsEndText)
LX_IDATA_READER(ExtremechallengeLevelsData, "Data/ExtremeLevels", GetExtremechallengeLevelsPuzzlePhrase,
                GetExtremechallengeLevelsPuzzleHint, GetExtremechallengeLevelsEndText)
LX_IDATA_READER(AnimalChallengeData, "Data/Animal", GetAnimalPuzzlePhrase, GetAnimalPuzzleHint, GetAnimalLevelEndText)
LX_IDATA_READER(FruitsAndVeggiesChallengeData, "Data/FruitsAndVeggies", GetFruitsAndVeggiesPuzzlePhrase,
                GetFruitsAndVeggiesPuzzleHint, GetFruitsAndVeggiesLevelEndText)
LX_IDATA_READER(CarBrandsChallengeData, "Data/CarBrands", GetCarBrandsPuzzlePhrase, GetCarBrandsPuzzleHint,
                GetCarBrandsLevelEndText)
LX_IDATA_READER(GirlNamesChallengeData, "Data/GirlNames", GetGirlNamesPuzzlePhrase, GetGirlNamesPuzzleHint,
                GetGirlNamesLevelEndText)
LX_IDATA_READER(FlowerNamesChallengeData, "Data/FlowerNames", GetFlowerNamesPuzzlePhrase, GetFlowerNamesPuzzleHint,
                GetFlowerNamesLevelEndText)
LX_IDATA_READER(BoyNamesChallengeData, "Data/BoyNames", GetBoyNamesPuzzlePhrase, GetBoyNamesPuzzleHint,
                GetBoyNamesLevelEndText)
LX_IDATA_READER(MoviesChallengeData, "Data/Movies", GetMoviesPuzzlePhrase, GetMoviesPuzzleHint, GetMoviesLevelEndText)
LX_IDATA_READER(RiddlesChallengeData, "Data/Riddles", GetRiddlesPhrase, GetRiddlesHint, GetRiddlesEndText)
LX_IDATA_READER(DailyChallengeData, "Data/DailyChallenge", GetDailyChallengePuzzlePhrase, GetDailyChallengePuzzleHint,
                GetDailyChallengeLevelEndText)

#undef LX_IDATA_READER

}  // namespace lx
