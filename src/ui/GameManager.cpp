/*
 * Brings the saved state into order at launch and then builds the managers on top of it. Start
 * hands StartSequence to the routine runner, and its steps pass their results on through
 * GlobalData, so their order matters: a wipe comes before the launch count is read, the star total
 * needs the list of unfinished hard levels, and the unlock check needs the star total. The
 * managers come after these steps, so their screens find the finished state. From then on
 * AccountPlayTime adds up play time from the moment the sequence recorded.
 */
#include "ui/GameManager.h"

#include <algorithm>

#include "platform/ComponentRegistry.h"
#include "platform/Config.h"
#include "platform/EventSystem.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "state/GameModes.h"
#include "state/GlobalData.h"

namespace lx {

void GameManager::Register() {
    ComponentRegistry::Register("GameManager", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        auto g = std::make_unique<GameManager>();
        // The current member value is passed as the fallback, so a layout that names no template
        // keeps the default from the class.
        g->soundManagerTemplate = props.String("soundManagerTemplate", g->soundManagerTemplate);
        g->uiManagerTemplate = props.String("uiManagerTemplate", g->uiManagerTemplate);
        props.RejectUnknown();
        // Read before the component is handed over, so the switches are in place by the time Start
        // uses them.
        g->ReadSwitchesFromConfig();
        return g;
    });
}

void GameManager::ReadSwitchesFromConfig() {
    // Prefixes the name, so "deleteAllKey" is looked up as "developer.deleteAllKey", with false as
    // the fallback.
    auto sw = [](const char* name) { return Config::GetBool(std::string("developer.") + name, false); };
    developerMode = sw("developerMode");
    deleteAllKey = sw("deleteAllKey");
    deleteUsername = sw("deleteUsername");
    deleteWordPetalsTutorialCompletionKey = sw("deleteWordPetalsTutorialCompletionKey");
    unlockAllGameModes = sw("unlockAllGameModes");
    clearAllLexorraLevels = sw("clearAllLexorraLevels");
    clearAllDingbatLevels = sw("clearAllDingbatLevels");
    clearAllWordPetalsLevels = sw("clearAllWordPetalsLevels");
    clearAllAnimalChallengeLevels = sw("clearAllAnimalChallengeLevels");
    clearAllFruitAndVeggiesLevels = sw("clearAllFruitAndVeggiesLevels");
    clearAllCarBrandLevels = sw("clearAllCarBrandLevels");
    clearAllGirlNameLevels = sw("clearAllGirlNameLevels");
    clearAllFlowerNameLevels = sw("clearAllFlowerNameLevels");
    clearAllBoyNameLevels = sw("clearAllBoyNameLevels");
    clearAllMoviesLevels = sw("clearAllMoviesLevels");
}

void GameManager::Awake() {
    LogDebug() << "test";
    _instance = this;
    EventSystem::SetMultiTouchEnabled(false);
}

// A newer instance may already have taken the pointer in Awake; the comparison keeps an older one
// from clearing it.
void GameManager::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void GameManager::Start() { RoutineRunner::Start(GetNode(), StartSequence()); }

Routine GameManager::StartSequence() {
    // Runs ahead of the gift so that deleteAllKey takes effect before the launch count is read,
    // and so that the gift is added to the developer bulb count instead of being overwritten by
    // it.
    CheckDeveloperModeAndOthers();
    {
        // The welcome gift and the launch that paid it are saved together, so a crash cannot
        // pay it twice or lose it.
        GlobalData::Batch batch;
        // Must be tested before the count is raised below, or the first launch would no longer be
        // seen as 0. The bulb counter is kept as text, hence the round trip through int: "10"
        // becomes "60".
        if (GlobalData::PlayerSessionCount() == 0) {
            int bulbs = GlobalData::ParseIntLenient(GlobalData::BulbCounter());
            GlobalData::SetBulbCounter(std::to_string(bulbs + 50));
        }
        GlobalData::SetPlayerSessionCount(GlobalData::PlayerSessionCount() + 1);
    }
    // A rewarded hard level other than -1 is still open, so the game resumes in that mode; -1
    // means there is none and Lexorra is the default.
    GlobalData::CurrentGameMode =
        GlobalData::CurrentRewardedHardLevel() != -1 ? GameModes::HardLevelsRewarded : GameModes::Lexorra;
    CheckForChallengSetsCompletion();
    CheckHardLevelsCompletion();
    CalculateTotalStars();
    CheckChallengeUnlockForExistingPlayers();

    Node* root = &Scene::Root();
    // A missing sound template is logged and the launch goes on without it.
    if (Layout::Exists(soundManagerTemplate)) Layout::Instantiate(soundManagerTemplate, root);
    else LogError() << "GameManager: no sound manager template " << soundManagerTemplate;
    if (Node* ui = Layout::Instantiate(uiManagerTemplate, root)) ui->StretchToParent();
    // The developer overlay stays above every screen.
    if (developerModeCanvas) developerModeCanvas->SetAsLastSibling();
    // The failed-save banner, above the screens (it keeps itself on top while it shows).
    if (Layout::Exists("SaveNotice")) Layout::Instantiate("SaveNotice", root);

    GlobalData::Prefs().Save();
    // Taken after the managers are built, so the time spent on start-up does not count as play
    // time.
    startingTime = WallClock::Now();
    _started = true;
    // There is no suspension point above this line, so the whole preparation runs in one go, with
    // no frame in between.
    co_await NextFrame();
}

