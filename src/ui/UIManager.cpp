/*
 * Builds the screens from templates, registers them and decides which one opens first. Awake
 * creates the listed screens inactive, then Start picks the first to show, so Awake must have run
 * before ShowUIPanel can find one. Screens are looked up by node name in gameScreens, while popups
 * are found among the canvas's children, whose order is also the drawing order.
 */
#include "ui/UIManager.h"

#include <algorithm>

#include "platform/ComponentRegistry.h"
#include "platform/LaterFiles.h"
#include "platform/Layout.h"
#include "platform/LayoutError.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "state/GlobalData.h"
#include "ui/GameManager.h"
#include "ui/UIBaseBox.h"
#include "ui/UIPopup.h"

namespace lx {

namespace {
// A missing key gives an empty list; a value that is no list, or an entry that is no string,
// throws.
std::vector<std::string> StringList(LayoutProps& props, const std::string& key) {
    std::vector<std::string> out;
    const nlohmann::json* v = props.Get(key);
    if (!v) return out;
    if (!v->is_array()) throw LayoutError(key + " must be a list of template names");
    for (auto& e : *v) {
        if (!e.is_string()) throw LayoutError(key + " must be a list of template names");
        out.push_back(e.get<std::string>());
    }
    return out;
}
}  // namespace

void UIManager::Register() {
    ComponentRegistry::Register("UIManager", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        auto m = std::make_unique<UIManager>();
        m->screenNames = StringList(props, "screenNames");
        m->secondaryScreenNames = StringList(props, "secondaryScreenNames");
        props.RejectUnknown();
        return m;
    });
}

void UIManager::Awake() {
    _instance = this;
    MasterCanvas = GetNode();
    gameScreens.clear();
    gameScreenRectTransform.clear();
    for (const std::string& name : screenNames) {
        // A screen whose template is missing (a reduced asset set, as some tests use) stays
        // unregistered; its callers find no instance.
        if (!Layout::Exists(name)) {
            LogInfo() << "UIManager: no template for screen " << name << " yet";
            continue;
        }
        Node* node = CreateScreenInstance(name);
        auto* box = node->GetComponent<UIBaseBox>();
        // Hidden at once, so building the screens leaves none on view; Start shows the first.
        node->SetActive(false);
        if (!box) {
            LogError() << "UIManager: template " << name << " has no screen controller";
            node->Destroy();
            continue;
        }
        gameScreens.push_back(box);
        gameScreenRectTransform.push_back(node);
    }
}

void UIManager::Start() {
    bool tutorialsDone = GlobalData::TutorialsCompleted() && GlobalData::MainMenuTutorialCompleted();
    if (tutorialsDone) {
        ShowUIPanel(GameScreen::MainMenu);
        // The menu is shown first so that it becomes the challenge screen's previous box and Back
        // returns to it. In the first session the count check fails and ShowDailyChallenge is not
        // run at all.
        if (GlobalData::PlayerSessionCount() > 1 && ShowDailyChallenge()) ShowUIPanel(GameScreen::DailyChallengeMenu);
    } else {
        ShowDailyChallenge();  // for its side effects on the stored day and level
        ShowUIPanel(GameScreen::MainGame);
    }
    // The first screen is up: what the start went without comes now, behind it.
    LaterFiles::Fetch();
}

void UIManager::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

Node* UIManager::CreateScreenInstance(const std::string& templateName) {
    // Placed before it joins the tree, so its first enable (a popup's start position) sees
    // its final rectangle.
    std::unique_ptr<Node> tree = Layout::Build(templateName);
    tree->StretchToParent();
    tree->localScale = {1, 1};
    return GetNode()->AddChild(std::move(tree));  // last child: drawn above its siblings
}

void UIManager::ShowUIPanel(GameScreen screen) {
    // These four screens leave the flags alone, so going from the level end to the shop keeps
    // levelEndShownForCurrentLevel set. Other screens clear it, and the main menu clears
    // levelRestarted as well. This happens before the lookup, so the flags change even when the
    // screen is not registered.
    if (screen != GameScreen::SettingsMenu && screen != GameScreen::LevelsMenu && screen != GameScreen::LevelEnd &&
        screen != GameScreen::ShopMenu) {
        GlobalData::levelEndShownForCurrentLevel = false;
        if (screen == GameScreen::MainMenu) GlobalData::levelRestarted = false;
    }
    int index = GetScreenIndex(screen);
    if (index < 0) {
        LogError() << "ShowUIPanel: screen " << GameScreenName(screen) << " is not registered";
        return;
    }
    gameScreens[size_t(index)]->Show();
    if (screen == GameScreen::MainGame) GameManager::AccountPlayTime();
}

