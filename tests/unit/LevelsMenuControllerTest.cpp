// The levels list built from its shipped template under the real screen manager: what each
// cell shows, the opening fade, the arrows and the back key.
#include <gtest/gtest.h>

#include "GameSceneTestSupport.h"
#include "app/Game.h"
#include "platform/App.h"
#include "platform/Automation.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/ScrollSnap.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "screens/levels/LevelsMenuButtonController.h"
#include "screens/levels/LevelsMenuController.h"
#include "screens/play/MainGameController.h"
#include "services/AnalyticsManager.h"
#include "ui/UIBaseBox.h"
#include "ui/UIManager.h"

namespace lx {
namespace {

using State = LevelsMenuButtonController::State;

// Tests put the player's progress into GlobalData before calling Open, because the cells take
// their state when the list is shown. Cells are looked up by node name on each call instead of
// being held, so a lookup made after a second opening finds whatever the list shows then.
class LevelsMenuControllerTest : public test::GameScene {
protected:
    // The play screen first (a player past the tutorial starts there), then the list.
    LevelsMenuController* Open() {
        StartScreens();
        UIManager::Instance()->ShowUIPanel(GameScreen::LevelsMenu);
        // The opening fade is over in less than a second, so after this the list is at rest.
        RunFor(1);
        return LevelsMenuController::Instance();
    }
    static Node* Find(const std::string& name) { return Automation::FindNode(name); }
    // Returns null when there is no cell for the level, which lets a test assert on it first. Part
    // has no such check and needs a level whose cell exists.
    static LevelsMenuButtonController* Cell(int n) {
        Node* c = Find("Level_" + std::to_string(n));
        return c ? c->GetComponent<LevelsMenuButtonController>() : nullptr;
    }
    static Node* Part(int n, const char* name) { return Find("Level_" + std::to_string(n))->FindDeep(name); }
};

TEST_F(LevelsMenuControllerTest, CellsShowTheirStateAndOnlyReachedOnesTakeATap) {
    GlobalData::SetPlayerLexorraLevel("23");
    GlobalData::SetPlayerCurrentLexorraLevel("23");
    GlobalData::Prefs().SetString("skip_used_5", "1");
    auto* menu = Open();
    ASSERT_NE(menu, nullptr);
    // The field counts pages: in the Dingbats test below it is 2, the same as PageCount.
    EXPECT_FLOAT_EQ(menu->numberOfScreenContents, 14);
    // With 23 stored as the level reached, lower levels are passed, 23 itself is current and
    // higher ones are locked. Level 5 would be passed too, but its skip mark wins, which fades the
    // number to 0.2 and drops the check mark.
    struct Case { int level; State state; bool number, check; float alpha; const char* sprite; bool taps; };
    for (auto c : {Case{1, State::Passed, true, true, 1, "levels_passed", true},
                   Case{5, State::Skipped, true, false, 0.2f, "skippedlevel", true},
                   Case{22, State::Passed, true, true, 1, "levels_passed", true},
                   Case{23, State::Current, true, false, 1, "levels_current", true},
                   Case{24, State::Locked, false, false, 1, "levels_locked", false},
                   Case{280, State::Locked, false, false, 1, "levels_locked", false}}) {
        SCOPED_TRACE(c.level);
        auto* cell = Cell(c.level);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->CurrentState(), c.state);
        Node* number = Part(c.level, "_levelText");
        EXPECT_EQ(number->ActiveSelf(), c.number);
        // The text is compared for locked cells too: their number is filled in although its node
        // is inactive.
        EXPECT_EQ(number->GetComponent<Text>()->GetText(), std::to_string(c.level));
        if (c.number) {
            EXPECT_FLOAT_EQ(number->GetComponent<Text>()->color.a, c.alpha);
        }
        EXPECT_EQ(Part(c.level, "_checkMarkImage")->ActiveSelf(), c.check);
        Node* button = Part(c.level, "_backgroundImage");
        EXPECT_EQ(button->GetComponent<Image>()->spritePath, std::string("Sprites/LevelMenuImages/") + c.sprite);
        // The listener count stands for whether a tap does anything. Asking for exactly one also
        // catches a handler that was attached twice.
        EXPECT_EQ(button->GetComponent<Button>()->onClick.ListenerCount(), c.taps ? 1u : 0u);
    }
    // Redrawn on every opening: a level solved since is no longer shown as skipped.
    GlobalData::Prefs().DeleteKey("skip_used_5");
    // The list has to be left and shown again, since the removed mark is read when it opens.
    menu->OnClick_BackButton();
    RunFor(0.5);
    UIManager::Instance()->ShowUIPanel(GameScreen::LevelsMenu);
    RunFor(1);
    EXPECT_EQ(Cell(5)->CurrentState(), State::Passed);
    // Still one listener after the second opening, so a redraw does not stack handlers on the
    // button.
    EXPECT_EQ(Part(5, "_backgroundImage")->GetComponent<Button>()->onClick.ListenerCount(), 1u);
}

TEST_F(LevelsMenuControllerTest, OpeningFadesInOnTheStartPageWithItsArrows) {
    GlobalData::SetPlayerDingbatsLevel("40");
    GlobalData::SetPlayerCurrentDingbatsLevel("40");
    StartScreens();
    // The mode is changed after the play screen has started and before the list opens, because the
    // list picks its table from the mode at that moment: 2 pages here, 14 in the test above.
    GlobalData::CurrentGameMode = GameModes::Dingbats;
    auto* menu = LevelsMenuController::Instance();
    // Pages count from 0, so the list is left on the last of its two. The later check for page 0
    // passes only if opening moves it back.
    menu->simpleScrollSnap->GoToPage(1, false);  // left on the second page last time
    UIManager::Instance()->ShowUIPanel(GameScreen::LevelsMenu);
    // The fade is sampled three times: after one frame it is still at 0, about 0.3 s in it lies
    // between the ends, and after about 0.8 s it is complete. The middle check uses bounds so that
    // it does not depend on the curve.
    RunFor(1.0 / 60);
    EXPECT_FLOAT_EQ(menu->screenContentParent->alpha, 0);
    RunFor(0.3);
    EXPECT_GT(menu->screenContentParent->alpha, 0);
    EXPECT_LT(menu->screenContentParent->alpha, 1);
    RunFor(0.5);
    EXPECT_FLOAT_EQ(menu->screenContentParent->alpha, 1);
    EXPECT_FLOAT_EQ(menu->numberOfScreenContents, 2);
    EXPECT_EQ(menu->simpleScrollSnap->CurrentPage(), 0);
    EXPECT_EQ(menu->simpleScrollSnap->PageCount(), 2);
    EXPECT_FALSE(menu->buttonPrevious->ActiveSelf());
    EXPECT_TRUE(menu->buttonNext->ActiveSelf());
    EXPECT_EQ(Cell(39)->CurrentState(), State::Passed);
    EXPECT_EQ(Cell(40)->CurrentState(), State::Current);
    // A swipe that starts on a cell pages on like the arrow (the cell is not opened) and the
    // arrows follow.
    Vec2 at = EventSystem::NodeCenter(Find("Level_6"));
    EventSystem::PointerDown(at, 1);
    // The finger travels 600 to the left in 15 steps of 40 with a frame after each, so the page
    // view sees a drag under way and not a single jump.
    for (int dx = 40; dx <= 600; dx += 40) {
        EventSystem::PointerMove({at.x - float(dx), at.y}, 1);
        Frame();
    }
    // Released where the last move ended, so letting go adds no travel of its own.
    EventSystem::PointerUp({at.x - 600, at.y}, 1);
    RunFor(0.5);
    EXPECT_EQ(UIManager::CurrentScreenName(), "LevelsMenu");
    // Had the press on cell 6 counted as a tap, the current level would no longer be 40.
    EXPECT_EQ(GlobalData::PlayerCurrentDingbatsLevel(), "40");
    EXPECT_EQ(menu->simpleScrollSnap->CurrentPage(), 1);
    EXPECT_TRUE(menu->buttonPrevious->ActiveSelf());
    EXPECT_FALSE(menu->buttonNext->ActiveSelf());
    // The back key returns to the play screen; the listeners of the page view are gone.
    EventSystem::KeyDown(KeyEvent::Of(Key::Back));
    RunFor(0.5);
    EXPECT_EQ(UIManager::CurrentScreenName(), "MainGame");
    EXPECT_EQ(menu->simpleScrollSnap->onPageChanged.ListenerCount(), 0u);
}

}  // namespace
}  // namespace lx
