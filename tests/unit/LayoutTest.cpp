/*
 * Checks how JSON layout templates become node trees, and how mistakes in them are reported. Most
 * tests point Layout at a folder, build a template by name and then look up nodes with Find or
 * Bind to compare their properties. Templates can contain other templates and override parts of
 * them, and code can register component types of its own. Parsed templates stay in a static cache,
 * so a changed file goes unnoticed until the cache is cleared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "UiTestScene.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/ComponentRegistry.h"
#include "platform/FrameAnimation.h"
#include "platform/HorizontalLayout.h"
#include "platform/InputField.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/ScrollSnap.h"
#include "platform/Text.h"

using namespace lx;
using lx::testing::UiScene;
using ::testing::HasSubstr;

namespace {

// The folder comes from a macro set by the build. The error tests rely on it as well, because the
// messages contain the full path.
const std::string kFixtures = std::string(LEXORRA_FIXTURES) + "/layouts";

// Sends Layout to the fixture templates for the length of a test. The directory is static state,
// so TearDown replaces it; otherwise a later test could go on using a folder that this one has
// already deleted.
class LayoutTest : public UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        Layout::SetDirectory(kFixtures);
    }
    void TearDown() override {
        Layout::SetDirectory("");
        UiScene::TearDown();
    }
};

// Compares with a small tolerance, as the numbers are decimal JSON values turned into floats.
void ExpectVec(Vec2 v, float x, float y) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
}

// Follows one large template through most features of the format: anchors, text, input, nested
// keys with overrides, paging, animation and named values.
TEST_F(LayoutTest, CompleteTemplateBuildsTheTree) {
    Node* screen = Layout::Instantiate("Demo");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Name(), "Demo(Clone)");
    EXPECT_EQ(screen->Parent(), &Scene::Root()) << "no parent: the scene root owns it";
    EXPECT_EQ(screen->Size().x, 1080);
    auto* group = screen->GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);

    Node* panel = screen->Find("Panel");
    ASSERT_NE(panel, nullptr);
    ExpectVec(panel->anchorMin, 0.5f, 1);
    ExpectVec(panel->pivot, 0.5f, 1);  // a named anchor also sets the pivot
    ExpectVec(panel->anchoredPosition, 0, -80);
    ExpectVec(panel->sizeDelta, 960, 400);
    auto* card = panel->GetComponent<Image>();
    EXPECT_EQ(card->spritePath, "Sprites/UI/Card");
    EXPECT_EQ(card->color.ToHex(), "#ffffff44");
    EXPECT_FALSE(card->raycastTarget);

    auto* title = Bind<Text>(screen, "_titleText");
    EXPECT_EQ(title->GetText(), "LEVEL 1");
    EXPECT_EQ(title->font, "bold");
    EXPECT_FLOAT_EQ(title->fontSize, 72);
    EXPECT_FALSE(title->wrap);
    Node* tn = title->GetNode();
    ExpectVec(tn->anchorMin, 0, 0.5f);
    ExpectVec(tn->anchorMax, 1, 0.5f);
    // With anchors from 0 to 1 across the parent, the width is relative: -40 makes the title 40
    // narrower than the 960 wide panel, so 920. The height has a single anchor line and is the
    // plain 120.
    ExpectVec(tn->sizeDelta, -40, 120);
    EXPECT_EQ(tn->Path(), "Root/Demo(Clone)/Panel/_titleText");

    auto* field = Bind<InputField>(screen, "UsernameField");
    EXPECT_EQ(field->characterLimit, 12);
    EXPECT_EQ(field->textComponent, Bind<Text>(screen, "Text")) << "bound by child name once awake";
    EXPECT_EQ(field->placeholder->GetText(), "Your name");

    Node* row = Bind<Node>(screen, "KeyRow");
    EXPECT_EQ(row->GetComponent<HorizontalLayout>()->childAlignment, HorizontalLayout::Alignment::MiddleCenter);
    ASSERT_EQ(row->ChildCount(), 3u);
    const char* letters[] = {"Q", "W", "E"};
    // The three keys come from one key template. Each instance changes its letter but keeps the
    // font and size of the template.
    for (size_t i = 0; i < 3; ++i) {
        Node* key = row->Child(i);
        EXPECT_EQ(key->Name(), std::string("Key_") + letters[i]);
        ExpectVec(key->sizeDelta, 96, 132);
        EXPECT_EQ(key->Find("Letter")->GetComponent<Text>()->GetText(), letters[i]) << "override per key";
        EXPECT_EQ(key->Find("Letter")->GetComponent<Text>()->font, "bold") << "the rest comes from the template";
    }
    // The last key also overrides its own root node, which switches it off and disables its
    // button.
    EXPECT_FALSE(row->Child(2)->ActiveSelf());
    EXPECT_FALSE(row->Child(2)->GetComponent<Button>()->Interactable()) << "root override \"\"";
    EXPECT_TRUE(row->Child(0)->GetComponent<Button>()->Interactable());

    auto* snap = Bind<ScrollSnap>(screen, "Pages");
    EXPECT_FLOAT_EQ(snap->snapDuration, 0.3f);
    Node* clap = Bind<Node>(screen, "Clap");
    EXPECT_FLOAT_EQ(clap->rotation, 15);
    ExpectVec(clap->localScale, 1.5f, 1.5f);
    auto* anim = clap->GetComponent<FrameAnimation>();
    ASSERT_EQ(anim->Clips().size(), 2u);
    const auto* c = anim->FindClip("clap");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->frames.size(), 3u);
    EXPECT_FLOAT_EQ(c->Duration(1), 0.2f);
    ASSERT_EQ(c->events.size(), 1u);
    EXPECT_EQ(c->events[0].name, "sound");
    EXPECT_TRUE(anim->FindClip("idle")->loop);

    auto* next = Bind<Button>(screen, "PlayNextLevelButton");
    EXPECT_EQ(next->disabledColor.ToHex(), "#c8c8c880");

    // One frame is needed because Start has not run yet after Instantiate. Until then the
    // animation is not playing and the pager has not moved to its page.
    RunFor(1.f / 60);  // Start: the animation plays, the pager opens at its start page
    EXPECT_TRUE(anim->IsPlaying());
    EXPECT_EQ(snap->CurrentPage(), 1);

    LayoutValues v = Layout::Values("Demo");
    EXPECT_FLOAT_EQ(v.Float("ClapDuration"), 0.6f);
    EXPECT_EQ(v.Int("RewardAmount"), 25);
    EXPECT_EQ(v.String("ClickSound"), "click");
    EXPECT_EQ(v.ColorValue("PositiveColor").ToHex(), "#78dc8cff");
    EXPECT_EQ(v.IntList("DailyAmounts"), (std::vector<int>{5, 10, 15}));
    // A default makes a value optional. Without one, a missing key throws, and so does a value of
    // the wrong type; both messages name the key.
    EXPECT_EQ(v.Int("Missing", 7), 7);
    EXPECT_THAT([&] { v.Int("ClickSound"); }, ::testing::ThrowsMessage<LayoutError>(HasSubstr("Demo.json: value \"ClickSound\": not an integer")));
    EXPECT_THAT([&] { v.Float("Nope"); }, ::testing::ThrowsMessage<LayoutError>(HasSubstr("value \"Nope\": missing")));
}

TEST_F(LayoutTest, NestedTemplatesTakeOverridesThroughInstances) {
    Node* parent = Root()->CreateChild("Popups");
    Node* screen = Layout::Instantiate("Nested", parent);
    EXPECT_EQ(screen->Parent(), parent);
    Node* keyboard = screen->Find("Keyboard");
    ASSERT_NE(keyboard, nullptr) << "an instance without a name is named after its template";
    // Position and anchor come from the instance, while the size it does not mention stays as the
    // nested template has it.
    ExpectVec(keyboard->anchorMin, 0.5f, 0);
    ExpectVec(keyboard->anchoredPosition, 0, 200);
    ExpectVec(keyboard->sizeDelta, 1000, 132);  // the template root keeps its size
    // The path is followed child by child, so it reaches the Letter under Key_Q and not the one
    // under another key.
    Node* q = keyboard->FindPath("Key_Q/Letter");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetComponent<Text>()->GetText(), "Q");
    EXPECT_EQ(q->GetComponent<Text>()->color.ToHex(), "#ff0000ff");
    EXPECT_FALSE(keyboard->Find("Key_W")->ActiveSelf());
    ASSERT_EQ(keyboard->ChildCount(), 3u);
    EXPECT_EQ(keyboard->Child(2)->Name(), "Extra") << "children added by the instance come last";

    // Build returns a tree without attaching it to the scene. With no parent it is not active in
    // the hierarchy, even though its own switch is not off.
    auto detached = Layout::Build("KeyButton");
    EXPECT_EQ(detached->Name(), "KeyButton(Clone)");
    EXPECT_EQ(detached->Parent(), nullptr);
    EXPECT_FALSE(detached->ActiveInHierarchy());
}

TEST_F(LayoutTest, BadTemplatesNameTheFileAndTheNode) {
    struct Case { const char* name; std::string message; };
    const std::string dir = kFixtures + "/";
    // A message gives the file, then the path of the node, then the reason. For a mistake inside a
    // nested template the file is the nested one, here BrokenKey.json, while the path still starts
    // at the outer template. The cycle is reported at the node where the template would be entered
    // again.
    const Case cases[] = {
        {"BadType", dir + "BadType.json: node BadType/Panel/Title: unknown component type \"Txet\""},
        {"BadColor", dir + "BadColor.json: node BadColor/Card: Image: bad colour for color: \"#12345\""},
        {"BadRect", dir + "BadRect.json: node BadRect/Box: rect: bad value for anchorMin"},
        {"BadSize", dir + "BadSize.json: node BadSize/Box: bad value for size: \"big\""},
        {"BadRectKey", dir + "BadRectKey.json: node BadRectKey/Box: rect: unknown property \"anchoredPos\""},
        {"UnknownProp", dir + "UnknownProp.json: node UnknownProp/Label: Text: unknown property \"colour\""},
        {"MissingNested", dir + "MissingNested.json: node MissingNested/Keys/Key_Q: missing template \"NoSuchKey\""},
        {"BadOverride", dir + "BadOverride.json: node BadOverride/Key_A: override \"Lettr\": no node \"Lettr\""},
        {"BadOverrideValue", dir + "BadOverrideValue.json: node BadOverrideValue/Key_A/Letter: Text: bad colour for color: \"red\""},
        {"BadInNested", dir + "BrokenKey.json: node BadInNested/Key_A/Letter: Text: bad number for size"},
        {"Cycle", dir + "Cycle.json: node Cycle/Inner/Cycle/Inner/Cycle: template \"Cycle\" contains itself"},
        {"BadClip", dir + "BadClip.json: node BadClip/Anim: FrameAnimation: clip \"c\": event frame 3 out of range"},
        {"BadJson", dir + "BadJson.json: bad JSON"},
        {"NoRoot", dir + "NoRoot.json: no \"root\" node"},
        {"Absent", dir + "Absent.json: cannot open layout template \"Absent\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Layout::Instantiate(c.name);
            // Records the failure without leaving the function, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const LayoutError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
    // Holds after all the failed builds above, so a tree that breaks halfway is dropped and not
    // left attached to the root.
    EXPECT_EQ(Root()->ChildCount(), 0u) << "a failed build leaves nothing in the scene";
}

TEST_F(LayoutTest, TemplatesAreParsedOnceAndCached) {
    // The process id keeps test processes that run at the same time out of each other's folders.
    auto dir = std::filesystem::temp_directory_path() / ("lexorra-layout-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // Layout opens it.
    auto write = [&](const std::string& text) { std::ofstream(dir / "Hud.json") << text; };
    write(R"({"values": {"Amount": 5}, "root": {"children": [{"name": "A"}]}})");
    Layout::SetDirectory(dir.string());
    Layout::Build("Hud");
    // Both the child and the value change, which shows that the tree and the values come from the
    // same cached parse: A and 5 before ClearCache, B and 9 after it.
    write(R"({"values": {"Amount": 9}, "root": {"children": [{"name": "B"}]}})");
    EXPECT_NE(Layout::Build("Hud")->Find("A"), nullptr) << "the file is read once";
    EXPECT_EQ(Layout::Values("Hud").Int("Amount"), 5);
    Layout::ClearCache();
    EXPECT_NE(Layout::Build("Hud")->Find("B"), nullptr);
    EXPECT_EQ(Layout::Values("Hud").Int("Amount"), 9);
    std::filesystem::remove_all(dir);
}

// A component known to this test alone. It shows that a template can create types the layout code
// has no knowledge of.
struct Reward : Component {
    int amount = 0;
    std::string sound;
};

TEST_F(LayoutTest, RegisteredControllersAndBinding) {
    ComponentRegistry::Register("TestReward", [](const nlohmann::json& j) -> std::unique_ptr<Component> {
        LayoutProps p(j);
        // The type was used to choose this factory and is not read here. Without the mark,
        // RejectUnknown would report it as an unknown property.
        p.MarkUsed("type");
        auto r = std::make_unique<Reward>();
        r->amount = p.Int("amount", 0);
        r->sound = p.String("sound", "");
        // Must come after all the reads, because it rejects whatever has not been asked for by
        // then.
        p.RejectUnknown();
        return r;
    });
    auto dir = std::filesystem::temp_directory_path() / ("lexorra-layout-reg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Gift.json") << R"({"root": {"components": [{"type": "TestReward", "amount": 25, "sound": "coin"}],
        "children": [{"name": "Icon"}]}})";
    std::ofstream(dir / "BadGift.json") << R"({"root": {"children": [{"name": "Box",
        "components": [{"type": "TestReward", "amount": "lots"}]}]}})";
    Layout::SetDirectory(dir.string());

    Node* gift = Layout::Instantiate("Gift");
    auto* r = gift->GetComponent<Reward>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->amount, 25);
    EXPECT_EQ(r->sound, "coin");
    EXPECT_EQ(Bind<Node>(gift, "Icon")->Name(), "Icon");
    const std::string file = (dir / "Gift.json").string();
    // Bind still knows the template file of a finished tree. Its path starts at the scene root
    // with the clone's name, whereas errors during a build start at the template's name, as in
    // BadGift/Box below.
    EXPECT_THAT([&] { Bind<Text>(gift, "_missingText"); },
                ::testing::ThrowsMessage<LayoutError>(HasSubstr(file + ": node Root/Gift(Clone): no node named \"_missingText\"")));
    EXPECT_THAT([&] { Bind<Text>(gift, "Icon"); },
                ::testing::ThrowsMessage<LayoutError>(HasSubstr("node Root/Gift(Clone)/Icon: no Text component")));
    // The factory reports just the bad property; file, node and component type are added around it
    // by the layout code.
    EXPECT_THAT([&] { Layout::Instantiate("BadGift"); },
                ::testing::ThrowsMessage<LayoutError>(HasSubstr("BadGift.json: node BadGift/Box: TestReward: bad integer for amount")));
    std::filesystem::remove_all(dir);
}

// The complete example in the format's documentation must stay loadable.
TEST_F(LayoutTest, DocumentedExampleLoads) {
    std::ifstream doc(std::string(LEXORRA_SOURCE_DIR) + "/docs/layout-templates.md");
    ASSERT_TRUE(doc) << "docs/layout-templates.md";
    std::string line, example;
    bool in = false, done = false;
    // Collects the lines between the first json fence and its closing fence. Once done is set no
    // further line is read, so later blocks in the document are ignored.
    while (!done && std::getline(doc, line)) {
        if (!in && line == "```json") in = true;
        else if (in && line == "```") done = true;
        else if (in) example += line + "\n";
    }
    // Also fails when a block was opened but not closed, so half an example is not loaded.
    ASSERT_TRUE(done) << "no ```json block";
    auto dir = std::filesystem::temp_directory_path() / ("lexorra-layout-doc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Demo.json") << example;
    // The example uses the key template, which must lie in the same folder to be found.
    std::filesystem::copy_file(kFixtures + "/KeyButton.json", dir / "KeyButton.json");
    Layout::SetDirectory(dir.string());
    EXPECT_NO_THROW(Layout::Instantiate("Demo"));
    std::filesystem::remove_all(dir);
}

}  // namespace
