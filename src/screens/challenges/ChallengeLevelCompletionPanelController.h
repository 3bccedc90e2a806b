#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/Component.h"

namespace lx {

class Node;

// The row of level indicators over the play screen while an accepted challenge set is played:
// one indicator per level of the set (done with a tick, current, next) and the set's reward at
// the end. Lives on the play screen's "_challengeLevelCompletionPanel"; the indicator and the
// reward icon are the templates named by the component's "indicator" and "rewardIcon".
class ChallengeLevelCompletionPanelController : public Component {
public:
    static ChallengeLevelCompletionPanelController* Instance() { return _instance; }
    static void Register();  // the "ChallengeLevelCompletionPanelController" component type

    static constexpr const char* kCompleted = "Sprites/ChallengeLevelIndicators/gameplay_compltedlevel";
    static constexpr const char* kCurrent = "Sprites/ChallengeLevelIndicators/gameplay_currentlevel";
    static constexpr const char* kNext = "Sprites/ChallengeLevelIndicators/gameplay_nextlevel";

    void UpdateLevelIndicators();
    // The set is over: the row is emptied and its list dropped.
    void ChallengeLevelCleared();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    std::string indicatorTemplate = "ChallengeLevelIndicator";
    std::string rewardIconTemplate = "ChallengeRewardIcon";

private:
    void DestroyIndicators();
    Node* _levelIndicatorParentTransform = nullptr;
    std::optional<std::vector<Node*>> _levelIndicatorTransformList;
    static inline ChallengeLevelCompletionPanelController* _instance = nullptr;
};

}  // namespace lx
