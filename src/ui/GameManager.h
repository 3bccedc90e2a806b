#pragma once
#include <string>

#include "platform/Clock.h"
#include "platform/Component.h"
#include "platform/Routine.h"

namespace lx {

class Node;
class Text;

// The start-up component of the main scene: prepares the player's state before any screen
// exists (developer switches, welcome gift, launch count, mode to resume, remaining-lists,
// back-filled totals), then creates the sound manager and the screen manager.
// The developer switches come from the configuration ("developer.*", see Config).
class GameManager : public Component {
public:
    static GameManager* Instance() { return _instance; }
    static void Register();  // the "GameManager" component type

    Node* developerModeCanvas = nullptr;
    Text* developerModeAnswer = nullptr;
    std::string soundManagerTemplate = "SoundManager";
    std::string uiManagerTemplate = "UIManager";

    bool developerMode = false;
    bool deleteAllKey = false;
    bool deleteUsername = false;
    bool deleteWordPetalsTutorialCompletionKey = false;
    bool unlockAllGameModes = false;
    bool clearAllLexorraLevels = false;
    bool clearAllDingbatLevels = false;
    bool clearAllWordPetalsLevels = false;
    bool clearAllAnimalChallengeLevels = false;
    bool clearAllFruitAndVeggiesLevels = false;
    bool clearAllCarBrandLevels = false;
    bool clearAllGirlNameLevels = false;
    bool clearAllFlowerNameLevels = false;
    bool clearAllBoyNameLevels = false;
    bool clearAllMoviesLevels = false;

    // Start of the play time not yet accounted, and the accumulated play seconds.
    static inline DateTime startingTime{};
    static inline int totalTimeSpent = 0;
    static constexpr const char* TotalTimeSpentKey = "TotalTimeSpent";

    // Reads every developer switch from the configuration.
    void ReadSwitchesFromConfig();

    // Sets the overlay label to "Answer: <value>" (developer builds show it).
    void SetDeveloperModeAnswer(const std::string& answer);
    static void DeveloperModeAnswer(const std::string& answer) {
        if (_instance) _instance->SetDeveloperModeAnswer(answer);
    }

    void CheckDeveloperModeAndOthers();
    void CheckForChallengSetsCompletion();
    void CheckHardLevelsCompletion();
    void CalculateTotalStars();
    void CheckChallengeUnlockForExistingPlayers();

    // Adds the whole seconds since startingTime to "TotalTimeSpent" and restarts the count.
    static void AccountPlayTime();

    // True once the start sequence has created the managers.
    bool Started() const { return _started; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Routine StartSequence();
    bool _started = false;
    static inline GameManager* _instance = nullptr;
};

}  // namespace lx
