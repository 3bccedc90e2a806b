/*
 * Turns clip names into playing child nodes and keeps track of them. PlaySound reuses a child of
 * the same name, while PlayMusic makes a new node for each track and crossfades from the old one.
 * SoundClip objects enter and leave clipList through AddClip and RemoveClip, and a timed loop
 * removes silent leftovers. The two level callbacks reach the live manager through _instance.
 */
#include "ui/SoundManager.h"

#include <algorithm>
#include <cmath>

#include "platform/Audio.h"
#include "platform/ComponentRegistry.h"
#include "platform/LayoutError.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "state/GlobalData.h"
#include "ui/SoundClip.h"

namespace lx {

namespace {
constexpr float kSilentDb = -80.f;
// The design's "on" value for the exposed volume parameters (dB).
constexpr float kOnDb = 1.f;

// A missing key gives the default, but an empty list in the layout stays empty. A value that is no
// list, or an entry that is no string, throws.
std::vector<std::string> Names(LayoutProps& props, const std::string& key, std::vector<std::string> def) {
    const nlohmann::json* v = props.Get(key);
    if (!v) return def;
    std::vector<std::string> out;
    if (!v->is_array()) throw LayoutError(key + " must be a list of clip names");
    for (auto& e : *v) {
        if (!e.is_string()) throw LayoutError(key + " must be a list of clip names");
        out.push_back(e.get<std::string>());
    }
    return out;
}
}  // namespace

void SoundManager::Register() {
    ComponentRegistry::Register("SoundManager", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        auto m = std::make_unique<SoundManager>();
        // The member's own value is passed as the fallback, so a key absent from the layout keeps
        // the default from the class. RejectUnknown comes last, after the known keys have been
        // read.
        m->musicChangeDuration = props.Float("musicChangeDuration", m->musicChangeDuration);
        m->audioClips = Names(props, "audioClips", {});
        m->regularClickSound = props.String("regularClickSound", m->regularClickSound);
        m->introSound = props.String("introSound", m->introSound);
        m->backSound = props.String("backSound", m->backSound);
        m->clickSound = props.String("clickSound", m->clickSound);
        m->coinCollectSound = Names(props, "coinCollectSound", m->coinCollectSound);
        m->pointCollectSound = Names(props, "pointCollectSound", m->pointCollectSound);
        props.RejectUnknown();
        return m;
    });
}

void SoundManager::Awake() {
    _instance = this;
    GlobalData::SoundLevelChanged = [](int v) {
        if (_instance) _instance->SetSoundLevel(v);
    };
    GlobalData::MusicLevelChanged = [](int v) {
        if (_instance) _instance->SetMusicLevel(v);
    };
}

// Applies the stored switches once, since the callbacks set in Awake act only when they are
// called.
void SoundManager::Start() {
    clipList.clear();
    SetSoundLevel(GlobalData::SoundOnOff());
    SetMusicLevel(GlobalData::musicOnOff());
    RoutineRunner::Start(GetNode(), CleanUpLoop());
}

void SoundManager::OnDestroy() {
    if (_instance == this) {
        _instance = nullptr;
        GlobalData::SoundLevelChanged = nullptr;
        GlobalData::MusicLevelChanged = nullptr;
    }
}

// Runs at about 5, 12, 19 seconds of real time, so a paused game is cleaned up too.
Routine SoundManager::CleanUpLoop() {
    co_await WaitRealtime(5);
    for (;;) {
        CleanUp();
        co_await WaitRealtime(7);
    }
}

// An empty audioClips list turns the name check off and lets the loader decide. Both failures are
// logged and return null, which callers must handle.
std::shared_ptr<AudioClip> SoundManager::Clip(const std::string& name) {
    if (!audioClips.empty() && std::find(audioClips.begin(), audioClips.end(), name) == audioClips.end()) {
        LogError() << "SoundManager: no clip named " << name;
        return nullptr;
    }
    auto clip = Audio::LoadClip(name);
    if (!clip) LogError() << "SoundManager: clip " << name << " did not load";
    return clip;
}

SoundClip* SoundManager::CreateSoundObject(const std::string& name, const std::string& group) {
    Node* node = GetNode()->CreateChild(name);
    // The source goes on before the SoundClip, whose Awake then finds this one, with its group,
    // instead of adding another.
    auto* source = node->AddComponent<AudioSource>();
    source->group = group;
    return node->AddComponent<SoundClip>();
}

