// Rewards that end a flow must reach the disk in the write that records the flow as done: for
// every write the game makes, a relaunch from what that write left behind never finds the
// achievement recorded without its bulbs.
#include <gtest/gtest.h>

#include "GameSceneTestSupport.h"
#include "platform/MemoryPreferenceStore.h"
#include "state/GlobalData.h"
#include "ui/UIManager.h"

namespace lx {
namespace {

// Keeps a copy of the entries at every real write, as a crash right after it would find them.
class RecordingStore : public MemoryPreferenceStore {
public:
    std::vector<Entries> writes;

protected:
    bool Flush() override {
        writes.push_back(_entries);
        return MemoryPreferenceStore::Flush();
    }
};

class RewardSaveGapsTest : public test::GameScene {
protected:
    void SetUp() override {
        test::GameScene::SetUp();
        auto store = std::make_unique<RecordingStore>();
        store->SetInt("tutorials_completed", 1);
        store->SetInt("player_session_count", 1);
        recorder = store.get();
        PreferenceStore::SetInstance(std::move(store));
        GlobalData::ResetRuntime();
    }
    // What a relaunch after write `i` reads: `probe` runs against that state on a scratch store.
    template <class F> void ForEveryWrite(F probe) {
        ASSERT_FALSE(recorder->writes.empty());
        const auto writes = recorder->writes;
        recorder = nullptr;  // replaced below; the scene ends on the last state probed
        for (size_t i = 0; i < writes.size(); ++i) {
            PreferenceStore::SetInstance(std::make_unique<MemoryPreferenceStore>(writes[i]));
            GlobalData::ResetRuntime();
            probe(i);
        }
    }
    void ShowOnDemand(GameScreen screen) {
        UIManager* m = UIManager::Instance();
        ASSERT_NE(m->InstantiateUIObject(screen, true), nullptr);
        m->ShowUIPanel(screen);
    }
    RecordingStore* recorder = nullptr;
};

TEST_F(RewardSaveGapsTest, HardLevelWinIsNeverStoredWithoutItsBulbs) {
    GlobalData::SetCurrentRewardedHardLevel(3);
    GlobalData::SetRewardedHardLevelToShow(3);
    GlobalData::SetBulbCounter("400");
    GlobalData::CurrentGameMode = GameModes::HardLevelsRewarded;
    StartScreens();
    recorder->writes.clear();
    ShowOnDemand(GameScreen::HardLevelsEndMenu);
    RunFor(4);
    EXPECT_EQ(GlobalData::BulbCounter(), "475");
    ForEveryWrite([](size_t i) {
        if (GlobalData::IsRewardedHardLevelCleared(3) == 1) EXPECT_EQ(GlobalData::BulbCounter(), "475") << "write " << i;
        else EXPECT_EQ(GlobalData::BulbCounter(), "400") << "write " << i;
    });
}

TEST_F(RewardSaveGapsTest, ChallengeSetIsNeverClearedWithoutItsBulbs) {
    GlobalData::SetCurrentChallengeSet(2);
    GlobalData::SetChallengeSetToShow(2);
    GlobalData::SetCurrentChallengeSetCurrentLevel(21);
    GlobalData::SetBulbCounter("100");
    StartScreens();
    recorder->writes.clear();
    ShowOnDemand(GameScreen::ChallengeEndMenu);
    RunFor(1);
    EXPECT_EQ(GlobalData::BulbCounter(), "350");
    ForEveryWrite([](size_t i) {
        if (GlobalData::GetChallengeSetCleared(2) == 1) EXPECT_EQ(GlobalData::BulbCounter(), "350") << "write " << i;
        else EXPECT_EQ(GlobalData::BulbCounter(), "100") << "write " << i;
    });
}

}  // namespace
}  // namespace lx
