#pragma once
#include <functional>
#include <memory>

#include "platform/Component.h"
#include "platform/Tween.h"

namespace lx {

class AudioSource;
struct AudioClip;

// One playing sound: lives on a child of the SoundManager named after its clip, so a sound can
// be found, restarted or stopped by name. A non-looping sound destroys itself when it ends.
class SoundClip : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    AudioSource* m_AudioSource = nullptr;
    std::function<void()> completeAction;
    float clipTime = 0;  // seconds of play left

    SoundClip* PlayClip(std::shared_ptr<AudioClip> audioClip, bool loop, float volumeUpDuration);
    // Fades to silence over `duration`, then leaves the clip list and destroys the object.
    void DestroyAtZero(float duration);
    void OnComplete(std::function<void()> action) { completeAction = std::move(action); }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Finish();
    TweenPtr _fade;
    bool _finished = false;
};

}  // namespace lx