// Applies the switches in a fixed order: the wipe comes first, so that values written by the later
// switches survive it.
void GameManager::CheckDeveloperModeAndOthers() {
    PreferenceStore& store = GlobalData::Prefs();
    if (deleteAllKey) {
        store.DeleteAll();
        store.Save();
        GlobalData::ResetRuntime();  // cached protected values belong to the wiped store
    }
    if (developerMode) {
        // An overlay that is already assigned is reused; a new one is made when there is none and
        // the template exists.
        if (!developerModeCanvas && Layout::Exists("DeveloperOverlay"))
            developerModeCanvas = Layout::Instantiate("DeveloperOverlay", &Scene::Root());
        if (developerModeCanvas) {
            developerModeCanvas->SetActive(true);
            // The answer label is the Text that the search below the overlay returns;
            // SetDeveloperModeAnswer does nothing while this is null.
            developerModeAnswer = developerModeCanvas->GetComponentInChildren<Text>();
        }
        GlobalData::SetBulbCounter("100000");
    } else if (developerModeCanvas) {
        developerModeCanvas->SetActive(false);
    }
    if (deleteWordPetalsTutorialCompletionKey) GlobalData::SetWordPetalsTutorialCompleted(0);
    if (deleteUsername) {
        store.DeleteKey("username");
        store.DeleteKey("auth_token");
        store.DeleteKey("refresh_token");
    }
    if (clearAllLexorraLevels) {
        GlobalData::SetPlayerLexorraLevel(std::to_string(GlobalData::MaxNumberOfLexorraLevels));
        // Replaces the total, whereas the Dingbats switch below adds to it. In the opposite order
        // the Dingbats share would be lost.
        GlobalData::SetGrandTotalOfLevelsPlayed(GlobalData::MaxNumberOfLexorraLevels);
    }
    if (clearAllDingbatLevels) {
        GlobalData::SetPlayerDingbatsLevel(std::to_string(GlobalData::MaxNumberOfDingbatsLevels));
        GlobalData::SetGrandTotalOfLevelsPlayed(GlobalData::GrandTotalOfLevelsPlayed() + GlobalData::MaxNumberOfDingbatsLevels);
    }
    if (clearAllWordPetalsLevels)
        GlobalData::SetPlayerWordPetalsLevel(std::to_string(GlobalData::MaxNumberOfWordPetalsLevels));
    if (clearAllAnimalChallengeLevels)
        GlobalData::SetPlayerAnimalChallengeLevel(std::to_string(GlobalData::MaxNumberOfAnimalChallengeLevels));
    if (clearAllFruitAndVeggiesLevels)
        GlobalData::SetPlayerFruitsAndVeggiesChallengeLevel(std::to_string(GlobalData::MaxNumberOfFruitsAndVeggiesChallengeLevels));
    if (clearAllCarBrandLevels)
        GlobalData::SetPlayerCarBrandsChallengeLevel(std::to_string(GlobalData::MaxNumberOfCarBrandsChallengeLevels));
    if (clearAllGirlNameLevels)
        GlobalData::SetPlayerGirlNamesChallengeLevel(std::to_string(GlobalData::MaxNumberOfGirlNamesChallengeLevels));
    if (clearAllFlowerNameLevels)
        GlobalData::SetPlayerFlowerNamesChallengeLevel(std::to_string(GlobalData::MaxNumberOfFlowerNamesChallengeLevels));
    if (clearAllBoyNameLevels)
        GlobalData::SetPlayerBoyNamesChallengeLevel(std::to_string(GlobalData::MaxNumberOfBoyNamesChallengeLevels));
    if (clearAllMoviesLevels)
        GlobalData::SetPlayerMoviesChallengeLevel(std::to_string(GlobalData::MaxNumberOfMoviesChallengeLevels));
}

// Appends every set from 0 to 7 whose cleared flag is not 1. Nothing is emptied first, so the list
// is expected to hold no sets yet.
void GameManager::CheckForChallengSetsCompletion() {
    for (int set = 0; set <= 7; ++set)
        if (GlobalData::GetChallengeSetCleared(set) != 1) GlobalData::RemainingChallengeSetsList.push_back(set);
}

// Same scheme for the rewarded hard levels, numbered from 0. CalculateTotalStars relies on the
// size of this list, so it has to be filled first.
void GameManager::CheckHardLevelsCompletion() {
    for (int n = 0; n < GlobalData::MaxNumberOfRewardedHardLevels; ++n)
        if (GlobalData::IsRewardedHardLevelCleared(n) != 1) GlobalData::RemainingRewardedHardLevelsList.push_back(n);
}

