/*
 * Drives the UI input system with made-up pointer, key and text events and checks which node or
 * component reacts. The pointer tests place boxes at known coordinates, then compare what the
 * raycast finds with which click counters rise. Input goes through static EventSystem calls, so
 * the order of those calls is the gesture itself. The key tests follow an event from the focused
 * field down a stack of listeners. The paging test also advances time by hand, so that its release
 * counts as a slow drag and not a flick.
 */
#include <gtest/gtest.h>

#include "UiTestScene.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/EventSystem.h"
#include "platform/HorizontalLayout.h"
#include "platform/InputField.h"
#include "platform/ScrollSnap.h"
#include "platform/Text.h"

using namespace lx;
using lx::testing::UiScene;

namespace {

// Counts clicks from the buttons it watches. The listener holds a pointer to this object, so it
// must stay at the same address for as long as a watched button can still fire.
struct Clicks {
    int count = 0;
    void Watch(Button* b) { b->onClick.AddListener([this] { ++count; }); }
};

Button* MakeButton(Node* n, Clicks& c) {
    auto* b = n->AddComponent<Button>();
    c.Watch(b);
    return b;
}

class EventSystemTest : public UiScene {};

TEST_F(EventSystemTest, TopmostTargetWinsAndClicksBubbleToTheParentButton) {
    Clicks lower, upper;
    // Positions are centres: Lower spans x 400 to 600 and Upper 500 to 700, so 560 lies in both
    // and 420 in Lower alone. The icon, at 100,100 inside Upper, covers 570 to 630 and leaves 560
    // to the button itself.
    Node* a = Box(Root(), "Lower", {500, 500}, {200, 200});
    MakeButton(a, lower);
    Node* b = Box(Root(), "Upper", {600, 500}, {200, 200});  // later sibling: drawn on top
    MakeButton(b, upper);
    Node* icon = Box(b, "Icon", {100, 100}, {60, 60});       // a raycast-target child of the button

    EXPECT_EQ(EventSystem::Raycast({560, 500}), b) << "overlap goes to the later sibling";
    EXPECT_EQ(EventSystem::Raycast({420, 500}), a);
    EXPECT_EQ(EventSystem::Raycast({600, 500}), icon);
    EXPECT_EQ(EventSystem::Raycast({50, 50}), nullptr);

    Tap({560, 500});
    Tap({600, 500});  // on the icon: no handler there, the parent button takes it
    EXPECT_EQ(upper.count, 2);
    EXPECT_EQ(lower.count, 0);

    b->SetActive(false);
    Tap({560, 500});
    EXPECT_EQ(lower.count, 1) << "an inactive node takes no input";
    b->SetActive(true);
    Node* popup = Root()->CreateChild("Popup");
    // The sheet spans x 410 to 710 and its parent is the latest sibling, so it would take the tap
    // at 560 if the destroyed popup still counted.
    Box(popup, "Sheet", {560, 500}, {300, 300});
    popup->Destroy();  // leaves at the end of the frame, but takes no more input now
    Tap({560, 500});
    EXPECT_EQ(upper.count, 3);
}

TEST_F(EventSystemTest, FullScreenTransparentBlockerSwallowsInput) {
    Clicks clicks;
    Node* button = Box(Root(), "PlayButton", {540, 960}, {300, 120});
    MakeButton(button, clicks);
    Node* blocker = Root()->CreateChild("Blocker");
    blocker->StretchToParent();
    auto* img = blocker->AddComponent<Image>();
    // Zero alpha does not exempt an image from hits; only raycastTarget, switched off further
    // down, lets input through.
    img->color = Color::Clear();

    EXPECT_EQ(EventSystem::Raycast({540, 960}), blocker);
    Tap({540, 960});
    std::string why;
    // TapNode refuses to tap through whatever covers the node, and names both paths so that a
    // failing script can tell what was in the way.
    EXPECT_FALSE(EventSystem::TapNode(button, &why));
    EXPECT_EQ(why, "Root/PlayButton is covered by Root/Blocker");
    EXPECT_EQ(clicks.count, 0);
    // A point near the corner, far from the button, still counts as over a target because the
    // blocker fills the parent.
    EXPECT_TRUE(EventSystem::IsPointerOverTarget({5, 5}));

    img->raycastTarget = false;
    EXPECT_TRUE(EventSystem::TapNode(button));
    EXPECT_EQ(clicks.count, 1);
    EXPECT_FALSE(EventSystem::IsPointerOverTarget({5, 5}));
}

TEST_F(EventSystemTest, CanvasGroupBlocksRaycastsAndInteractable) {
    struct Case { bool blocksRaycasts, interactable; bool hitsPanelButton; int panelClicks, backClicks; };
    // blocksRaycasts alone decides who gets the hit, and interactable decides whether that hit
    // turns into a click. In the third row the panel's button is hit but ignores the tap, and the
    // one behind gets nothing either.
    const Case cases[] = {
        {true, true, true, 1, 0},
        {false, true, false, 0, 1},  // transparent to hits: the button behind gets it
        {true, false, true, 0, 0},   // not interactable but still blocking
        {false, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "blocksRaycasts=" << c.blocksRaycasts << " interactable=" << c.interactable);
        // Each row builds its own tree, so nodes from the row before cannot take the hit. The root
        // is stretched again before anything is placed in it.
        Scene::Reset();
        Scene::Root().StretchToParent();
        Clicks back, panelClicks;
        MakeButton(Box(Root(), "Back", {540, 960}, {400, 400}), back);
        Node* panel = Root()->CreateChild("Panel");
        panel->StretchToParent();
        auto* group = panel->AddComponent<CanvasGroup>();
        group->blocksRaycasts = c.blocksRaycasts;
        group->interactable = c.interactable;
        // The card is centred on 540,960 and the button on 150,150 of its 300 by 300, so the
        // button sits right over the middle of Back.
        Node* inner = Box(Box(panel, "Card", {540, 960}, {300, 300}, false), "OkButton", {150, 150}, {200, 100});
        auto* okButton = MakeButton(inner, panelClicks);

        EXPECT_EQ(EventSystem::Raycast({540, 960}) == inner, c.hitsPanelButton);
        EXPECT_EQ(okButton->IsInteractable(), c.interactable);
        Tap({540, 960});
        EXPECT_EQ(panelClicks.count, c.panelClicks);
        EXPECT_EQ(back.count, c.backClicks);
        // TapNode reports whether the node could be hit, not whether a click came of it: the row
        // with interactable off still expects true.
        EXPECT_EQ(EventSystem::TapNode(inner), c.blocksRaycasts) << "the harness taps what catches input";
    }
}

TEST_F(EventSystemTest, ClickNeedsReleaseOverTheSameButton) {
    Clicks clicks;
    Node* n = Box(Root(), "HintButton", {540, 960}, {200, 200});
    auto* button = MakeButton(n, clicks);
    auto* img = n->GetComponent<Image>();
    // A green of 0.5 rather than 1 shows whether the tint multiplies the image's colour or
    // replaces it.
    img->color = {1, 0.5f, 0.5f, 1};
    Scene::UpdateComponents();

    EventSystem::PointerDown({540, 960});
    // The press shows at once, on pointer down, before anyone knows whether it will end as a
    // click.
    EXPECT_TRUE(button->IsPressed());
    EXPECT_FLOAT_EQ(n->localScale.x, 0.95f);
    EXPECT_FLOAT_EQ(img->color.g, 0.5f * button->pressedColor.g) << "pressed tint on the image's own colour";
    EventSystem::PointerMove({900, 1500});
    EventSystem::PointerUp({900, 1500});
    EXPECT_EQ(clicks.count, 0) << "released outside";
    EXPECT_FALSE(button->IsPressed());
    EXPECT_FLOAT_EQ(n->localScale.x, 1.f);
    // The exact starting value has to come back; a tint multiplied in again and again would drift
    // darker.
    EXPECT_FLOAT_EQ(img->color.g, 0.5f) << "back to normal";

    // Sliding off and back on still clicks: no drag handler took the move.
    EventSystem::PointerDown({540, 960});
    EventSystem::PointerMove({900, 1500});
    EventSystem::PointerMove({560, 950});
    EventSystem::PointerUp({560, 950});
    EXPECT_EQ(clicks.count, 1);

    // A second press with no release in between lets the first go without a click.
    EventSystem::PointerDown({540, 960});
    // Both downs use the default pointer, so the second replaces the first press. Its release over
    // empty space must not click the button either.
    EventSystem::PointerDown({50, 50});
    EXPECT_FALSE(button->IsPressed());
    EventSystem::PointerUp({50, 50});
    EXPECT_EQ(clicks.count, 1);

    button->SetInteractable(false);
    Tap({540, 960});
    EXPECT_TRUE(EventSystem::TapNode(n)) << "tappable, and ignores it";
    EXPECT_EQ(clicks.count, 1);
    // The image's own alpha is 1, so multiplied by the disabled tint it equals disabledColor.a.
    EXPECT_FLOAT_EQ(img->color.a, button->disabledColor.a);
}

TEST_F(EventSystemTest, DragFromAButtonInsideAScrollSnapPagesIt) {
    Node* view = Box(Root(), "Levels", {540, 960}, {1000, 800});
    auto* snap = view->AddComponent<ScrollSnap>();
    Node* content = view->CreateChild("Content");
    // Anchor and pivot both sit at the left edge of the view, so the content's x position is the
    // scroll offset, with the first page in view at the start.
    content->anchorMin = content->anchorMax = {0, 0.5f};
    content->pivot = {0, 0.5f};
    content->sizeDelta = {3000, 800};
    content->AddComponent<HorizontalLayout>();
    Clicks clicks;
    for (int i = 0; i < 3; ++i) {
        Node* page = Box(content, "Page" + std::to_string(i), {0, 0}, {1000, 800}, false);
        // 500,400 is the centre of a 1000 by 800 page, so the button of the page in view lies
        // under 540,960, where the drag and the later tap begin. All three buttons share one
        // counter.
        MakeButton(Box(page, "LevelButton", {500, 400}, {300, 300}), clicks);
    }
    std::vector<int> changes;
    snap->onPageChanged.AddListener([&](int p) { changes.push_back(p); });
    // Lets the layout place the pages before any position is read.
    RunFor(0.1f);
    ASSERT_EQ(snap->PageCount(), 3);
    EXPECT_NEAR(content->LocalPosition().x, snap->PagePosition(0), 0.01f);

    EventSystem::PointerDown({540, 960});
    for (int i = 1; i <= 10; ++i) {  // a slow, steady drag to the left
        // Time moves on before each move, so the moves carry different times and the drag has a
        // finite speed.
        Time::Advance(0.05f);
        EventSystem::PointerMove({540.f - 60.f * float(i), 960});
    }
    Time::Advance(0.2f);  // pause before letting go: no flick
    // The pointer has gone 600 to the left, more than half of a 1000-wide page, so distance alone
    // carries it to page 1.
    EventSystem::PointerUp({-60, 960});
    EXPECT_EQ(clicks.count, 0) << "the drag cancels the click";
    // The page change is announced once, at release, before the content has glided into place.
    EXPECT_EQ(changes, std::vector<int>{1});
    // Gives the glide time to finish, so the position can be compared with the page's resting
    // place.
    RunFor(0.5f);
    EXPECT_EQ(snap->CurrentPage(), 1);
    EXPECT_NEAR(content->LocalPosition().x, snap->PagePosition(1), 0.01f);

    Tap({540, 960});
    EXPECT_EQ(clicks.count, 1) << "a plain tap on a page's button still clicks";
}

// Logs the keys that reach it as tag and letter, such as "popup:Q", or as tag and enum number for
// other keys, such as "game:0" for Escape. Its return value says whether the key stops here. The
// log belongs to the test and must outlive the component.
struct KeyRecorder : Component, KeyHandler {
    std::vector<std::string>* log;
    std::string tag;
    bool consume;
    KeyRecorder(std::vector<std::string>* l, std::string t, bool c) : log(l), tag(std::move(t)), consume(c) {}
    bool OnKeyDown(const KeyEvent& e) override {
        log->push_back(tag + ":" + (e.key == Key::Letter ? std::string(1, e.letter) : std::to_string(int(e.key))));
        return consume;
    }
};

TEST_F(EventSystemTest, KeysGoToTheFocusedFieldThenTheListenerStackTopFirst) {
    std::vector<std::string> log;
    Node* screen = Root()->CreateChild("Screen");
    auto* game = screen->AddComponent<KeyRecorder>(&log, "game", true);
    Node* popup = Root()->CreateChild("Popup");
    auto* pop = popup->AddComponent<KeyRecorder>(&log, "popup", false);
    // The last one pushed is asked first. The popup returns false, which passes the key on to the
    // game.
    EventSystem::PushKeyListener(game);
    EventSystem::PushKeyListener(pop);

    EventSystem::KeyDown(KeyEvent::OfLetter('q'));
    EXPECT_EQ(log, (std::vector<std::string>{"popup:Q", "game:Q"})) << "unhandled keys go down the stack";
    // Polling through Input works even though a listener consumed the key, and the lower-case
    // letter reads as upper case.
    EXPECT_TRUE(Input::GetLetterDown('Q'));
    EXPECT_TRUE(Input::GetKeyDown(Key::Letter));
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape));

    log.clear();
    // The popup stays on the stack; being inactive is enough to have it passed over.
    popup->SetActive(false);
    EventSystem::KeyDown(KeyEvent::Of(Key::Escape));
    EXPECT_EQ(log, (std::vector<std::string>{"game:0"})) << "inactive listeners are skipped";
    // Escape also answers to Back, so code that polls for Back needs no second check.
    EXPECT_TRUE(Input::GetKeyDown(Key::Back));
    EventSystem::EndFrame();
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape)) << "the per-frame set clears at the end of the frame";
    EXPECT_FALSE(Input::AnyKeyDown());

    // A focused input field takes letters (their text arrives as text input) and Backspace.
    log.clear();
    Node* field = Box(Root(), "NameField", {540, 300}, {600, 120});
    auto* input = field->AddComponent<InputField>();
    EventSystem::TapNode(field);
    ASSERT_TRUE(input->IsFocused());
    EventSystem::KeyDown(KeyEvent::OfLetter('a'));
    // The key event itself must add no text, or the field would hold the letter twice.
    EventSystem::TextInput("a");
    EventSystem::KeyDown(KeyEvent::Of(Key::Escape));
    EXPECT_EQ(log, (std::vector<std::string>{"game:0"})) << "only Escape passes the field";
    EXPECT_EQ(input->GetText(), "a");

    // With the game removed and the popup still inactive, nobody is left to log the next Escape.
    EventSystem::RemoveKeyListener(game);
    log.clear();
    EventSystem::KeyDown(KeyEvent::Of(Key::Escape));
    EXPECT_TRUE(log.empty());
}

