// The sound manager on the real clips (made by scripts/make-sounds), with the dummy audio
// device: effects restart by name, music continues or cross-fades, the two switches mute their
// own group, and the clean-up leaves playing loops alone.
#include "ShellTestSupport.h"

#include <cstdlib>

#include "platform/Audio.h"
#include "ui/SoundClip.h"
#include "ui/SoundManager.h"

namespace lx::test {
namespace {

class SoundManagerTest : public ShellScene {
protected:
    void SetUp() override {
        ShellScene::SetUp();
        // The dummy device decodes clips (lengths known) on any machine, whatever the runner's
        // environment passes on.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(Audio::Init());
        Node* node = Scene::Root().CreateChild("SoundManager");
        sm = node->AddComponent<SoundManager>();
        Frame();  // Start: switches applied, clean-up scheduled
    }
    void TearDown() override {
        ShellScene::TearDown();  // the scene goes first: sources give their channels back
        Audio::Shutdown();
    }
    size_t ChildrenNamed(const std::string& name) const {
        size_t n = 0;
        for (auto& c : sm->GetNode()->Children()) n += c->Name() == name && !c->IsPendingDestroy();
        return n;
    }
    SoundManager* sm = nullptr;
};

TEST_F(SoundManagerTest, ReplayingAnEffectRestartsItOnTheSameObject) {
    SoundClip* first = sm->PlaySound("click");
    ASSERT_NE(first, nullptr);
    Frame();  // still playing
    ASSERT_TRUE(first->m_AudioSource->IsPlaying());
    SoundClip* second = sm->PlaySound("click");
    EXPECT_EQ(first, second);
    EXPECT_EQ(ChildrenNamed("click"), 1u);
    EXPECT_FLOAT_EQ(second->clipTime, second->clip->length);
    EXPECT_EQ(second->m_AudioSource->group, "Sound");
}

TEST_F(SoundManagerTest, AnEffectEndsRunsItsActionAndLeaves) {
    int done = 0;
    SoundClip* s = sm->PlaySound("correct");
    ASSERT_NE(s, nullptr);
    s->OnComplete([&] { ++done; });
    float length = s->clip->length;
    ASSERT_GT(length, 0.f);
    RunFor(length + 0.1f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(ChildrenNamed("correct"), 0u);
    EXPECT_TRUE(sm->clipList.empty());
}

TEST_F(SoundManagerTest, SameMusicContinuesAndOtherMusicCrossFades) {
    sm->PlayMusic("music_main", true);
    SoundClip* main = sm->currentMusic();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_AudioSource->group, "Music");
    EXPECT_FLOAT_EQ(main->m_AudioSource->volume, 0.f);  // fades in
    RunFor(1.2f);
    EXPECT_FLOAT_EQ(main->m_AudioSource->volume, 1.f);
    float played = main->m_AudioSource->Time();
    sm->PlayMusic("music_main", true);
    EXPECT_EQ(sm->currentMusic(), main);
    EXPECT_FLOAT_EQ(main->m_AudioSource->Time(), played);  // not restarted

    sm->PlayMusic("music_petals", true);
    SoundClip* petals = sm->currentMusic();
    ASSERT_NE(petals, main);
    EXPECT_EQ(sm->prevMusicClip->name, "music_main");
    RunFor(0.5f);
    EXPECT_GT(main->m_AudioSource->volume, 0.f);  // both audible half-way
    EXPECT_GT(petals->m_AudioSource->volume, 0.f);
    RunFor(0.7f);
    EXPECT_EQ(ChildrenNamed("music_main"), 0u);
    EXPECT_EQ(ChildrenNamed("music_petals"), 1u);

    sm->PlayMusic("", true);
    EXPECT_EQ(sm->currentMusic(), nullptr);
    RunFor(1.2f);
    EXPECT_EQ(ChildrenNamed("music_petals"), 0u);
}

TEST_F(SoundManagerTest, StopSoundByNameAndUnknownNames) {
    sm->PlaySound("clap", true);
    sm->StopSound("wheel");  // not playing: nothing happens
    EXPECT_EQ(ChildrenNamed("clap"), 1u);
    sm->StopSound("clap");
    Frame();
    EXPECT_EQ(ChildrenNamed("clap"), 0u);
    LogCapture log;
    EXPECT_EQ(sm->PlaySound("no_such_clip"), nullptr);
    EXPECT_TRUE(log.AnyErrorContaining("no_such_clip"));
}

TEST_F(SoundManagerTest, CleanUpNeverRemovesAPlayingLoop) {
    sm->PlaySound("clap", true);
    RunFor(20.f);  // the clean-up ran at 5, 12 and 19 s
    EXPECT_EQ(ChildrenNamed("clap"), 1u);
    // A stopped sound with no time left goes at the next clean-up.
    SoundClip* wheel = sm->PlaySound("wheel");
    wheel->m_AudioSource->Stop();
    wheel->clipTime = 0.4f;  // rounds to 0
    RunFor(7.f);
    EXPECT_EQ(ChildrenNamed("wheel"), 0u);
}

TEST_F(SoundManagerTest, SwitchesMuteTheirOwnGroup) {
    GlobalData::SetSoundOnOff(0);
    EXPECT_EQ(Audio::GroupGain("Sound"), 0.f);
    EXPECT_GT(Audio::GroupGain("Music"), 0.f);
    GlobalData::SetSoundOnOff(1);
    GlobalData::SetmusicOnOff(0);
    EXPECT_GT(Audio::GroupGain("Sound"), 0.f);
    EXPECT_EQ(Audio::GroupGain("Music"), 0.f);
    GlobalData::SetmusicOnOff(1);
}

}  // namespace
}  // namespace lx::test
