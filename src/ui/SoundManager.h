#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Routine.h"

namespace lx {

class SoundClip;
struct AudioClip;

// Plays every sound effect and the music by clip name. Effects go to the mixer group "Sound",
// music to "Music"; the player's two switches mute each group on its own. Each playing sound
// is a child node named after its clip.
class SoundManager : public Component {
public:
    static SoundManager* Instance() { return _instance; }
    static void Register();  // the "SoundManager" component type

    float musicChangeDuration = 1;
    std::vector<std::string> audioClips;  // every name the game may play
    std::string regularClickSound = "click";
    std::string introSound, backSound = "back", clickSound = "key";
    std::vector<std::string> coinCollectSound{"coins"}, pointCollectSound{"star"};
    SoundClip* currentMusic() const;
    std::shared_ptr<AudioClip> prevMusicClip;
    std::vector<SoundClip*> clipList;

    SoundClip* PlaySound(const std::string& clipName, bool loop = false);
    void PlayRegularClickSound();
    void StopSound(const std::string& clipName);
    // An empty name fades the current music out.
    void PlayMusic(const std::string& clipName, bool isLooping = true);
    void SetSoundLevel(int volume);
    void SetMusicLevel(int volume);
    void AddClip(SoundClip* clip);
    void RemoveClip(SoundClip* clip);
    void CleanUp();

    // Null-safe shortcuts for callers that may run before the manager exists (tests).
    static void PlayClick() {
        if (_instance) _instance->PlayRegularClickSound();
    }
    static void Play(const std::string& name, bool loop = false) {
        if (_instance) _instance->PlaySound(name, loop);
    }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    SoundClip* CreateSoundObject(const std::string& name, const std::string& group);
    std::shared_ptr<AudioClip> Clip(const std::string& name);
    Routine CleanUpLoop();
    Node* _currentMusicNode = nullptr;
    std::weak_ptr<void> _currentMusicLife;
    static inline SoundManager* _instance = nullptr;
};

}  // namespace lx
