#pragma once
#include <string>
#include <vector>

#include "platform/Component.h"
#include "ui/GameScreen.h"

namespace lx {

class Node;
class UIBaseBox;
class UIPopup;

// The screen manager: creates the start screens from their templates (inactive), keeps the
// registered screens, shows one full screen at a time and creates popups on demand. Lives on
// the root of the user-interface canvas (template "UIManager").
class UIManager : public Component {
public:
    static UIManager* Instance() { return _instance; }
    static void Register();  // the "UIManager" component type

    // Templates created at start-up, in order (set in the layout).
    std::vector<std::string> screenNames;
    Node* MasterCanvas = nullptr;
    std::vector<Node*> gameScreenRectTransform;
    // Templates created on demand: popups and the screens registered on demand.
    std::vector<std::string> secondaryScreenNames;
    // Registered screens in order of registration; lookups take the first match.
    std::vector<UIBaseBox*> gameScreens;

    // Shows a registered screen. An unregistered one (a screen not built yet) is logged as an
    // error and the current screen stays.
    void ShowUIPanel(GameScreen screen);
    // Creates the on-demand template named like `screen` as a child of the manager, stretched
    // and on top. Registered (and left inactive) when `addToGameScreenList`, else active at once.
    // Returns the instance's root, or null when no such template is listed.
    Node* InstantiateUIObject(GameScreen screen, bool addToGameScreenList, UIBaseBox* baseBox = nullptr);
    int GetScreenIndex(GameScreen screen) const;
    void RemoveScreenFromGameScreens(UIBaseBox* screen);
    // Whether the daily challenge is due; updates the stored challenge day and level.
    bool ShowDailyChallenge();

    // The registered screen of that member, or null.
    UIBaseBox* GetScreen(GameScreen screen) const;
    // Live popups (not being destroyed), by template name, in creation order.
    std::vector<std::string> OpenPopups() const;
    // The device back key belongs to the topmost live popup when there is one: screens skip
    // it while HasOpenPopup(), popups act only when they are the topmost.
    bool HasOpenPopup() const { return TopmostPopup() != nullptr; }
    UIPopup* TopmostPopup() const;
    static bool IsTopmostPopup(const UIPopup* popup) {
        return _instance ? _instance->TopmostPopup() == popup : true;
    }
    // A popup covers the current screen: its attention animations skip their beats (the
    // player can neither tap it nor is meant to look at it; docs/frame-loop.md).
    static bool ScreenCovered() { return _instance && _instance->HasOpenPopup(); }
    // The current full screen's member name, or "" before the first.
    static std::string CurrentScreenName();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Node* CreateScreenInstance(const std::string& templateName);
    static inline UIManager* _instance = nullptr;
};

}  // namespace lx
