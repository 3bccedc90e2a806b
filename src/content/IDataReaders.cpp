#include "content/IDataReaders.h"

namespace lx {

// Created, and the table read, on first access; kept for the life of the process.
#define LX_IDATA_INSTANCE(Class) \
    Class& Class::Instance() { return LevelTable::LazyInstance<Class>(); }

LX_IDATA_INSTANCE(DingbatsData)
LX_IDATA_INSTANCE(RewardedHardLevelsData)
LX_IDATA_INSTANCE(NonRewardedHardLevelsData)
LX_IDATA_INSTANCE(ExtremechallengeLevelsData)
LX_IDATA_INSTANCE(AnimalChallengeData)
LX_IDATA_INSTANCE(FruitsAndVeggiesChallengeData)
LX_IDATA_INSTANCE(CarBrandsChallengeData)
LX_IDATA_INSTANCE(GirlNamesChallengeData)
LX_IDATA_INSTANCE(FlowerNamesChallengeData)
LX_IDATA_INSTANCE(BoyNamesChallengeData)
LX_IDATA_INSTANCE(MoviesChallengeData)
LX_IDATA_INSTANCE(RiddlesChallengeData)
LX_IDATA_INSTANCE(DailyChallengeData)

#undef LX_IDATA_INSTANCE

}  // namespace lx
