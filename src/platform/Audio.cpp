#include "platform/Audio.h"
#include "platform/Scene.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <thread>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include "platform/Clock.h"
#include "platform/LaterFiles.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SharedLibrary.h"

namespace lx {

namespace {
constexpr int kChannels = 32;
constexpr int kMusicChannels = 4;  // reserved 0..3, so a track can fade out while the next fades in
bool g_channelUsed[kChannels] = {};
std::string g_channelClip[kChannels];  // what each channel was last told to play

// The mixer's calls. On the desktop its library (and the codecs it pulls in) is loaded on a
// thread of its own while the window opens and the splash draws; the first sound waits for it.
#define LX_MIXER_CALLS(X)                                                                      \
    X(Init, Mix_Init) X(Quit, Mix_Quit) X(OpenAudio, Mix_OpenAudio) X(CloseAudio, Mix_CloseAudio) \
    X(QuerySpec, Mix_QuerySpec) X(AllocateChannels, Mix_AllocateChannels)                       \
    X(ReserveChannels, Mix_ReserveChannels) X(LoadWAV, Mix_LoadWAV) X(FreeChunk, Mix_FreeChunk) \
    X(PlayChannel, Mix_PlayChannel) X(HaltChannel, Mix_HaltChannel) X(Playing, Mix_Playing)     \
    X(Volume, Mix_Volume)
struct Mixer {
#define LX_MIXER_FIELD(field, fn) decltype(&::fn) field = nullptr;
    LX_MIXER_CALLS(LX_MIXER_FIELD)
#undef LX_MIXER_FIELD
};
Mixer g_mix;
bool g_mixBound = false;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
SharedLibrary g_mixLibrary("libSDL2_mixer-2.0.so.0");
// Joined at exit too: a run that ends before the device opens (a window that cannot be made)
// must not leave a joinable thread behind, which would abort the process.
struct Loader {
    std::thread thread;
    bool joinable() const { return thread.joinable(); }
    void join() { thread.join(); }
    ~Loader() { if (thread.joinable()) thread.join(); }
};
Loader g_mixLoader;
#endif

bool BindMixer() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (!g_mixLibrary.Load()) return false;
#define LX_MIXER_BIND(field, fn) &&g_mixLibrary.Bind(g_mix.field, #fn)
    return true LX_MIXER_CALLS(LX_MIXER_BIND);
#undef LX_MIXER_BIND
#else
#define LX_MIXER_BIND(field, fn) g_mix.field = &::fn;
    LX_MIXER_CALLS(LX_MIXER_BIND)
#undef LX_MIXER_BIND
    return true;
#endif
}

// Joins the loader: afterwards g_mixBound says whether the mixer can be called.
void WaitForMixer() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (g_mixLoader.joinable()) {
        g_mixLoader.join();
        if (!g_mixBound) LogInfo() << "audio: no mixer (" << g_mixLibrary.Error() << "), running silently";
    }
#endif
}
}  // namespace

AudioClip::~AudioClip() {
    if (chunk && Audio::Available()) g_mix.FreeChunk(chunk);
}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// ALSA prints its probing failures (no card, unknown PCM) straight to stderr; they are
// diagnostics, so they go to the debug log instead. SDL loads the same library by name, so the
// handler set here is the one its calls see.
static void AlsaToLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    LogDebug() << "ALSA " << file << ":" << line << " (" << function << ") " << text << (err ? " [" : "")
               << (err ? std::to_string(err) + "]" : "");
}

static void QuietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(AlsaToLog);
}
#else
static void QuietAlsa() {}
#endif

