/*
 * Builds the real settings menu and checks its switches and its gifts for visiting a social
 * network. The fixture resets the shared scene, event, routine and GlobalData state around each
 * test, then Open() builds the layout and hands back the controller. Flags that the menu should
 * show when it opens are therefore set before Open(). After that a test calls the click and pause
 * handlers directly and reads the result from sprites, node visibility and GlobalData.
 */
#include "screens/settings/SettingsMenuController.h"

#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "platform/App.h"
#include "platform/Button.h"
#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/Layout.h"
#include "platform/Node.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "platform/UrlOpener.h"

namespace lx::test {

class SettingsMenuControllerTest : public GlobalDataTest {
protected:
    void SetUp() override {
        GlobalDataTest::SetUp();
        Scene::Reset();
        EventSystem::Reset();
        RoutineRunner::Reset();
        Scene::Root().StretchToParent();
        Layout::SetDirectory("");
        UrlOpener::SetRecordOnly(true);
        UrlOpener::ClearRecord();
        // Has to run before Open(), which builds the layout and then expects Instance() to return
        // the controller.
        SettingsMenuController::Register();
    }
    void TearDown() override {
        Tweens::KillAll();
        RoutineRunner::Reset();
        Scene::Reset();
        // The switch test's handler captures a local by reference, so it is dropped here before a
        // later change could call it.
        GlobalData::SoundLevelChanged = nullptr;
        GlobalDataTest::TearDown();
    }
    // Steps one frame after building, so the menu has had its start-up before a test uses it.
    SettingsMenuController* Open() {
        root = Layout::Instantiate("SettingsMenu", &Scene::Root());
        App::StepVirtualFrame();
        return SettingsMenuController::Instance();
    }
    // Works only after Open(), because root is null until then.
    std::string SpriteOf(const std::string& node) const {
        return root->FindDeep(node)->GetComponent<Image>()->spritePath;
    }
    Node* root = nullptr;
};

TEST_F(SettingsMenuControllerTest, SwitchesShowTheirStateAndFlipFromEitherHalf) {
    GlobalData::SetmusicOnOff(0);
    auto* s = Open();
    ASSERT_NE(s, nullptr);
    // On: the "on" half lit, the "off" half dim; off: the reverse.
    EXPECT_EQ(SpriteOf("soundOnButtonImage"), "Sprites/Settings/SwitchOnLit");
    EXPECT_EQ(SpriteOf("soundOffButtonImage"), "Sprites/Settings/SwitchOffDim");
    EXPECT_EQ(SpriteOf("musicOnButtonImage"), "Sprites/Settings/SwitchOnDim");
    EXPECT_EQ(SpriteOf("musicOffButtonImage"), "Sprites/Settings/SwitchOffLit");

    // -1 is neither switch value, so a later 0 proves the handler was called.
    int heard = -1;
    GlobalData::SoundLevelChanged = [&](int v) { heard = v; };
    s->OnClick_SoundOnOffButtons();
    EXPECT_EQ(GlobalData::SoundOnOff(), 0);
    EXPECT_EQ(heard, 0);  // effects go silent at once
    EXPECT_EQ(SpriteOf("soundOnButtonImage"), "Sprites/Settings/SwitchOnDim");
    EXPECT_EQ(SpriteOf("soundOffButtonImage"), "Sprites/Settings/SwitchOffLit");
    s->OnClick_MusicOnOffButtons();
    EXPECT_EQ(GlobalData::musicOnOff(), 1);
    EXPECT_EQ(SpriteOf("musicOnButtonImage"), "Sprites/Settings/SwitchOnLit");
}

TEST_F(SettingsMenuControllerTest, GiftWaitsForAReturnWhileSettingsIsShown) {
    GlobalData::SetTwitterBenefitClaimed(1);
    auto* s = Open();
    EXPECT_FALSE(root->FindDeep("_twitterBulbAndTextHolder")->ActiveSelf());
    EXPECT_FALSE(root->FindDeep("_supportBulbAndTextHolder")->ActiveSelf());
    // A claimed network opens its page but pays nothing.
    s->OnClick_TwitterButton();
    // Pause true then false stands for leaving the app and coming back, which is when a gift is
    // paid.
    s->OnApplicationPause(true);
    s->OnApplicationPause(false);
    EXPECT_EQ(GlobalData::BulbCounter(), "0");
    // A press whose return comes while settings is hidden pays on a later return.
    s->OnClick_InstagramButton();
    root->SetActive(false);
    s->OnApplicationPause(true);
    s->OnApplicationPause(false);
    EXPECT_EQ(GlobalData::BulbCounter(), "0");
    root->SetActive(true);
    s->OnApplicationPause(true);
    s->OnApplicationPause(false);
    // Exactly 50 also shows that the claimed Twitter press left nothing waiting.
    EXPECT_EQ(GlobalData::BulbCounter(), "50");
    EXPECT_EQ(GlobalData::InstagramBenefitClaimed(), 1);
    EXPECT_FALSE(root->FindDeep("_instagramBulbAndTextHolder")->ActiveSelf());
}

}  // namespace lx::test