// Works only for names in secondaryScreenNames; one that is not listed returns null without a log
// line. With addToGameScreenList the node is registered and left hidden for a later ShowUIPanel,
// otherwise it is active on return. The last parameter is ignored.
Node* UIManager::InstantiateUIObject(GameScreen screen, bool addToGameScreenList, UIBaseBox*) {
    std::string_view member = GameScreenName(screen);
    auto it = std::find(secondaryScreenNames.begin(), secondaryScreenNames.end(), member);
    if (it == secondaryScreenNames.end() || member.empty()) return nullptr;
    if (!Layout::Exists(*it)) {
        LogError() << "InstantiateUIObject: no template for " << *it;
        return nullptr;
    }
    Node* node = CreateScreenInstance(*it);
    if (addToGameScreenList) {
        if (auto* box = node->GetComponent<UIBaseBox>()) gameScreens.push_back(box);
        else LogError() << "InstantiateUIObject: " << *it << " has no screen controller";
        node->SetActive(false);
    } else {
        node->SetActive(true);
    }
    return node;
}

// Matches the node's name, so a renamed screen is no longer found. The index holds only until
// gameScreens changes, as a removal shifts the entries behind it. Returns -1 when there is no
// match.
int UIManager::GetScreenIndex(GameScreen screen) const {
    std::string name = GameScreenInstanceName(screen);
    for (size_t i = 0; i < gameScreens.size(); ++i) {
        UIBaseBox* box = gameScreens[i];
        if (box && box->GetNode() && box->GetNode()->Name() == name) return int(i);
    }
    return -1;
}

UIBaseBox* UIManager::GetScreen(GameScreen screen) const {
    int i = GetScreenIndex(screen);
    return i < 0 ? nullptr : gameScreens[size_t(i)];
}

// Clears the screen's own back link even if it was not in the list. The node itself is not
// destroyed here.
void UIManager::RemoveScreenFromGameScreens(UIBaseBox* screen) {
    if (!screen) return;
    screen->RemovePreveiousBox();
    auto it = std::find(gameScreens.begin(), gameScreens.end(), screen);
    if (it != gameScreens.end()) gameScreens.erase(it);
}

// Decides whether the daily challenge is on offer and moves it forward when its time is up. If the
// total were 24 hours, level 3 completed and 25 hours gone gives level 4, a new start time and
// true. After 10 hours nothing stored changes, and the result is true only while level 3 is not
// completed.
bool UIManager::ShowDailyChallenge() {
    int level = GlobalData::PlayerCurrentDailyChallengeLevel();
    // With the last level completed the challenge is over, and the stored day is left as it is.
    if (level == GlobalData::MaxNumberOfDailyChallengeLevels && GlobalData::GetDailyChallengeLevelCompleted(level)) {
        GlobalData::ShowDailyChallenge = false;
        return false;
    }
    DateTime now = WallClock::Now();
    auto last = GlobalData::ParseDateTime(GlobalData::DC_LastChallengeDay());
    // No readable start time: the period begins now, at the stored level.
    if (!last) {
        GlobalData::SetDC_LastChallengeDay(GlobalData::DateTimeToText(now));
        GlobalData::ShowDailyChallenge = true;
        return true;
    }
    double hours = now.HoursSince(*last);
    bool completed = GlobalData::GetDailyChallengeLevelCompleted(level);
    if (hours >= GlobalData::DailyChallengeTotalHours()) {
        // A level not completed in time is offered again for a new period; only a completed one
        // moves on, up to the maximum.
        if (completed)
            GlobalData::SetPlayerCurrentDailyChallengeLevel(std::min(level + 1, GlobalData::MaxNumberOfDailyChallengeLevels));
        GlobalData::SetDC_LastChallengeDay(GlobalData::DateTimeToText(now));
        GlobalData::ShowDailyChallenge = true;
    } else {
        GlobalData::ShowDailyChallenge = !completed;
    }
    return GlobalData::ShowDailyChallenge;
}

// The names come in sibling order, so the last one belongs to the popup drawn on top. Hidden
// children and those waiting for destruction are left out.
std::vector<std::string> UIManager::OpenPopups() const {
    std::vector<std::string> out;
    for (auto& child : GetNode()->Children()) {
        if (child->IsPendingDestroy() || !child->ActiveSelf()) continue;
        if (auto* popup = child->GetComponent<UIPopup>()) out.push_back(popup->TemplateName());
    }
    return out;
}

UIPopup* UIManager::TopmostPopup() const {
    auto& children = GetNode()->Children();
    // Goes backwards because the last child is drawn on top. Children that are not popups are
    // passed over, so a screen above a popup does not hide it from this search.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Node* child = it->get();
        if (child->IsPendingDestroy() || !child->ActiveSelf()) continue;
        if (auto* popup = child->GetComponent<UIPopup>()) return popup;
    }
    return nullptr;
}

// Gives an empty string when there is no current screen, as before the first Show.
std::string UIManager::CurrentScreenName() {
    UIBaseBox* box = UIBaseBox::CurrentBox();
    return box ? StripCloneSuffix(box->GetNode()->Name()) : std::string();
}

}  // namespace lx
