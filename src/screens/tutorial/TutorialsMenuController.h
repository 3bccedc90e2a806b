#pragma once
#include "platform/Routine.h"
#include "platform/Tween.h"
#include "ui/UIPopup.h"

namespace lx {

class Button;
class CanvasGroup;
class Node;

// The first level's two-page tutorial over the play screen (template "Tutorials"). Page one
// introduces the game; page two points at the puzzle picture, which the play screen lifts above
// the popup. Each page is left through its continue button once that button has faded in and
// become interactable; a tap anywhere on the popup counts as a tap on that button.
class TutorialsMenuController : public UIPopup {
public:
    static TutorialsMenuController* Instance() { return _instance; }  // the first one created
    static void Register();  // the "TutorialsMenuController" component type

    Node* tutorialPartOne = nullptr;
    Node* tutorialPartTwo = nullptr;
    Button* continueButtonPartOne = nullptr;
    Button* continueButtonPartTwo = nullptr;
    Node* upArrowImage = nullptr;

    void Show() override;
    void OnClick_ContinueButton(int buttonInPartNumber);
    void OnTapAnywhere();

    void Awake() override;
    bool RaycastTarget() const override { return true; }
    bool OnPointerClick(PointerEvent&) override;
    void OnDestroy() override;

    // Seconds before each page's button starts to fade in, and the fade (set in the layout).
    float partOneDelay = 1.5f, partTwoDelay = 2.f, fadeDuration = 0.5f;

private:
    Routine RevealButton(int part);
    void StopArrow();
    CanvasGroup* _groupOne = nullptr;
    CanvasGroup* _groupTwo = nullptr;
    RoutineHandle _reveal;
    TweenPtr _fade, _arrowTween;
    Vec2 _arrowHome;
    bool _arrowHomeKnown = false;
    bool _leaving = false;
    static inline TutorialsMenuController* _instance = nullptr;
};

}  // namespace lx