#ifdef __EMSCRIPTEN__
// Chromium renders a running AudioContext in its audio process (~0.7 % of a core) and SDL
// feeds it from the page's main thread, even when every channel is silent (the music switched
// off plays on at volume 0). So the context is suspended while nothing audible plays and
// resumed when something does.
static void FollowAudibility() {
    bool audible = false;
    for (int i = 0; i < kChannels && !audible; ++i) audible = g_mix.Playing(i) && g_mix.Volume(i, -1) > 0;
    static int shown = -1;
    if (int(audible) == shown) return;
    shown = int(audible);
    // Unconditionally: the context runs its calls in order, and a resume still pending when
    // the last sound stops must be followed by this suspend. The page's own resume on the
    // first touches (autoplay) would wake a silent context: it is put back to sleep.
    EM_ASM({
        var c = Module['SDL2'] && Module['SDL2'].audioContext;
        if (!c) return;
        Module['lexorraSilent'] = !$0;
        if (!c.lexorraFollows) {
            c.lexorraFollows = true;
            c.addEventListener('statechange', function() {
                if (Module['lexorraSilent'] && c.state === 'running') c.suspend();
            });
        }
        if ($0) c.resume(); else c.suspend();
    }, audible);
}
#else
static void FollowAudibility() {}
#endif

static bool OpenMixer() {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // 2048 frames (46 ms): half the mixer wake-ups of 1024 on a screen where nothing happens,
    // still prompt for a tap's sound.
    if (g_mix.OpenAudio(44100, AUDIO_S16SYS, 2, 2048) == 0) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

bool Audio::Init() {
    if (_open || _pending) return true;
    _pending = true;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    g_mixLoader.thread = std::thread([] { g_mixBound = BindMixer(); });
#else
    g_mixBound = BindMixer();
#endif
    return true;
}

bool Audio::Open() {
    if (_open) return true;
    if (!_pending) return false;
    _pending = false;
    WaitForMixer();
    if (!g_mixBound) return false;
    g_mix.Init(MIX_INIT_OGG);
    if (!OpenMixer()) {
        // No device (CI, a headless box): SDL's dummy driver still lets the mixer decode clips,
        // so lengths and timing stay right while nothing is heard.
        LogInfo() << "audio: cannot open a device (" << SDL_GetError() << "), running silently";
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!OpenMixer()) return false;
    }
    Uint16 format = 0;
    g_mix.QuerySpec(&_freq, &format, &_channels);
    _bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    g_mix.AllocateChannels(kChannels);
    g_mix.ReserveChannels(kMusicChannels);
    _open = true;
    LogInfo() << "audio: device open at " << _freq << " Hz";
    return true;
}

void Audio::Shutdown() {
    if (_pending) {
        WaitForMixer();
        _pending = false;
    }
    if (!_open) return;
    g_mix.HaltChannel(-1);
    _clips.clear();
    g_mix.CloseAudio();
    g_mix.Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _open = false;
}

// Reads a WAV header's data length when the mixer is closed, so lengths stay right silently.
static float WavLength(const std::string& path) {
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &buf, &len)) return 0;
    SDL_FreeWAV(buf);
    int bytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    return bytes > 0 ? float(len) / float(bytes * spec.freq) : 0;
}

namespace {
std::string ClipFile(const std::string& name) {
    for (const char* ext : {".ogg", ".wav"}) {
        std::string p = Paths::InAssets("sounds/" + name + ext);
        if (std::filesystem::exists(p)) return p;
    }
    return "";
}

bool ClipComesLater(const std::string& name) {
    for (const char* ext : {".ogg", ".wav"})
        if (LaterFiles::Pending(Paths::InAssets("sounds/" + name + ext))) return true;
    return false;
}
}  // namespace

// Decodes the clip's file into it; false (and one error line) when it cannot.
static bool Decode(AudioClip& clip, const std::string& path, int freq, int channels, int bytesPerSample) {
    if (Audio::Open()) {
        clip.chunk = g_mix.LoadWAV(path.c_str());
        if (!clip.chunk) {
            LogError() << "audio: cannot decode " << path << ": " << Mix_GetError();
            return false;
        }
        clip.length = float(clip.chunk->alen) / float(bytesPerSample * channels * freq);
    } else {
        clip.length = WavLength(path);
    }
    return true;
}