// Rebuilds the star and level totals from the saved level pointers, for a player who has progress
// but no star total yet.
void GameManager::CalculateTotalStars() {
    int highest = GlobalData::ParseIntLenient(GlobalData::PlayerLexorraLevel());
    // A Lexorra pointer below 2 means no level of that mode is finished, and a star total other
    // than 0 is left as it is.
    if (highest < 2 || GlobalData::PlayerTotalNumberOfStars() != 0) return;
    struct Row { std::string pointer; int max; int weight; };
    const Row rows[] = {
        {GlobalData::PlayerLexorraLevel(), GlobalData::MaxNumberOfLexorraLevels, 1},
        {GlobalData::PlayerDingbatsLevel(), GlobalData::MaxNumberOfDingbatsLevels, 1},
        {GlobalData::PlayerWordPetalsLevel(), GlobalData::MaxNumberOfWordPetalsLevels, 1},
        {GlobalData::PlayerNonRewardedHardLevel(), GlobalData::MaxNumberOfNonRewardedHardLevels, 2},
        {GlobalData::PlayerAnimalChallengeLevel(), GlobalData::MaxNumberOfAnimalChallengeLevels, 1},
        {GlobalData::PlayerFruitsAndVeggiesChallengeLevel(), GlobalData::MaxNumberOfFruitsAndVeggiesChallengeLevels, 1},
        {GlobalData::PlayerCarBrandsChallengeLevel(), GlobalData::MaxNumberOfCarBrandsChallengeLevels, 1},
        {GlobalData::PlayerGirlNamesChallengeLevel(), GlobalData::MaxNumberOfGirlNamesChallengeLevels, 1},
        {GlobalData::PlayerFlowerNamesChallengeLevel(), GlobalData::MaxNumberOfFlowerNamesChallengeLevels, 1},
        {GlobalData::PlayerBoyNamesChallengeLevel(), GlobalData::MaxNumberOfBoyNamesChallengeLevels, 1},
        {GlobalData::PlayerMoviesChallengeLevel(), GlobalData::MaxNumberOfMoviesChallengeLevels, 1},
    };
    int stars = 0, levels = 0;
    // The weight is the number of stars per level, while the level total counts each level once. A
    // non-rewarded hard pointer of 4, below its maximum, gives 3 levels and 6 stars.
    for (const Row& r : rows) {
        int p = GlobalData::ParseIntLenient(r.pointer);
        // The pointer names the level to play next, so 5 means 4 done. At the maximum there is no
        // next level, and the pointer itself is taken as the count.
        int done = p != r.max ? p - 1 : p;
        stars += done * r.weight;
        levels += done;
    }
    // Rewarded hard levels have no pointer here; the ones won are those absent from the remaining
    // list, at 2 stars each.
    int won = GlobalData::MaxNumberOfRewardedHardLevels - int(GlobalData::RemainingRewardedHardLevelsList.size());
    stars += won * 2;
    levels += won;
    LogDebug() << "Total stars: " << stars;
    LogDebug() << "Total levels: " << levels;
    GlobalData::SetPlayerTotalNumberOfStars(stars);
    GlobalData::SetGrandTotalOfLevelsPlayed(levels);
}

// Unlocks the challenges for a player who already has stars when this check first runs. It follows
// CalculateTotalStars so that back-filled stars count too.
void GameManager::CheckChallengeUnlockForExistingPlayers() {
    if (unlockAllGameModes) GlobalData::SetUnlockAllChallenges(1);
    else if (GlobalData::PlayerTotalNumberOfStars() > 0 && GlobalData::CheckUnlockAllChallenges() == 0)
        GlobalData::SetUnlockAllChallenges(1);
    // Set even when nothing was unlocked: a new player with 0 stars uses up the check here, and
    // stars earned later do not unlock the challenges through it. The developer switch ignores
    // this mark.
    GlobalData::SetCheckUnlockAllChallenges(1);
}

void GameManager::SetDeveloperModeAnswer(const std::string& answer) {
    if (developerModeAnswer) developerModeAnswer->SetText("Answer: " + answer);
}

// Moves the elapsed seconds into the stored total: with a start of 1000, a clock of 1090 and 300
// stored, the total becomes 390. A clock set back counts as 0 instead of lowering the total.
void GameManager::AccountPlayTime() {
    DateTime now = WallClock::Now();
    // Before the start sequence set a start (screens shown by tests or tools) nothing is owed.
    int seconds = startingTime.seconds == 0 ? 0 : int(std::max<int64_t>(0, now.seconds - startingTime.seconds));
    totalTimeSpent = GlobalData::Prefs().GetInt(TotalTimeSpentKey, 0) + seconds;
    GlobalData::Prefs().SetInt(TotalTimeSpentKey, totalTimeSpent);
    // Restarting from the same reading keeps the next call from counting these seconds again, and
    // gives a first call without a start its starting point.
    startingTime = now;
}

}  // namespace lx
