/*
 * Builds a row of indicators for the current challenge set and repaints them from the level
 * reached. Enabling the panel rebuilds the row and then paints it. UpdateLevelIndicators can
 * repaint it later without rebuilding. ChallengeLevelCleared drops the list, which turns
 * repainting into a no-op until the next enable.
 */
#include "screens/challenges/ChallengeLevelCompletionPanelController.h"

#include "platform/ComponentRegistry.h"
#include "platform/Image.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "state/GlobalData.h"

namespace lx {

void ChallengeLevelCompletionPanelController::Register() {
    ComponentRegistry::Register("ChallengeLevelCompletionPanelController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        auto c = std::make_unique<ChallengeLevelCompletionPanelController>();
        c->indicatorTemplate = props.String("indicator", c->indicatorTemplate);
        c->rewardIconTemplate = props.String("rewardIcon", c->rewardIconTemplate);
        // Runs after the reads above, so "type" and the two template names count as known
        // properties.
        props.RejectUnknown();
        return c;
    });
}

void ChallengeLevelCompletionPanelController::Awake() {
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
    _levelIndicatorParentTransform = Bind<Node>(GetNode(), "_levelIndicatorParentTransform");
}

void ChallengeLevelCompletionPanelController::OnDestroy() {
    // A newer panel may already have taken _instance in Awake; the check keeps this one from
    // clearing it.
    if (_instance == this) _instance = nullptr;
}

void ChallengeLevelCompletionPanelController::DestroyIndicators() {
    for (const auto& child : _levelIndicatorParentTransform->Children()) {
        child->SetActive(false);  // gone from the row at once; destroyed at the end of the frame
        child->Destroy();
    }
}

void ChallengeLevelCompletionPanelController::OnEnable() {
    // ChallengeLevelCleared leaves the optional empty, so it is filled again before use.
    if (!_levelIndicatorTransformList) _levelIndicatorTransformList.emplace();
    _levelIndicatorTransformList->clear();
    DestroyIndicators();
    const int count = GlobalData::NumberOfLevelsInCurrentChallengeSet(GlobalData::CurrentChallengeSet());
    for (int i = 0; i < count; ++i) {
        Node* indicator = Layout::Instantiate(indicatorTemplate, _levelIndicatorParentTransform);
        // Stopping here keeps null out of the list; UpdateLevelIndicators goes by the list's size,
        // not by the set's level count.
        if (!indicator) break;
        indicator->SetName("Indicator" + std::to_string(i + 1));
        _levelIndicatorTransformList->push_back(indicator);
    }
    // Added last so that it ends the row, and kept out of the list so that repainting leaves it
    // alone.
    if (Node* reward = Layout::Instantiate(rewardIconTemplate, _levelIndicatorParentTransform))
        reward->SetName("RewardIcon");
    UpdateLevelIndicators();
}

void ChallengeLevelCompletionPanelController::UpdateLevelIndicators() {
    if (!_levelIndicatorTransformList) return;
    const int reached = GlobalData::CurrentChallengeSetCurrentLevel();
    for (size_t k = 0; k < _levelIndicatorTransformList->size(); ++k) {
        Node* indicator = (*_levelIndicatorTransformList)[k];
        const auto& parts = indicator->Children();
        if (parts.size() < 2) {
            LogError() << "ChallengeLevelCompletionPanel: an indicator needs a picture and a tick";
            continue;
        }
        const int i = int(k);
        // Levels count from 1, indexes from 0. With reached = 3, indexes 0 and 1 are done, index 2
        // is current and the rest are next.
        const bool done = i < reached - 1;
        if (auto* picture = parts[0]->GetComponent<Image>())
            picture->SetSprite(done ? kCompleted : (i + 1 == reached ? kCurrent : kNext));
        parts[1]->SetActive(done);
    }
    Node::MarkSceneDirty();
}

void ChallengeLevelCompletionPanelController::ChallengeLevelCleared() {
    DestroyIndicators();
    if (_levelIndicatorTransformList) _levelIndicatorTransformList->clear();
    // The nodes are being destroyed, so their pointers must not outlive this call.
    _levelIndicatorTransformList.reset();
}

}  // namespace lx
