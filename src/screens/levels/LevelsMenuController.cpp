/*
 * Shows the level ladder of one mode as pages of cells and leads from there to a level, the shop
 * or back. Show computes the page count and activates that many pages before the box opens;
 * OnEnable then starts Opening, which spreads the scroll view's set-up over a few frames and fades
 * the cells in. The cells draw themselves and report a tap through Instance(), after they have
 * stored the chosen level. The page listener lives from Opening to OnDisable, while the button
 * listeners are added once in Awake.
 */
#include "screens/levels/LevelsMenuController.h"

#include <cmath>
#include <exception>

#include "ads/AdManager.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Resources.h"
#include "platform/ScrollSnap.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "platform/TweenShortcuts.h"
#include "screens/levels/LevelsMenuButtonController.h"
#include "services/AnalyticsManager.h"
#include "state/GlobalData.h"
#include "state/PlayRules.h"
#include "ui/PlayScreen.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace lx {

namespace {

using M = GameModes;

// The mode's name under the title, in the play screen's words.
std::string ModeName(M mode) {
    if (mode == M::Lexorra) return "LEXORRA";
    // The prefix can end in blanks, which would push the name off centre under the title, so they
    // are cut: "Riddle " becomes "RIDDLE".
    std::string s = PlayRules::ToUpper(PlayRules::TitlePrefix(mode));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

void LevelsMenuController::Register() {
    // The pages are made of these cells, so registering the list also makes their component type
    // known.
    LevelsMenuButtonController::Register();
    ComponentRegistry::Register("LevelsMenuController", [](const nlohmann::json& json) {
        LayoutProps props(json);
        props.MarkUsed("type");
        auto c = std::make_unique<LevelsMenuController>();
        c->numberOfLevelsPerScreen = props.Int("numberOfLevelsPerScreen", c->numberOfLevelsPerScreen);
        c->numberOfRows = props.Int("numberOfRows", c->numberOfRows);
        c->sliderButtonSound = props.String("sliderButtonSound", c->sliderButtonSound);
        props.RejectUnknown();
        // SetNumberOfScreenContents divides by this number.
        if (c->numberOfLevelsPerScreen <= 0) throw LayoutError("LevelsMenuController: numberOfLevelsPerScreen must be positive");
        return c;
    });
}

void LevelsMenuController::Awake() {
    if (_instance && _instance != this) LogInfo() << "LevelsMenuController: a second levels list replaces the first";
    // The newest list wins. OnDestroy clears the pointer only if it still names the dying list, so
    // an older one going away does not unhook its successor.
    _instance = this;
    Node* root = GetNode();
    bulbCounterText = Bind<Text>(root, "bulbCounterText");
    buttonNext = Bind<Node>(root, "ButtonNextPressed");
    buttonPrevious = Bind<Node>(root, "ButtonPreviousPressed");
    levelsMenuPanelRectTransform = Bind<Node>(root, "LevelsMenuPanel");
    simpleScrollSnap = Bind<ScrollSnap>(root, "simpleScrollSnap");
    Node* content = Bind<Node>(root, "Content");
    screenContentParent = content->GetComponent<CanvasGroup>();
    if (!screenContentParent) throw LayoutError("LevelsMenu: Content needs a CanvasGroup (its opacity fades in)");
    _modeText = Bind<Text>(root, "_modeText");
    _pageText = Bind<Text>(root, "_pageText");
    // The pages are whatever children Content has, in layout order; the index in this list is the
    // page number counted from 0.
    screensToActivate.clear();
    for (auto& page : content->Children()) screensToActivate.push_back(page.get());

    auto on = [&](const char* name, auto fn) { Bind<Button>(root, name)->onClick.AddListener(fn); };
    on("BackButton", [this] { OnClick_BackButton(); });
    on("GetMoreBulbsFromAdButton", [this] { OnClick_GetMoreBulbsFromAdButton(); });
    // The arrows are the scroll view's own next/previous buttons; the handlers add the sound.
    on("ButtonNextPressed", [this] {
        OnClick_ButtonNextPressed();
        simpleScrollSnap->NextPage();
    });
    on("ButtonPreviousPressed", [this] {
        OnClick_ButtonPreviousPressed();
        simpleScrollSnap->PreviousPage();
    });
}

void LevelsMenuController::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void LevelsMenuController::Show() {
    // Both arrows stay hidden until Opening has placed the scroll view and knows which of them
    // lead anywhere.
    buttonNext->SetActive(false);
    buttonPrevious->SetActive(false);
    InitLevelsMenu();
    UIBaseBox::Show();
}

GameModes LevelsMenuController::ListedMode() {
    return GlobalData::CurrentGameMode == M::HardLevelsRewarded ? M::Lexorra : GlobalData::CurrentGameMode;
}

void LevelsMenuController::InitLevelsMenu() {
    // The count has to be fresh before the loop uses it. With 45 levels and 20 per page it is 3,
    // so pages 0, 1 and 2 are activated and the rest are switched off.
    SetNumberOfScreenContents();
    for (size_t i = 0; i < screensToActivate.size(); ++i)
        screensToActivate[i]->SetActive(float(i) < numberOfScreenContents);
    _modeText->SetText(ModeName(ListedMode()));
}

void LevelsMenuController::SetNumberOfScreenContents() {
    const M mode = ListedMode();
    // Without a ladder or a positive level count the previous page count stays in place.
    if (mode == M::DailyChallengeSet) return;
    int count = PlayRules::LevelCount(mode);
    if (count <= 0) return;
    // The division is done in float so that a part-filled page counts: 45 / 20 is 2.25, rounded up
    // to 3.
    numberOfScreenContents = std::ceil(float(count) / float(numberOfLevelsPerScreen));
}

// At least 1, so the label and the arrow tests have a last page to compare with.
int LevelsMenuController::PageCount() const { return std::max(1, int(std::ceil(numberOfScreenContents))); }

void LevelsMenuController::UpdateArrowButtonsOnPanelChanged() {
    const int pages = PageCount(), page = simpleScrollSnap->CurrentPage();
    // On page 0 of 3 only the next arrow shows and the label reads "1 / 3"; on page 2 only the
    // previous one shows. A single page hides the arrows and the label.
    buttonPrevious->SetActive(pages > 1 && page != 0);
    buttonNext->SetActive(pages > 1 && page != pages - 1);
    _pageText->GetNode()->SetActive(pages > 1);
    _pageText->SetText(std::to_string(page + 1) + " / " + std::to_string(pages));
}

void LevelsMenuController::OnEnable() {
    UIBaseBox::OnEnable();
    bulbCounterText->SetText(GlobalData::BulbCounter());
    RoutineRunner::Start(GetNode(), Opening());
}

// The cells stay transparent while the view jumps to its start page and the panel is resized, so
// the player does not see the layout move.
Routine LevelsMenuController::Opening() {
    Tweens::Kill(screenContentParent);
    screenContentParent->SetAlpha(0);
    // Added at each opening and removed in OnDisable; the two must stay paired or one page change
    // would run the update more than once.
    simpleScrollSnap->onPageChanged.AddListener([this](int) { UpdateArrowButtonsOnPanelChanged(); });
    simpleScrollSnap->SetEnabled(false);
    simpleScrollSnap->GoToPage(simpleScrollSnap->startPage, false);
    co_await NextFrame();

    UpdateArrowButtonsOnPanelChanged();
    // The panel reaches down to the screen's bottom edge, whatever the layout left there.
    Node* panel = levelsMenuPanelRectTransform;
    // The top edge in anchored units. With y 500, height 800 and pivot 0.5 it is 900; the panel
    // then gets height 900 and y 450, which puts its bottom edge at 0 and leaves the top where it
    // was.
    float top = panel->anchoredPosition.y + panel->sizeDelta.y * (1 - panel->pivot.y);
    panel->sizeDelta.y = top;
    panel->anchoredPosition.y = top * panel->pivot.y;
    // Refresh follows the resize so the scroll view works with the panel's new height before it is
    // enabled again.
    simpleScrollSnap->Refresh();
    simpleScrollSnap->SetEnabled(true);
    Node::MarkSceneDirty();
    co_await NextFrame();

    DOFade(screenContentParent, 1, 0.58f);
}

void LevelsMenuController::OnDisable() { simpleScrollSnap->onPageChanged.RemoveAllListeners(); }

void LevelsMenuController::Update() {
    // The back key counts only while this list is the current box, and an open popup takes
    // precedence over it.
    if (UIBaseBox::CurrentBox() != this || !Input::GetKeyDown(Key::Back)) return;
    if (auto* ui = UIManager::Instance(); ui && ui->HasOpenPopup()) return;
    OnClick_BackButton();
}

void LevelsMenuController::LevelsMenuLevelButtonClicked() {
    if (GlobalData::CurrentGameMode == M::HardLevelsRewarded) {
        // Leaving for a level of the list abandons the rewarded hard level.
        GlobalData::SetRewardedHardLevelToShow(GlobalData::GetNextRewardedHardLevelToShow());
        GlobalData::SetCurrentRewardedHardLevel(-1);
        // The mode must change before the board is shown, since the play screen picks its level by
        // CurrentGameMode. The tapped cell has already stored the main mode's level.
        GlobalData::CurrentGameMode = M::Lexorra;
    }
    GlobalData::Prefs().Save();
    if (auto* game = PlayScreen::Instance()) game->ChangeLevelFromLevelsMenu();
    if (auto* ui = UIManager::Instance()) ui->ShowUIPanel(GameScreen::MainGame);
}

void LevelsMenuController::OnClick_BackButton() {
    SoundManager::PlayClick();
    Back();
    Resources::UnloadUnusedAssets();
}

// Plays the sound alone; the listener bound in Awake turns the page afterwards. An empty sound
// name means silence.
void LevelsMenuController::OnClick_ButtonNextPressed() {
    if (!sliderButtonSound.empty()) SoundManager::Play(sliderButtonSound);
}

void LevelsMenuController::OnClick_ButtonPreviousPressed() {
    if (!sliderButtonSound.empty()) SoundManager::Play(sliderButtonSound);
}

void LevelsMenuController::OnClick_GetMoreBulbsFromAdButton() {
    SoundManager::PlayClick();
    // A failing analytics call is logged and dropped, so the shop still opens.
    try {
        AnalyticsManager::LogEvent("c_rewarded_shop");
    } catch (const std::exception& e) {
        LogError() << "LevelsMenu: analytics event c_rewarded_shop failed: " << e.what();
    }
    if (auto* ui = UIManager::Instance()) ui->ShowUIPanel(GameScreen::ShopMenu);
}

void LevelsMenuController::ShowRewardedAd() {
    AdManager::ShowRewarded(GlobalData::MainGameAdSeenBulbBenefit);
    // The callback may run after this screen is gone, so it checks the node's life token before it
    // touches the label.
    std::weak_ptr<void> life = GetNode()->LifeToken();
    AdManager::RewardAdUpdate.Subscribe([this, life] {
        if (!life.expired()) bulbCounterText->SetText(GlobalData::BulbCounter());
    });
}

}  // namespace lx