std::shared_ptr<AudioClip> Audio::LoadClip(const std::string& name) {
    if (auto it = _clips.find(name); it != _clips.end())
        if (auto c = it->second.lock()) return c;
    if (name.empty() || name.find("..") != std::string::npos || name[0] == '/') return nullptr;
    std::string path = ClipFile(name);
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    if (path.empty()) {
        if (!ClipComesLater(name)) {
            LogError() << "audio: no clip named " << name;
            return nullptr;
        }
        clip->pending = true;
    } else if (!Decode(*clip, path, _freq, _channels, _bytesPerSample)) {
        return nullptr;
    }
    _clips[name] = clip;
    return clip;
}

void Audio::FileArrived(const std::string& path) {
    for (auto& [name, weak] : _clips) {
        auto clip = weak.lock();
        if (!clip || !clip->pending || ClipFile(name) != path) continue;
        clip->pending = false;
        Decode(*clip, path, _freq, _channels, _bytesPerSample);
    }
}

void Audio::UnloadAll() { _clips.clear(); }

std::vector<std::string> Audio::SoundingClips() {
    std::vector<std::string> out;
    if (!_open) return out;
    for (int i = 0; i < kChannels; ++i)
        if (g_channelUsed[i] && g_mix.Playing(i)) out.push_back(g_channelClip[i]);
    return out;
}

void Audio::SetGroupVolumeDb(const std::string& group, float db) { _groupDb[group] = db; }
float Audio::GroupVolumeDb(const std::string& group) {
    auto it = _groupDb.find(group);
    return it == _groupDb.end() ? 0.f : it->second;
}
float Audio::GroupGain(const std::string& group) {
    float db = GroupVolumeDb(group);
    if (db <= -80) return 0;
    return std::min(1.f, std::pow(10.f, db / 20.f));
}

int Audio::AcquireChannel(bool music) {
    if (!Open()) return -1;
    int from = music ? 0 : kMusicChannels, to = music ? kMusicChannels : kChannels;
    for (int i = from; i < to; ++i)
        if (!g_channelUsed[i] && !g_mix.Playing(i)) { g_channelUsed[i] = true; return i; }
    return -1;
}

void Audio::ReleaseChannel(int channel) {
    if (channel < 0 || channel >= kChannels) return;
    if (_open) g_mix.HaltChannel(channel);
    g_channelUsed[channel] = false;
    if (_open) FollowAudibility();
}

void AudioSource::Play() {
    if (!clip) return;
    if (_channel < 0) _channel = Audio::AcquireChannel(group == "Music");
    _time = 0;
    _playing = true;
    _sounding = false;
    Sound();
}

void AudioSource::Sound() {
    if (_channel < 0 || !clip || !clip->chunk) return;
    ApplyVolume();
    g_mix.PlayChannel(_channel, clip->chunk, loop ? -1 : 0);
    g_channelClip[_channel] = clip->name;
    _sounding = true;
    FollowAudibility();
}

void AudioSource::Stop() {
    _playing = false;
    _sounding = false;
    Audio::ReleaseChannel(_channel);
    _channel = -1;
}

void AudioSource::ApplyVolume() {
    if (_channel < 0) return;
    float v = std::clamp(volume, 0.f, 1.f) * Audio::GroupGain(group);
    const int level = int(std::lround(v * MIX_MAX_VOLUME));
    if (g_mix.Volume(_channel, -1) == level) return;
    g_mix.Volume(_channel, level);
    FollowAudibility();
}

void AudioSource::Update() {
    if (!_playing) return;
    // A loop whose file arrived while it played silently starts now; a one-shot that came too
    // late has ended (it lasted 0 s) and waits for its next play.
    if (loop && !_sounding) Sound();
    _time += Time::DeltaTime();
    if (!loop && clip && _time >= clip->length) {
        Stop();
        return;
    }
    ApplyVolume();
    // Wake for the clip's end (a looping one has none); volume fades run as tweens.
    if (!loop && clip && Time::TimeScale() > 0) Scene::RequestUpdateIn((clip->length - _time) / Time::TimeScale());
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

}  // namespace lx
