#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"

struct Mix_Chunk;

namespace lx {

// A decoded sound (WAV/OGG) loaded by name from assets/sounds/.
struct AudioClip {
    std::string name;
    Mix_Chunk* chunk = nullptr;  // null when audio is unavailable; the length is still known
    float length = 0;            // seconds
    // Its file is still on its way (LaterFiles): silent and 0 s long until it arrives.
    bool pending = false;
    ~AudioClip();
};

// The audio device and the mixer groups ("Sound", "Music"), each with its own volume in dB
// (−80 = silent). If no device can be opened the game runs silently: clips still load their
// lengths and sources still keep time, so every timed behaviour is the same.
class Audio {
public:
    // Starts loading the mixer without waiting for it; the device opens when the first clip
    // loads or plays (Open). Always true: a missing mixer or device means running silently.
    static bool Init();
    // Opens the device now if Init ran and it is not open yet; true when sound can play.
    static bool Open();
    static void Shutdown();
    static bool Available() { return _open; }
    // A clip whose file comes later (LaterFiles) loads as a pending clip.
    static std::shared_ptr<AudioClip> LoadClip(const std::string& name);
    // A file under sounds/ arrived: the pending clip of that name, if anyone holds it, decodes
    // now, and a loop already "playing" it silently starts to sound.
    static void FileArrived(const std::string& path);
    static void SetGroupVolumeDb(const std::string& group, float db);
    static float GroupVolumeDb(const std::string& group);
    static float GroupGain(const std::string& group);  // linear 0..1
    static void UnloadAll();
    // The clips the mixer is playing now, by name.
    static std::vector<std::string> SoundingClips();
    // Internal: channel bookkeeping for AudioSource.
    static int AcquireChannel(bool music);
    static void ReleaseChannel(int channel);
private:
    static inline bool _open = false;
    static inline bool _pending = false;  // Init ran, Open has not
    static inline int _freq = 44100, _channels = 2, _bytesPerSample = 2;
    static inline std::map<std::string, float> _groupDb;
    static inline std::map<std::string, std::weak_ptr<AudioClip>> _clips;
};

// Plays one clip on one mixer channel, routed to a group. Time is kept by the frame clock,
// not by the device, so headless runs behave exactly like real ones.
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    std::string group = "Sound";
    bool loop = false;
    float volume = 1;  // 0..1, multiplied by the group's gain

    void Play();
    void Stop();
    bool IsPlaying() const { return _playing; }
    bool Sounding() const { return _sounding; }  // the mixer is playing it (false while silent)
    float Time() const { return _time; }

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
private:
    void ApplyVolume();
    void Sound();
    bool _playing = false;
    bool _sounding = false;
    float _time = 0;
    int _channel = -1;
};

}  // namespace lx
