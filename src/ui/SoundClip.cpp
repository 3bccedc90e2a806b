/*
 * Plays one sound on its own node and removes that node when the sound is over. PlayClip starts or
 * restarts it, Update counts clipTime down, and both the natural end and DestroyAtZero finish in
 * Finish. The manager's list holds raw pointers to these objects, so they add themselves on play
 * and leave it before they die.
 */
#include "ui/SoundClip.h"

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Node.h"
#include "platform/Scene.h"
#include "ui/SoundManager.h"

namespace lx {

void SoundClip::Awake() {
    m_AudioSource = GetNode()->GetComponent<AudioSource>();
    if (!m_AudioSource) m_AudioSource = GetNode()->AddComponent<AudioSource>();
}

SoundClip* SoundClip::PlayClip(std::shared_ptr<AudioClip> audioClip, bool loop, float volumeUpDuration) {
    if (!m_AudioSource) Awake();
    _finished = false;
    clip = std::move(audioClip);
    if (clip) GetNode()->SetName(clip->name);
    clipTime = clip ? clip->length : 0;
    // A fade left from an earlier play would go on writing the volume set below.
    if (_fade) _fade->Kill();
    m_AudioSource->clip = clip;
    m_AudioSource->loop = loop;
    m_AudioSource->volume = volumeUpDuration > 0 ? 0.f : 1.f;
    m_AudioSource->Play();
    if (volumeUpDuration > 0) {
        AudioSource* src = m_AudioSource;
        _fade = Tween::To([src] { return src->volume; }, [src](float v) { src->volume = v; }, 1.f, volumeUpDuration)
                    ->SetEase(Ease::Linear)
                    ->SetUpdate(true)
                    ->SetTarget(this, GetNode()->LifeToken());
    }
    if (auto* m = SoundManager::Instance()) m->AddClip(this);
    return this;
}

void SoundClip::Update() {
    if (_finished || !m_AudioSource || m_AudioSource->loop) return;
    // The source stops itself on the frame its clip runs out, possibly before this update:
    // a clip played to its end still counts down, one stopped early is left to the clean-up.
    bool ranOut = clip && m_AudioSource->Time() >= clip->length;
    if (!m_AudioSource->IsPlaying() && !ranOut) return;
    clipTime -= Time::DeltaTime();
    if (clipTime <= 0) {
        // Moved out before the call, so it cannot run twice even if it comes back into this clip.
        // DestroyAtZero does not run it: a stopped sound ends without its action.
        auto action = std::move(completeAction);
        completeAction = nullptr;
        if (action) action();
        Finish();
    } else if (Time::TimeScale() > 0) {
        // Turns game seconds into real ones: 2 s left at time scale 0.5 asks for an update in 4 s.
        // At scale 0 the division has no meaning and the countdown stands still.
        Scene::RequestUpdateIn(clipTime / Time::TimeScale());
    }
}

void SoundClip::DestroyAtZero(float duration) {
    if (_finished) return;
    if (_fade) _fade->Kill();
    if (duration <= 0 || !m_AudioSource) {
        clipTime = 0;
        Finish();
        return;
    }
    AudioSource* src = m_AudioSource;
    _fade = Tween::To([src] { return src->volume; }, [src](float v) { src->volume = v; }, 0.f, duration)
                ->SetEase(Ease::Linear)
                ->SetUpdate(true)
                ->SetTarget(this, GetNode()->LifeToken())
                ->OnComplete([this] {
                    clipTime = 0;
                    Finish();
                });
}

void SoundClip::Finish() {
    if (_finished) return;
    _finished = true;
    if (m_AudioSource) m_AudioSource->Stop();
    if (auto* m = SoundManager::Instance()) m->RemoveClip(this);
    // Free the name at once, so a replay of the same sound makes a fresh object.
    GetNode()->SetName(GetNode()->Name() + "(ended)");
    GetNode()->Destroy();
}

// Covers a node destroyed without Finish; after Finish the second removal finds nothing and does
// no harm.
void SoundClip::OnDestroy() {
    if (_fade) _fade->Kill();
    if (auto* m = SoundManager::Instance()) m->RemoveClip(this);
}

}  // namespace lx
