/*
 * Runs a two-page tutorial popup as a chain of delayed fades and taps. Show starts RevealButton
 * for page one, the end of the fade makes that page's button interactable, and
 * OnClick_ContinueButton then swaps the pages and starts the same routine for page two. Leaving
 * page two starts the guided typing and calls Clear, with a completion action that tidies up. Both
 * pages share the routine handle and the fade tween, so a new step stops the old one before
 * replacing it.
 */
#include "screens/tutorial/TutorialsMenuController.h"

#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/ComponentRegistry.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/TweenShortcuts.h"
#include "ui/PlayScreen.h"
#include "ui/SoundManager.h"

namespace lx {

namespace {
// The play screen's side of the tutorial.
void SetInputBlocker(bool on) {
    // Without a play screen these helpers do nothing, so the popup doesn't depend on one being
    // there.
    if (auto* game = PlayScreen::Instance()) game->SetDisableImageState(on);
}
void LiftPicture(bool on, Node* parent) {
    if (auto* game = PlayScreen::Instance()) game->EnableDisablePuzzleDuplicateImage(on, parent);
}
void StartGuidedTyping() {
    if (auto* game = PlayScreen::Instance()) game->TutorialHand();
}
}  // namespace

void TutorialsMenuController::Register() {
    ComponentRegistry::Register("TutorialsMenuController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        auto c = std::make_unique<TutorialsMenuController>();
        c->ReadPopupProps(props);
        c->partOneDelay = props.Float("partOneDelay", c->partOneDelay);
        c->partTwoDelay = props.Float("partTwoDelay", c->partTwoDelay);
        c->fadeDuration = props.Float("fadeDuration", c->fadeDuration);
        props.RejectUnknown();
        return c;
    });
}

void TutorialsMenuController::Awake() {
    if (!_instance) _instance = this;
    Node* root = GetNode();
    tutorialPartOne = Bind<Node>(root, "tutorialPartOne");
    tutorialPartTwo = Bind<Node>(root, "tutorialPartTwo");
    continueButtonPartOne = Bind<Button>(root, "continueButtonPartOne");
    continueButtonPartTwo = Bind<Button>(root, "continueButtonPartTwo");
    upArrowImage = Bind<Node>(root, "upArrowImage");
    _groupOne = Bind<CanvasGroup>(root, "continueButtonPartOne");
    _groupTwo = Bind<CanvasGroup>(root, "continueButtonPartTwo");
    continueButtonPartOne->onClick.AddListener([this] { OnClick_ContinueButton(1); });
    continueButtonPartTwo->onClick.AddListener([this] { OnClick_ContinueButton(2); });
}

void TutorialsMenuController::OnDestroy() {
    // The tween callbacks capture this component, so the tweens are killed before it goes away.
    UIPopup::OnDestroy();
    StopArrow();
    if (_fade) _fade->Kill();
    if (_instance == this) _instance = nullptr;
}

void TutorialsMenuController::Show() {
    UIPopup::Show();
    _reveal.Stop();
    _reveal = RoutineRunner::Start(GetNode(), RevealButton(1));
}

Routine TutorialsMenuController::RevealButton(int part) {
    co_await Wait(part == 1 ? partOneDelay : partTwoDelay);
    CanvasGroup* group = part == 1 ? _groupOne : _groupTwo;
    // The handle is about to be overwritten, and a fade still running would otherwise complete
    // later and switch its own buttons.
    if (_fade) _fade->Kill();
    _fade = DOFade(group, 1.f, fadeDuration)->SetEase(Ease::Linear);
    _fade->OnStart([] { SetInputBlocker(false); });
    _fade->OnComplete([this, part] {
        if (part == 1) {
            continueButtonPartOne->SetInteractable(true);
        } else {
            // OnTapAnywhere asks button one first, so it has to go off here or taps would never
            // reach page two's button.
            continueButtonPartOne->SetInteractable(false);
            continueButtonPartTwo->SetInteractable(true);
        }
    });
}

bool TutorialsMenuController::OnPointerClick(PointerEvent&) {
    OnTapAnywhere();
    return true;
}

void TutorialsMenuController::OnTapAnywhere() {
    SoundManager::PlayClick();
    if (continueButtonPartOne->Interactable())
        OnClick_ContinueButton(1);
    else if (continueButtonPartTwo->Interactable())
        OnClick_ContinueButton(2);
}

void TutorialsMenuController::StopArrow() {
    if (_arrowTween) _arrowTween->Kill();
    _arrowTween.reset();
    // Until a home has been recorded, _arrowHome is not a real position and must not be written to
    // the arrow.
    if (_arrowHomeKnown && upArrowImage) upArrowImage->anchoredPosition = _arrowHome;
}

void TutorialsMenuController::OnClick_ContinueButton(int part) {
    if (_leaving) return;
    SoundManager::PlayClick();
    if (part == 1) {
        tutorialPartOne->SetActive(false);
        tutorialPartTwo->SetActive(true);
        // Leaving page one again (its button is still on) restarts the bob from its home.
        StopArrow();
        // Read only after StopArrow has put the arrow back: with a home at y 100 and the bob at
        // 107, reading earlier would make 107 the new home.
        _arrowHome = upArrowImage->anchoredPosition;
        _arrowHomeKnown = true;
        _arrowTween = DOAnchorPos(upArrowImage, _arrowHome + Vec2{0, 15}, 0.75f)
                          ->SetEase(Ease::Linear)
                          ->SetLoops(-1, LoopType::Yoyo);
        _reveal.Stop();
        _reveal = RoutineRunner::Start(GetNode(), RevealButton(2));
        LiftPicture(true, GetNode());
        return;
    }
    if (part != 2) return;
    // Button two stays interactable while the popup closes; this flag makes further taps return at
    // the top.
    _leaving = true;
    _reveal.Stop();
    onCompleteAction = [this] {
        StopArrow();
        // The lift was given this node as parent, so it is undone before the node is destroyed.
        LiftPicture(false, nullptr);
        GetNode()->Destroy();
    };
    StartGuidedTyping();
    Clear();
}

}  // namespace lx