// The codes 27, 8 and 13 are Escape, Backspace and Return. Only letters map to Key::Letter, in
// upper case; a digit becomes Other, even when passed to OfLetter.
TEST(KeyEventTest, MapsSdlKeycodes) {
    EXPECT_EQ(KeyEvent::FromSdlKeycode('q').letter, 'Q');
    EXPECT_EQ(KeyEvent::FromSdlKeycode('q').key, Key::Letter);
    EXPECT_EQ(KeyEvent::FromSdlKeycode(27).key, Key::Escape);
    EXPECT_EQ(KeyEvent::FromSdlKeycode(8).key, Key::Backspace);
    EXPECT_EQ(KeyEvent::FromSdlKeycode(13).key, Key::Return);
    EXPECT_EQ(KeyEvent::FromSdlKeycode('5').key, Key::Other);
    EXPECT_EQ(KeyEvent::OfLetter('3').key, Key::Other);
}

}  // namespace

TEST_F(EventSystemTest, WithoutMultiTouchOnlyTheFirstFingerActs) {
    Clicks left, right;
    MakeButton(Box(Root(), "Left", {300, 500}, {200, 200}), left);
    MakeButton(Box(Root(), "Right", {800, 500}, {200, 200}), right);
    struct Case { bool multiTouch; int rightClicks; };
    for (Case c : {Case{true, 1}, Case{false, 0}}) {
        // Both counters restart, so the expected numbers hold for each row by itself.
        left.count = right.count = 0;
        EventSystem::SetMultiTouchEnabled(c.multiTouch);
        EventSystem::PointerDown({300, 500}, 1);
        EventSystem::PointerDown({800, 500}, 2);  // a second finger while the first is down
        // The move stays inside Right, which spans x 700 to 900, so with multi-touch on the second
        // finger still clicks there.
        EventSystem::PointerMove({810, 500}, 2);
        EventSystem::PointerUp({800, 500}, 2);
        EventSystem::PointerUp({300, 500}, 1);
        EXPECT_EQ(left.count, 1) << "multi-touch " << c.multiTouch;
        EXPECT_EQ(right.count, c.rightClicks) << "multi-touch " << c.multiTouch;
        // Once the first finger has lifted, the next one is the first again.
        EventSystem::PointerDown({800, 500}, 3);
        EventSystem::PointerUp({800, 500}, 3);
        EXPECT_EQ(right.count, c.rightClicks + 1) << "multi-touch " << c.multiTouch;
    }
}
