#pragma once
#include <string>
#include <vector>

#include "platform/Routine.h"
#include "state/GameModes.h"
#include "ui/UIBaseBox.h"

namespace lx {

class CanvasGroup;
class Node;
class ScrollSnap;
class Text;

// The levels list (template "LevelsMenu"): the reached levels of the current mode on pages of
// twenty cells in a paged scroll view, with page arrows. One instance, Instance().
class LevelsMenuController : public UIBaseBox {
public:
    static LevelsMenuController* Instance() { return _instance; }
    static void Register();  // the "LevelsMenuController" component type

    int numberOfLevelsPerScreen = 20;
    int numberOfRows = 5;  // the layout's rows per page; nothing reads it
    float numberOfScreenContents = 1;
    std::vector<Node*> screensToActivate;  // the pages in order, cells numbered from 1
    CanvasGroup* screenContentParent = nullptr;
    Text* bulbCounterText = nullptr;
    Node* buttonNext = nullptr;
    Node* buttonPrevious = nullptr;
    Node* levelsMenuPanelRectTransform = nullptr;
    std::string sliderButtonSound;
    ScrollSnap* simpleScrollSnap = nullptr;

    // The mode whose ladder the list shows: the current one, except that a rewarded hard
    // level (which has no ladder) lists the main mode, where a tap on a cell leads.
    static GameModes ListedMode();

    void Show() override;
    void InitLevelsMenu();
    void SetNumberOfScreenContents();
    void UpdateArrowButtonsOnPanelChanged();
    void LevelsMenuLevelButtonClicked();
    void OnClick_BackButton();
    void OnClick_ButtonNextPressed();
    void OnClick_ButtonPreviousPressed();
    void OnClick_GetMoreBulbsFromAdButton();
    void ShowRewardedAd();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    Routine Opening();
    int PageCount() const;
    Text* _modeText = nullptr;
    Text* _pageText = nullptr;
    static inline LevelsMenuController* _instance = nullptr;
};

}  // namespace lx
