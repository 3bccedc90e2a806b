/*
 * Checks a row layout, a page scroller, a text field and a frame animation by building small node
 * trees in the UiScene fixture and reading back positions, texts and event logs. Input goes in
 * through EventSystem, while time moves by RunFor(), Drag() or Step(); components react when the
 * scene is updated, so several tests run a frame before they look. MakePager() and MakeField()
 * fill structs whose address their listeners keep, so such a struct must stay in place for as long
 * as its widget can raise events.
 */
#include <gtest/gtest.h>

#include "platform/Paths.h"

#include "UiTestScene.h"
#include "platform/CanvasGroup.h"
#include "platform/FrameAnimation.h"
#include "platform/HorizontalLayout.h"
#include "platform/InputField.h"
#include "platform/ScrollSnap.h"
#include "platform/Text.h"

using namespace lx;
using lx::testing::UiScene;

namespace {

class WidgetsTest : public UiScene {};

// Left and bottom edge of a child's rect inside its parent's rect.
Vec2 Corner(const Node* child) {
    // LocalPosition() is where the pivot lies, so the pivot's share of the size is taken off to
    // reach the corner, then the parent's own corner. With pr.x = -250, a 100 wide child with
    // pivot 0.5 at x = -200 gives -200 - 50 + 250 = 0.
    Rect pr = child->Parent()->LocalRect();
    Vec2 pos = child->LocalPosition();
    Vec2 s = child->Size();
    return {pos.x - child->pivot.x * s.x - pr.x, pos.y - child->pivot.y * s.y - pr.y};
}

TEST_F(WidgetsTest, HorizontalLayoutPlacesActiveChildren) {
    using A = HorizontalLayout::Alignment;
    // Lower right: the right edge is 500 - 30 = 470 and the row takes 340, so it starts at 130.
    // Controlled: 500 - 40 padding - 20 spacing leaves 440 for three. Expanded slots are 500 / 3
    // wide with a 100 wide child centred in them, so the first starts at 33.3. Bottoms are
    // measured upward, so a 50 high child at the top of 100 has 50.
    struct Case {
        const char* what;
        float spacing;
        HorizontalLayout::Padding pad;
        A align;
        bool controlW, controlH, expandW;
        std::vector<float> lefts;
        float bottom, width, height;
    };
    // Row 500x100 with three 100x50 children.
    const Case cases[] = {
        {"upper left with spacing", 10, {}, A::UpperLeft, false, false, false, {0, 110, 220}, 50, 100, 50},
        {"middle centre", 0, {}, A::MiddleCenter, false, false, false, {100, 200, 300}, 25, 100, 50},
        {"lower right with padding", 20, {10, 30, 0, 5}, A::LowerRight, false, false, false, {130, 250, 370}, 5, 100, 50},
        {"controlled and expanded", 10, {20, 20, 20, 20}, A::UpperLeft, true, true, true,
         {20, 20 + 440.f / 3 + 10, 20 + 2 * (440.f / 3 + 10)}, 20, 440.f / 3, 60},
        {"expanded slots", 0, {}, A::MiddleCenter, false, false, true, {100.f / 3, 200, 400 - 100.f / 3}, 25, 100, 50},
        {"overflow starts at the padding", 50, {15, 0, 0, 0}, A::MiddleRight, false, false, false, {15, 165, 315}, 25, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene::Reset();
        Scene::Root().StretchToParent();
        // Only the overflow case gets a 300 wide row: its children and spacing need 400, and the
        // row must then start at the padding of 15 instead of left of it.
        Node* row = Box(Root(), "Row", {540, 960}, {c.what == std::string("overflow starts at the padding") ? 300.f : 500.f, 100}, false);
        for (int i = 0; i < 3; ++i) {
            Node* k = Box(row, "K" + std::to_string(i), {0, 0}, {100, 50}, false);
            k->pivot = {float(i) * 0.5f, 0.25f};  // the pivot must not matter
        }
        // Added last so that Child(0) to Child(2) stay the visible ones. If it were counted, the
        // centred row would start at 50, not 100.
        Box(row, "Hidden", {0, 0}, {100, 50}, false)->SetActive(false);
        auto* h = row->AddComponent<HorizontalLayout>();
        h->spacing = c.spacing;
        h->padding = c.pad;
        h->childAlignment = c.align;
        h->controlChildWidth = c.controlW;
        h->controlChildHeight = c.controlH;
        h->childForceExpandWidth = c.expandW;
        // Called directly, so the result is checked without running a frame.
        h->Rebuild();
        for (int i = 0; i < 3; ++i) {
            Node* k = row->Child(size_t(i));
            EXPECT_NEAR(Corner(k).x, c.lefts[size_t(i)], 0.01f) << "child " << i;
            EXPECT_NEAR(Corner(k).y, c.bottom, 0.01f) << "child " << i;
            EXPECT_NEAR(k->Size().x, c.width, 0.01f);
            EXPECT_NEAR(k->Size().y, c.height, 0.01f);
        }
    }
}

TEST_F(WidgetsTest, HorizontalLayoutFollowsChangesUnlessFrozen) {
    Node* row = Box(Root(), "Row", {540, 960}, {600, 100}, false);
    auto* h = row->AddComponent<HorizontalLayout>();
    h->childAlignment = HorizontalLayout::Alignment::MiddleCenter;
    Node* a = Box(row, "A", {0, 0}, {100, 100}, false);
    // Rounds to exactly one frame, in which the layout notices its new child: (600 - 100) / 2 =
    // 250.
    RunFor(1.f / 60);
    EXPECT_NEAR(Corner(a).x, 250, 0.01f);

    Node* b = Box(row, "B", {0, 0}, {100, 100}, false);
    RunFor(1.f / 60);
    EXPECT_NEAR(Corner(a).x, 200, 0.01f) << "a new child re-centres the row";
    EXPECT_NEAR(Corner(b).x, 300, 0.01f);

    // Frozen, the layout must leave both changes alone: moving `a` back to 250 would mean it
    // noticed the hidden child, and a bottom other than 300 for `b` would mean it overwrote the
    // tween.
    h->frozen = true;
    b->anchoredPosition.y += 300;  // a tween owns it now
    b->SetActive(false);
    RunFor(1.f / 60);
    EXPECT_NEAR(Corner(a).x, 200, 0.01f);
    EXPECT_NEAR(Corner(b).y, 300, 0.01f);

    // The change missed while frozen is caught up on the next frame, with one active child left to
    // centre.
    h->frozen = false;
    RunFor(1.f / 60);
    EXPECT_NEAR(Corner(a).x, 250, 0.01f);
}

// The listener set by MakePager() keeps a reference to this struct, so it must not be copied or
// moved once it is filled.
struct Pager {
    Node* view;
    Node* content;
    ScrollSnap* snap;
    std::vector<int> changes;
};

void MakePager(Pager& p, Node* root, int pages) {
    p.view = UiScene::Box(root, "View", {540, 960}, {800, 600});
    // The scroller is not handed its content here; both users run one frame before they call it.
    p.snap = p.view->AddComponent<ScrollSnap>();
    p.content = p.view->CreateChild("Content");
    p.content->anchorMin = p.content->anchorMax = {0, 0.5f};
    p.content->pivot = {0, 0.5f};
    // Wide enough for the pages side by side: four pages make 3200. The layout added next puts
    // them there with no spacing.
    p.content->sizeDelta = {800.f * float(pages), 600};
    p.content->AddComponent<HorizontalLayout>();
    for (int i = 0; i < pages; ++i) UiScene::Box(p.content, "Page" + std::to_string(i), {0, 0}, {800, 600}, false);
    p.snap->onPageChanged.AddListener([&p](int i) { p.changes.push_back(i); });
}

// Drags from the view's centre by dx over `seconds` in even steps, then releases.
void Drag(float dx, float seconds) {
    Vec2 start{540, 960};
    EventSystem::PointerDown(start);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        // The clock moves before the pointer does, so the drag has a real speed: -150 in 0.08 s is
        // 1875 units per second, against 200 for the short slow one. No time passes between the
        // last move and the release.
        Time::Advance(seconds / steps);
        EventSystem::PointerMove({start.x + dx * float(i) / steps, start.y});
    }
    EventSystem::PointerUp({start.x + dx, start.y});
}

TEST_F(WidgetsTest, ScrollSnapSnapsToTheNearestPageOrFlicksToTheNext) {
    // Half a page is 400 units, so a slow drag of 200 returns and one of 500 goes on. A flick
    // turns the page below that distance. The last case covers 1.25 pages at speed, and the flick
    // must not add a page to the one already reached.
    struct Case { const char* what; int from; float dx, seconds; int expected; };
    const Case cases[] = {
        {"short slow drag snaps back", 1, -200, 1.0f, 1},
        {"slow drag past half a page", 1, -500, 1.0f, 2},
        {"quick flick goes one page", 1, -150, 0.08f, 2},
        {"quick flick right", 1, 150, 0.08f, 0},
        {"flick past the last page stays", 3, -150, 0.08f, 3},
        {"long fast drag does not skip two", 0, -1000, 0.1f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene::Reset();
        EventSystem::Reset();
        Scene::Root().StretchToParent();
        Pager p;
        MakePager(p, Root(), 4);
        RunFor(1.f / 60);
        p.snap->GoToPage(c.from, false);
        // Going to the first page of the case may have raised an event of its own, which is not
        // under test.
        p.changes.clear();
        Drag(c.dx, c.seconds);
        // Read before any frame has run: the page is decided at release, and the glide only
        // follows.
        EXPECT_EQ(p.snap->CurrentPage(), c.expected);
        // One event for the page reached, and none when the drag falls back to where it began.
        EXPECT_EQ(p.changes, c.expected == c.from ? std::vector<int>{} : std::vector<int>{c.expected});
        RunFor(0.5f);
        EXPECT_NEAR(p.content->LocalPosition().x, p.snap->PagePosition(c.expected), 0.01f);
    }
}

TEST_F(WidgetsTest, ScrollSnapGoToPageGlidesWithEaseOut) {
    Pager p;
    MakePager(p, Root(), 3);
    RunFor(1.f / 60);
    ASSERT_EQ(p.snap->PageCount(), 3);
    // The content moves left to show later pages, so positions fall as the page number rises.
    float x0 = p.snap->PagePosition(0), x1 = p.snap->PagePosition(1);
    EXPECT_NEAR(x0 - x1, 800, 0.01f) << "pages are one view width apart";

    p.snap->NextPage();
    // Page and event change at once, while the content has yet to move.
    EXPECT_EQ(p.snap->CurrentPage(), 1);
    EXPECT_EQ(p.changes, std::vector<int>{1});
    RunFor(p.snap->snapDuration / 2);
    // Share of the way already covered; steady motion would give 0.5 here.
    float half = (x0 - p.content->LocalPosition().x) / (x0 - x1);
    EXPECT_GT(half, 0.75f) << "ease-out covers most of the way in the first half";
    EXPECT_LT(half, 1.f);
    RunFor(p.snap->snapDuration);
    EXPECT_NEAR(p.content->LocalPosition().x, x1, 0.01f);

    // The last page of three is 2, and with false the content is there without a frame being run.
    p.snap->GoToPage(7, false);  // clamped
    EXPECT_EQ(p.snap->CurrentPage(), 2);
    EXPECT_NEAR(p.content->LocalPosition().x, p.snap->PagePosition(2), 0.01f);
    // Already on the last page, so this adds nothing to `changes`; the step back adds the final 1.
    p.snap->NextPage();
    p.snap->PreviousPage();
    EXPECT_EQ(p.changes, (std::vector<int>{1, 2, 1})) << "no event at the end of the pages";

    // Page 1 is the current one, so hiding it together with page 2 forces Refresh() to fall back
    // to page 0 and place the content there immediately.
    p.content->Child(2)->SetActive(false);
    p.content->Child(1)->SetActive(false);
    p.snap->Refresh();
    EXPECT_EQ(p.snap->PageCount(), 1);
    EXPECT_EQ(p.snap->CurrentPage(), 0) << "the page shown went away";
    EXPECT_NEAR(p.content->LocalPosition().x, p.snap->PagePosition(0), 0.01f);
}

struct FieldFixture {
    Node* node;
    InputField* field;
    Text* text;
    Node* placeholder;
    // Events in the order they came, with the text they carried; the field's listeners append here
    // through a reference to the struct.
    std::vector<std::string> log;
};

void MakeField(FieldFixture& f, Node* root) {
    f.node = UiScene::Box(root, "UsernameField", {540, 600}, {600, 120});
    Node* t = f.node->CreateChild("Text");
    t->StretchToParent();
    f.text = t->AddComponent<Text>();
    f.text->align = Text::Align::Left;
    Node* ph = f.node->CreateChild("Placeholder");
    ph->StretchToParent();
    ph->AddComponent<Text>()->SetText("Your name");
    f.placeholder = ph;
    f.field = f.node->AddComponent<InputField>();
    f.field->onSelect.AddListener([&f](std::string s) { f.log.push_back("select:" + s); });
    f.field->onValueChanged.AddListener([&f](std::string s) { f.log.push_back("value:" + s); });
    f.field->onEndEdit.AddListener([&f](std::string s) { f.log.push_back("end:" + s); });
}

TEST_F(WidgetsTest, InputFieldEditsWithinItsCharacterLimit) {
    FieldFixture f;
    MakeField(f, Root());
    f.field->characterLimit = 4;
    EXPECT_TRUE(f.placeholder->ActiveSelf());

    EventSystem::TextInput("x");
    EXPECT_EQ(f.field->GetText(), "") << "no text before focus";
    ASSERT_TRUE(EventSystem::TapNode(f.node));
    EXPECT_TRUE(f.field->IsFocused());
    EventSystem::TextInput("h\xC3\xA9");    // "hé": two characters, three bytes
    // Two of the four characters are used, so two more fit. The newline neither enters the text
    // nor ends the edit: the log has no "end" before the Return key.
    EventSystem::TextInput("llo\n");       // over the limit: only "ll" fits
    // The field is full, so this leaves no entry in the log either.
    EventSystem::TextInput("!");
    EXPECT_EQ(f.field->GetText(), "h\xC3\xA9ll");
    EXPECT_EQ(f.text->GetText(), "h\xC3\xA9ll");
    EXPECT_FALSE(f.placeholder->ActiveSelf());

    EventSystem::KeyDown(KeyEvent::Of(Key::Backspace));
    EventSystem::KeyDown(KeyEvent::Of(Key::Backspace));
    // Goes from "hé" to "h", taking both bytes of the last character at once.
    EventSystem::KeyDown(KeyEvent::Of(Key::Backspace));
    EXPECT_EQ(f.field->GetText(), "h") << "Backspace removes whole characters";
    EventSystem::KeyDown(KeyEvent::Of(Key::Return));
    EXPECT_FALSE(f.field->IsFocused());
    EXPECT_EQ(f.log, (std::vector<std::string>{"select:", "value:h\xC3\xA9", "value:h\xC3\xA9ll", "value:h\xC3\xA9l",
                                               "value:h\xC3\xA9", "value:h", "end:h"}));

    f.log.clear();
    EventSystem::TapNode(f.node);
    // The field spans x 240 to 840 and y 540 to 660, so this point is well outside it.
    EventSystem::PointerDown({50, 50});  // a press elsewhere ends editing
    EventSystem::PointerUp({50, 50});
    EXPECT_FALSE(f.field->IsFocused());
    EXPECT_EQ(f.log, (std::vector<std::string>{"select:h", "end:h"}));

    f.log.clear();
    // The group is added while the field is not being edited, so the empty log shows that the tap
    // did not even raise onSelect.
    f.node->AddComponent<CanvasGroup>()->interactable = false;
    EventSystem::TapNode(f.node);
    EXPECT_FALSE(f.field->IsFocused()) << "not interactable under its group";
    EXPECT_TRUE(f.log.empty());
}

TEST_F(WidgetsTest, InputFieldListenerMayRewriteTheText) {
    FieldFixture f;
    MakeField(f, Root());
    // A name field that drops spaces and digits as they are typed.
    f.field->onValueChanged.AddListener([&f](std::string s) {
        // The text is changed from within its own change event. "Al 1" becomes "Al", then "Alx9"
        // becomes "Alx". Filtering a filtered text changes nothing, so a repeated event would
        // settle at once.
        std::erase_if(s, [](char c) { return c == ' ' || (c >= '0' && c <= '9'); });
        f.field->SetText(s);
    });
    EventSystem::TapNode(f.node);
    EventSystem::TextInput("Al 1");
    EventSystem::TextInput("x9");
    EXPECT_EQ(f.field->GetText(), "Alx");
    EXPECT_EQ(f.text->GetText(), "Alx");
    EventSystem::KeyDown(KeyEvent::Of(Key::Return));  // before `f` goes: ending the edit calls its listeners
    EXPECT_EQ(f.log.back(), "end:Alx");
}

TEST_F(WidgetsTest, InputFieldCaretBlinksWhileFocused) {
    FieldFixture f;
    MakeField(f, Root());
    f.field->caretBlinkRate = 1;  // on 0.5 s, off 0.5 s
    RunFor(0.1f);
    // The caret node exists after the first frames but stays hidden until the field has focus.
    ASSERT_NE(f.field->Caret(), nullptr);
    EXPECT_FALSE(f.field->Caret()->ActiveSelf());
    EventSystem::TapNode(f.node);
    // The checks fall at 0.25, 0.75 and 1.25 s after the tap, in the middle of the on, off and on
    // phases, so a frame more or less does not matter.
    RunFor(0.25f);
    EXPECT_TRUE(f.field->Caret()->ActiveSelf());
    RunFor(0.5f);
    EXPECT_FALSE(f.field->Caret()->ActiveSelf());
    RunFor(0.5f);
    EXPECT_TRUE(f.field->Caret()->ActiveSelf());
    f.field->DeactivateInputField();
    RunFor(1.f / 60);
    EXPECT_FALSE(f.field->Caret()->ActiveSelf());
}

// Runs one frame of any length, unlike RunFor() with its fixed 1/60 s, so a test can land exactly
// on a frame boundary or jump across several.
void Step(float dt) {
    Time::Advance(dt);
    Scene::UpdateComponents();
}

TEST_F(WidgetsTest, FrameAnimationFollowsVirtualTimeAndEndsOnce) {
    std::string savedAssets = Paths::AssetsDir();
    // The assets folder is a global setting, so the old one is kept and put back at the end of the
    // test.
    Paths::SetAssetsDir(std::string(LEXORRA_FIXTURES) + "/assets");
    Node* n = Box(Root(), "Clap", {540, 960}, {200, 200});
    auto* anim = n->AddComponent<FrameAnimation>();
    // The three frames last 0.25, 0.5 and 0.25 s, the clip does not loop, and "hit" belongs to
    // frame 1.
    anim->AddClip({"clap", {"Sprites/Clap/0", "Sprites/Clap/1", "Sprites/Clap/2"}, {0.25f, 0.5f, 0.25f}, false, {{1, "hit"}}});
    std::vector<std::string> events;
    anim->onEvent.AddListener([&](std::string e) { events.push_back(e + "@" + std::to_string(anim->CurrentFrame())); });

    EXPECT_FALSE(anim->Play("nope"));
    ASSERT_TRUE(anim->Play("clap"));
    EXPECT_EQ(n->GetComponent<Image>()->spritePath, "Sprites/Clap/0");
    Step(0.125f);
    EXPECT_EQ(anim->CurrentFrame(), 0);
    // Now at 0.25 s, the very end of frame 0: the boundary already belongs to the next frame.
    // Steps of eighths add up exactly in floating point, so these edges are hit without rounding.
    Step(0.125f);
    EXPECT_EQ(anim->CurrentFrame(), 1);
    EXPECT_EQ(n->GetComponent<Image>()->spritePath, "Sprites/Clap/1");
    // 0.625 s is still inside frame 1, which ends at 0.75 s; "hit" has come once, on entering the
    // frame.
    Step(0.375f);
    EXPECT_EQ(anim->CurrentFrame(), 1);
    EXPECT_TRUE(events == std::vector<std::string>{"hit@1"});
    Step(0.125f);
    EXPECT_EQ(anim->CurrentFrame(), 2);
    EXPECT_TRUE(anim->IsPlaying());
    Step(0.25f);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(anim->CurrentFrame(), 2) << "holds the last frame";
    // A second more after the end must not raise "end" again.
    Step(1.f);
    EXPECT_EQ(events, (std::vector<std::string>{"hit@1", "end@2"}));

    // One long frame crosses every frame: events still fire in order.
    events.clear();
    anim->Play("clap");
    // The 2 s step is twice the clip's length. The log also shows that CurrentFrame() is already 1
    // when "hit" arrives, so frames are entered one by one and not skipped.
    Step(2.f);
    EXPECT_EQ(events, (std::vector<std::string>{"hit@1", "end@2"}));
    Paths::SetAssetsDir(savedAssets);
}

TEST_F(WidgetsTest, FrameAnimationLoopsAndFollowsTimeScale) {
    Node* n = Box(Root(), "Bulb", {540, 960}, {200, 200});
    auto* anim = n->AddComponent<FrameAnimation>();
    // A single duration serves both frames, so one loop takes 0.5 s.
    anim->AddClip({"glow", {"a", "b"}, {0.25f}, true, {{0, "start"}}});
    anim->playOnStart = "glow";
    int starts = 0, ends = 0;
    anim->onEvent.AddListener([&](const std::string& e) { starts += e == "start" ? 1 : 0; ends += e == "end" ? 1 : 0; });
    Step(0);  // Start plays it
    EXPECT_TRUE(anim->IsPlaying());
    Step(1.0f);  // two full loops
    // Frame 0 is entered at 0, 0.5 and 1.0 s, and its event comes on each entry, the first
    // included.
    EXPECT_EQ(starts, 3);
    // A looping clip has no end to report, however often it wraps.
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(anim->CurrentFrame(), 0);

    Time::SetTimeScale(0);
    Step(1.f);
    EXPECT_EQ(starts, 3) << "scaled time stopped";
    anim->unscaledTime = true;
    // The time scale is still 0, so only the switch to unscaled time can bring the clip to its
    // second frame.
    Step(0.25f);
    EXPECT_EQ(anim->CurrentFrame(), 1);
    Time::SetTimeScale(1);
    anim->Stop();
    Step(1.f);
    // Stop() leaves the frame shown as it is and does not go back to the first.
    EXPECT_EQ(anim->CurrentFrame(), 1);
    EXPECT_FALSE(anim->IsPlaying());
}

}  // namespace
