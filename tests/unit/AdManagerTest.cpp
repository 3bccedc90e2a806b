/*
 * Drives rewarded ads through AdManager with simulated frames and checks which notification
 * reaches the screen, how many bulbs are paid and what happens to the music. A request goes to the
 * main network, or to the fallback card when that network has no video, and fails at once when
 * neither is ready. The first notification ends the request and takes its handlers with it. The ad
 * classes keep global state, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StateTestSupport.h"
#include "ads/AdManager.h"
#include "ads/AdNetworkController.h"
#include "ads/FallbackAdNetworkController.h"
#include "ads/HouseAdView.h"
#include "ads/HouseVideoSdk.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/EventSystem.h"
#include "platform/Layout.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Tween.h"

using namespace lx;

namespace {

class AdManagerTest : public test::GlobalDataTest {
protected:
    void SetUp() override {
        test::GlobalDataTest::SetUp();
        Scene::Reset();
        Scene::Root().StretchToParent();
        Time::Reset();
        RoutineRunner::Reset();
        Layout::SetDirectory("");
        HouseVideoSdk::ForceLoadFailure(false);
        AdManager::Reset();
        Audio::SetGroupVolumeDb("Music", 0);
        // A round starting balance makes the expected totals easy to read: a reward of 25 must
        // show as 125.
        GlobalData::SetBulbCounter("100");
    }
    void TearDown() override {
        AdManager::Reset();
        HouseVideoSdk::ForceLoadFailure(std::nullopt);
        RoutineRunner::Reset();
        Scene::Reset();
        test::GlobalDataTest::TearDown();
    }
    // Plays the time as fixed steps of 1/60 second without waiting. The added 0.5 rounds to the
    // nearest frame, so 0.25 seconds are 15 frames. Destroyed nodes are flushed only after
    // components and routines have had their turn in the frame.
    static void RunFor(double seconds) {
        int frames = int(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) {
            Time::Advance(1.f / 60.f);
            Scene::UpdateComponents();
            RoutineRunner::Tick();
            Scene::FlushDestroyed();
            EventSystem::EndFrame();
        }
    }
    // Start-up: the networks initialise and decode their first ad over a few frames.
    static void Start() {
        AdManager::Init();
        RunFor(0.25);
    }
    static int Bulbs() { return GlobalData::ParseIntLenient(GlobalData::BulbCounter()); }
    // Subscribes a recorder to all three lists, as a screen does after ShowRewarded.
    void Watch(const std::string& tag) {
        // The balance is read when the handler runs, not when the test looks at the trace, so
        // "reward@125" proves that the bulbs were credited before the handler was called.
        AdManager::RewardAdUpdate.Subscribe([this, tag] { trace.push_back(tag + ":reward@" + std::to_string(Bulbs())); });
        AdManager::RewardedAdFailedToDisplay.Subscribe([this, tag] { trace.push_back(tag + ":failed"); });
        AdManager::RewardedAdDismissedEvent.Subscribe([this, tag] { trace.push_back(tag + ":dismissed"); });
    }
    std::vector<std::string> trace;
};

TEST_F(AdManagerTest, WatchedVideoCreditsBeforeTheRewardHandlersAndTheLaterCloseFindsNone) {
    ASSERT_TRUE(AdManager::IsInitialized());
    EXPECT_FALSE(AdNetworkController::Instance().IsRewardedVideoAvailable()) << "the clip is still decoding";
    RunFor(0.25);
    AdManager::ShowRewarded(25);
    Watch("a");
    ASSERT_NE(HouseAdView::Current(), nullptr);
    RunFor(1);
    EXPECT_LE(Audio::GroupVolumeDb("Music"), -80.f) << "music is muted while the video shows";
    EXPECT_TRUE(trace.empty());
    RunFor(10);  // the clip, its end card, then the close
    // The single entry also shows that the close after the reward does not reach the dismissed
    // handlers.
    EXPECT_EQ(trace, (std::vector<std::string>{"a:reward@125"}));
    EXPECT_EQ(Bulbs(), 125);
    EXPECT_EQ(HouseAdView::Current(), nullptr);
    EXPECT_GT(Audio::GroupVolumeDb("Music"), -1.f) << "music comes back when the video is gone";
    EXPECT_TRUE(AdNetworkController::Instance().IsRewardedVideoAvailable()) << "the next video is loaded at once";
}

TEST_F(AdManagerTest, ClosingEarlyOnlyDismissesAndPaysNothing) {
    GlobalData::SetmusicOnOff(0);
    Start();
    AdManager::ShowRewarded(50);
    Watch("a");
    RunFor(2);
    // Two seconds in, the clip has not reached its reward yet, so this close counts as giving up.
    HouseAdView::Current()->OnClick_CloseAdButton();
    RunFor(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"a:dismissed"}));
    EXPECT_EQ(Bulbs(), 100);
    EXPECT_LE(Audio::GroupVolumeDb("Music"), -80.f) << "music stays off when the player switched it off";
}

TEST_F(AdManagerTest, ZeroRewardStillRaisesTheRewardNotification) {
    Start();
    AdManager::ShowRewarded(0);
    Watch("spin");
    RunFor(10);
    // The balance stays at 100, but the handler still has to run, since a caller may use the video
    // to unlock something other than bulbs.
    EXPECT_EQ(trace, (std::vector<std::string>{"spin:reward@100"}));
}

TEST_F(AdManagerTest, FallbackCardPaysThePromisedAmountAndItsCloseIsSilent) {
    // Fails the main network's loads only, so the fallback can still get its card ready. It has to
    // come before Start, which triggers the first load.
    AdNetworkController::Instance().Sdk().SetLoadFailure(true);
    Start();
    ASSERT_FALSE(AdNetworkController::Instance().IsRewardedVideoAvailable());
    ASSERT_TRUE(FallbackAdNetworkController::IsRewardedVideoAvailable());
    AdManager::ShowRewarded(30);
    Watch("a");
    ASSERT_NE(HouseAdView::Current(), nullptr);
    EXPECT_EQ(HouseAdView::Current()->GetNode()->Name(), "HouseAdCard(Clone)");
    EXPECT_GT(Audio::GroupVolumeDb("Music"), -1.f) << "the fallback leaves the music alone";
    RunFor(10);
    EXPECT_EQ(trace, (std::vector<std::string>{"a:reward@130"}));
    EXPECT_EQ(HouseAdView::Current(), nullptr);
    EXPECT_TRUE(FallbackAdNetworkController::IsRewardedVideoAvailable()) << "a new card replaces the used one";
}

TEST_F(AdManagerTest, NothingReadyFailsAtOnceAndLeavesNoHandlerForTheNextRequest) {
    // Unlike SetLoadFailure on the one SDK, this leaves the fallback without an ad as well.
    HouseVideoSdk::ForceLoadFailure(true);
    Start();
    RunFor(1);
    AdManager::ShowRewarded(50);
    EXPECT_FALSE(AdManager::RequestInProgress()) << "the request ended inside the call";
    Watch("stale");  // added after the call, as every screen does
    // No frame has run since Watch, so the late subscriber was told of the failure while it
    // subscribed.
    EXPECT_EQ(trace, (std::vector<std::string>{"stale:failed"})) << "the failure handler still learns of it";
    EXPECT_EQ(AdManager::RewardAdUpdate.Count() + AdManager::RewardedAdDismissedEvent.Count(), 0u);

    HouseVideoSdk::ForceLoadFailure(false);
    // Loads succeed again from here on, but the network tries again only after its delay, so the
    // test waits that out and a second more for decoding.
    RunFor(AdNetworkController::kReloadDelaySeconds + 1);  // background reload failures, then a load
    ASSERT_TRUE(AdNetworkController::Instance().IsRewardedVideoAvailable());
    trace.clear();
    AdManager::ShowRewarded(10);
    Watch("next");
    RunFor(10);
    // No "stale" entry may appear here: the handlers of the failed request must not be called for
    // this one.
    EXPECT_EQ(trace, (std::vector<std::string>{"next:reward@110"}));
}

TEST_F(AdManagerTest, HandlersAddedBeforeTheCallBelongToIt) {
    Start();
    Watch("early");
    // A background load failure before the call must not take them away.
    AdManager::OnRewardedAdFailedToDisplayEvent();
    AdManager::ShowRewarded(5);
    RunFor(10);
    EXPECT_EQ(trace, (std::vector<std::string>{"early:reward@105"}));
}

TEST_F(AdManagerTest, ARequestThatNeverEndedDoesNotLeakIntoTheNext) {
    // A fallback card closed after its reward gives no closed notification, and a card closed
    // early gives none at all: its handlers must not run for the following request.
    AdNetworkController::Instance().Sdk().SetLoadFailure(true);
    Start();
    AdManager::ShowRewarded(20);
    Watch("first");
    RunFor(1);
    HouseAdView::Current()->OnClick_CloseAdButton();
    RunFor(1);
    EXPECT_TRUE(trace.empty());
    // Nothing has ended the first request, so its three handlers are still subscribed when the
    // next call comes. That call has to drop them.
    EXPECT_TRUE(AdManager::RequestInProgress());
    AdManager::ShowRewarded(20);
    Watch("second");
    RunFor(10);
    // 120 is 100 plus a single reward of 20: the card closed early paid nothing.
    EXPECT_EQ(trace, (std::vector<std::string>{"second:reward@120"}));
}

TEST_F(AdManagerTest, TheFirstNotificationEndsTheRequest) {
    Start();
    AdManager::ShowRewarded(25);
    Watch("a");
    AdManager::OnRewardedAdFailedToDisplayEvent();
    // The failure above already used up the handlers, so this notification and the next find none
    // to call.
    AdManager::OnRewardAdUpdate();
    AdManager::OnRewardedAdDismissedEvent();
    EXPECT_EQ(trace, (std::vector<std::string>{"a:failed"}));
}

}  // namespace