// A second call while the first sound still plays restarts that node, so an effect does not
// overlap itself. A sound that has ended was renamed by Finish and is not found here. Returns null
// when the clip is unavailable.
SoundClip* SoundManager::PlaySound(const std::string& clipName, bool loop) {
    auto clip = Clip(clipName);
    if (!clip) return nullptr;
    SoundClip* sound = nullptr;
    if (Node* existing = GetNode()->Find(clipName); existing && !existing->IsPendingDestroy())
        sound = existing->GetComponent<SoundClip>();
    if (!sound) sound = CreateSoundObject(clipName, "Sound");
    sound->m_AudioSource->group = "Sound";
    return sound->PlayClip(clip, loop, 0);
}

void SoundManager::PlayRegularClickSound() { PlaySound(regularClickSound, false); }

void SoundManager::StopSound(const std::string& clipName) {
    Node* node = GetNode()->Find(clipName);
    if (!node || node->IsPendingDestroy()) return;
    if (auto* sound = node->GetComponent<SoundClip>()) sound->DestroyAtZero(0);
}

SoundClip* SoundManager::currentMusic() const {
    // The life token is tested before the node is touched, because the raw pointer may outlast its
    // node.
    if (!_currentMusicNode || _currentMusicLife.expired() || _currentMusicNode->IsPendingDestroy()) return nullptr;
    return _currentMusicNode->GetComponent<SoundClip>();
}

// Asking for the track already playing leaves it running without a restart. The new clip is loaded
// before the old track is touched, so a name that fails keeps the current music. Otherwise the old
// one fades out while the new one fades in, both over musicChangeDuration.
void SoundManager::PlayMusic(const std::string& clipName, bool isLooping) {
    SoundClip* playing = currentMusic();
    if (clipName.empty()) {
        if (playing) playing->DestroyAtZero(musicChangeDuration);
        _currentMusicNode = nullptr;
        return;
    }
    if (playing && playing->clip && playing->clip->name == clipName) return;
    auto clip = Clip(clipName);
    if (!clip) return;
    if (playing) {
        prevMusicClip = playing->clip;
        // Renamed so a sound effect of the same name never picks up the fading track.
        playing->GetNode()->SetName(playing->GetNode()->Name() + "(fading)");
        playing->DestroyAtZero(musicChangeDuration);
    }
    SoundClip* music = CreateSoundObject(clipName, "Music");
    _currentMusicNode = music->GetNode();
    _currentMusicLife = _currentMusicNode->LifeToken();
    music->PlayClip(clip, isLooping, musicChangeDuration);
    AddClip(music);
}

// This is a switch, not a scale: 0 mutes the group at -80 dB, and 1 or 50 both give the same "on"
// level.
void SoundManager::SetSoundLevel(int volume) { Audio::SetGroupVolumeDb("Sound", volume == 0 ? kSilentDb : kOnDb); }

void SoundManager::SetMusicLevel(int volume) { Audio::SetGroupVolumeDb("Music", volume == 0 ? kSilentDb : kOnDb); }

// Duplicates are ignored, so PlayMusic may add a track that PlayClip has already listed.
void SoundManager::AddClip(SoundClip* clip) {
    if (clip && std::find(clipList.begin(), clipList.end(), clip) == clipList.end()) clipList.push_back(clip);
}

void SoundManager::RemoveClip(SoundClip* clip) { clipList.erase(std::remove(clipList.begin(), clipList.end(), clip), clipList.end()); }

void SoundManager::CleanUp() {
    // Entries of destroyed objects leave the list in SoundClip::OnDestroy already.
    std::vector<SoundClip*> snapshot = clipList;
    // Walks a copy because DestroyAtZero(0) removes the sound from clipList at once, which would
    // upset a loop over the list itself.
    for (SoundClip* sound : snapshot) {
        if (sound->GetNode()->IsPendingDestroy()) continue;
        if (sound->m_AudioSource && sound->m_AudioSource->IsPlaying()) continue;
        // Rounding forgives a small remainder: 0.4 s left counts as 0 and the sound goes, 0.6 s
        // counts as 1 and it stays.
        if (std::nearbyint(sound->clipTime) <= 0) sound->DestroyAtZero(0);
    }
}

}  // namespace lx
