#include "platform/App.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/Audio.h"
#include "platform/Config.h"
#include "platform/DisplayLoss.h"
#include "platform/Clock.h"
#include "platform/EventSystem.h"
#include "platform/Fonts.h"
#include "platform/Http.h"
#include "platform/LaterFiles.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/PageSplash.h"
#include "platform/Paths.h"
#include "platform/PictureDiskCache.h"
#include "platform/Random.h"
#include "platform/Renderer.h"
#include "platform/Resources.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/SaveFolderLock.h"
#include "platform/SceneRenderer.h"
#include "platform/ThreadDispatcher.h"
#include "platform/Tween.h"
#include "platform/Clipboard.h"
#include "platform/UrlOpener.h"
#include "platform/WebMainLoop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace lx {

namespace {
constexpr float kVirtualFrame = 1.0f / 60.0f;
// A stall (debugger, suspend) must not jump timers further than this past a planned sleep.
constexpr double kMaxStep = 0.1;
// Longest sleep without an event: components that poll the wall clock in Update still see
// it move about once a second.
constexpr double kHeartbeat = 1.0;
// A change covering more of the canvas than this is cheaper drawn whole.
constexpr double kFullFrameShare = 0.5;

// SDL's own messages are diagnostics unless SDL calls them warnings or errors.
void SdlToLog(void*, int, SDL_LogPriority priority, const char* message) {
    Log::Level level = priority >= SDL_LOG_PRIORITY_ERROR ? Log::Level::Error
                       : priority == SDL_LOG_PRIORITY_WARN ? Log::Level::Warning
                                                           : Log::Level::Debug;
    Log::Write(level, std::string("SDL: ") + message);
}

// A desktop run with nowhere to show its window would otherwise run windowless, unseen.
bool NoDisplay() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    auto set = [](const char* name) { const char* v = SDL_getenv(name); return v && *v; };
    return !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER");
#else
    return false;
#endif
}

}  // namespace

App& App::Instance() {
    static App app;
    return app;
}

bool App::Init(const AppOptions& options, std::string& error) {
    _options = options;
    TuneAllocator();
    Log::SetVerbose(options.verbose);
    MarkStartup("main");
    if (!options.headless && NoDisplay()) {
        error = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); use --headless for runs without one";
        return false;
    }
    if (!options.dataDir.empty()) Paths::SetDataDir(options.dataDir);
    // Before the log, the store or a window: a second game on this folder says so and goes.
    if (!SaveFolderLock::Acquire(Paths::DataDir(), error)) return false;
    if (!Log::OpenFile(Paths::InData("lexorra.log"))) LogWarning() << "cannot write the log file in " << Paths::DataDir();
#ifndef __EMSCRIPTEN__
    // A window's start is felt: its pictures come from the last run when they can. Headless
    // runs (tests, scripts) rasterise every time, so they never depend on an earlier run.
    if (!options.headless) PictureDiskCache::Enable(Paths::InData("cache/pictures"));
#endif
    SDL_LogSetOutputFunction(SdlToLog, nullptr);
    if (options.headless) {
        // Offscreen still offers GL renderers through EGL; the software one is the fallback.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, SDL_getenv("SDL_VIDEODRIVER") ? SDL_getenv("SDL_VIDEODRIVER") : "offscreen");
        if (!SDL_getenv("SDL_AUDIODRIVER")) SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        WallClock::UseVirtualTime(true);
        UrlOpener::SetRecordOnly(true);
        Clipboard::SetRecordOnly(true);
    }
    // A window steps decorative loops at 30 fps, where the eye cannot tell (docs/frame-loop.md).
    Tweens::SetDecorativeStep(options.headless ? 0 : Tweens::kDecorativeStep);
    if (!options.now.empty()) WallClock::Set(*DateTime::ParseIso(options.now));
    if (options.seed) {
        Random::Seed(*options.seed);
        Tweens::Seed(*options.seed);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        error = std::string("cannot start SDL: ") + SDL_GetError();
        return false;
    }
    MarkStartup("SDL video up");
    DisplayLoss::Install([] {
        if (App::Instance().onDisplayLost) App::Instance().onDisplayLost();
    });
    if (TTF_Init() != 0) { error = std::string("cannot start SDL_ttf: ") + TTF_GetError(); return false; }
    IMG_Init(IMG_INIT_PNG);
    Audio::Init();
#ifdef __EMSCRIPTEN__
    LaterFiles::Load("/later.json");  // what the page fetches after the start (cmake/Web.cmake)
#endif
    static bool listening = false;
    if (!listening) {
        listening = true;
        LaterFiles::OnArrival([](const std::string& path) {
            Audio::FileArrived(path);
            Resources::FileArrived(path);
            App::Instance().RequestRedraw();
        });
    }
    _renderer = std::make_unique<Renderer>();
    Renderer::Options ro;
    ro.headless = options.headless;
    ro.driver = options.renderer;
    if (ro.driver.empty()) {
        // The configuration file may choose too; the game loads it again with its own hooks.
        Config::Load(options.config.empty() ? std::nullopt : std::optional<std::string>(options.config));
        ro.driver = Config::GetString("renderer", "auto");
        if (!AppOptions::IsRendererName(ro.driver)) {
            LogError() << "config: renderer \"" << ro.driver << "\" is not auto, software, opengl or opengles2";
            ro.driver = "auto";
        }
    }
    ro.width = options.windowWidth;
    ro.height = options.windowHeight;
    ro.density = options.density;
    if (!_renderer->Init(ro)) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        return false;
    }
    MarkStartup("window up");
    _focused = options.headless;
    if (!options.script.empty()) {
        _automation = std::make_unique<Automation>();
        if (!_automation->Load(options.script, error)) return false;
        _automation->UseRealTime(!options.headless);
    }
    Automation::screenshot = [this](const std::string& path, std::string& err) { return ScreenshotNow(path, err); };
    _lastCounter = SDL_GetPerformanceCounter();
    _running = true;
    return true;
}

void App::MarkStartup(const char* step) {
#ifdef __EMSCRIPTEN__
    // The page's own timeline, beside its loading steps (bench/web-start.js reads both).
    EM_ASM({ if (self.performance && performance.mark) performance.mark('lexorra: ' + UTF8ToString($0)); }, step);
#endif
    auto now = std::chrono::system_clock::now().time_since_epoch();
    LogDebug() << "startup: " << step << ", wall clock " << std::chrono::duration_cast<std::chrono::milliseconds>(now).count() << " ms";
}

void App::TuneAllocator() {
#ifdef __GLIBC__
    // Pictures are rasterised on large float canvases that live for a moment. A fixed mapping
    // threshold keeps those out of the heap (glibc would otherwise raise it after the first
    // free and let every later canvas grow the heap for good).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

double App::SecondsUntilDue() {
    if (ThreadDispatcher::Pending() > 0) return 0;
    const auto& script = Instance()._automation;
    return std::min({RoutineRunner::SecondsUntilDue(), Tweens::SecondsUntilDue(), Scene::TakeUpdateRequest(),
                     script ? script->SecondsUntilDue() : std::numeric_limits<double>::infinity()});
}

void App::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: Quit(0); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) NotifyFocus(false);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) NotifyFocus(true);
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN) {
                    _renderer->UpdateViewport();
                    _forceRedraw = true;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                    PointerDown(_renderer->WindowToCanvas({float(e.button.x), float(e.button.y)}), 0);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
                    EventSystem::PointerMove(_renderer->WindowToCanvas({float(e.motion.x), float(e.motion.y)}), 0);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                    EventSystem::PointerUp(_renderer->WindowToCanvas({float(e.button.x), float(e.button.y)}), 0);
                break;
            case SDL_FINGERDOWN: case SDL_FINGERMOTION: case SDL_FINGERUP: {
                int ww = 0, wh = 0;
                SDL_GetWindowSize(_renderer->Window(), &ww, &wh);
                Vec2 p = _renderer->WindowToCanvas({e.tfinger.x * float(ww), e.tfinger.y * float(wh)});
                int id = int(e.tfinger.fingerId & 0x7fffffff) + 1;
                if (e.type == SDL_FINGERDOWN) PointerDown(p, id);
                else if (e.type == SDL_FINGERMOTION) EventSystem::PointerMove(p, id);
                else EventSystem::PointerUp(p, id);
                break;
            }
            case SDL_KEYDOWN: {
                if (e.key.repeat && e.key.keysym.sym != SDLK_BACKSPACE) break;
                EventSystem::KeyDown(KeyEvent::FromSdlKeycode(e.key.keysym.sym));
                break;
            }
            case SDL_TEXTINPUT: EventSystem::TextInput(e.text.text); break;
            default: break;
        }
    }
}

void App::PointerDown(Vec2 canvasPoint, int pointerId) {
    // Outside the design area only backgrounds are drawn: nothing there takes a press (moves
    // and releases still arrive, so a drag that leaves the area ends as usual).
    if (Renderer::InDesignArea(canvasPoint)) EventSystem::PointerDown(canvasPoint, pointerId);
}

void App::Frame() {
    if (_automation && _automation->HoldingForReplies()) {
        // A script's wait while HTTP replies are out: replies land, no game time passes.
        ThreadDispatcher::Drain();
        SDL_Delay(1);
        return;
    }
    float dt = kVirtualFrame;
    if (!_options.headless) {
        uint64_t now = SDL_GetPerformanceCounter();
        dt = float(double(now - _lastCounter) / double(SDL_GetPerformanceFrequency()));
        _lastCounter = now;
        dt = std::clamp(dt, 0.0f, float(std::max(kMaxStep, _sleptFor + kMaxStep)));
        _sleptFor = 0;
    }
    Time::Advance(dt);
    Tweens::StartFrame();
    PumpEvents();
    if (_automation && !_automation->Step()) {
        if (_automation->Failed()) {
            LogError() << _automation->Failure();
            Quit(1);
        } else {
            Quit(0);
        }
    }
    UpdatePhase();
    if (onFrame) onFrame();
    EventSystem::EndFrame();

    Node::ConsumeSceneDirty();
    // Headless runs draw only when a picture is asked for (screenshot), so scripts stay fast.
    if (!_options.headless) Render();
    ++_frames;
}

void App::Render() {
    _renderer->BeginRecording(&_recorded);
    RenderScene(*_renderer, Scene::Root());
    _renderer->EndRecording();
    const PixelRect canvas = _renderer->ScreenPixels();
    bool full = _forceRedraw;
    if (!full) {
        _lastDamage = ComputeDamage(_shown, _recorded, canvas);
        _renderer->FitDamage(_recorded, _lastDamage);
        long long area = 0;
        for (auto& r : _lastDamage) area += r.Area();
        full = double(area) > kFullFrameShare * double(canvas.Area());
    }
    if (full) {
        _lastDamage = {canvas};
        _renderer->PresentFrame(_recorded, nullptr);
        ++_fullDrawn;
    } else if (!_lastDamage.empty()) {
        _renderer->PresentFrame(_recorded, &_lastDamage);
    }
    if (full || !_lastDamage.empty()) {
        if (_drawn++ == 0) {
            MarkStartup("first frame drawn");
            PageSplash::Handover();
            // Start-up cost as a player feels it; the bench reads the wall-clock stamp.
            auto now = std::chrono::system_clock::now().time_since_epoch();
            LogInfo() << "app: first frame drawn (" << _renderer->DriverName() << "), wall clock "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(now).count() << " ms";
        }
    }
    _forceRedraw = false;
    _shown.swap(_recorded);
    _recorded.clear();
}

int App::PlanSleepMs() {
    double due = SecondsUntilDue();
    if (due <= 0) return 0;
    due = std::min(due, kHeartbeat);
    // Sleep past the due time rather than short of it, so one frame finds the wait over.
    int ms = std::max(1, int(std::ceil(due * 1000.0)));
    _sleptFor = ms / 1000.0;
    return ms;
}

void App::SleepUntilDue() {
    int ms = PlanSleepMs();
    if (ms <= 0) {
        // Cap at about 60 frames a second when the renderer has no vsync.
        uint64_t elapsedMs = (SDL_GetPerformanceCounter() - _lastCounter) * 1000 / SDL_GetPerformanceFrequency();
        if (elapsedMs < 16) SDL_WaitEventTimeout(nullptr, int(16 - elapsedMs));
        return;
    }
    SDL_WaitEventTimeout(nullptr, ms);
}

void App::UpdatePhase() {
    Fonts::TrimCache();  // text that shrank to fit opened many sizes while it was laid out
    ThreadDispatcher::Drain();
    Scene::UpdateComponents();
    RoutineRunner::Tick();
    Tweens::Tick(Time::DeltaTime(), Time::UnscaledDeltaTime());
    Scene::FlushDestroyed();
    Resources::RunDeferredUnload();
}

void App::StepVirtualFrame(float dt) {
    Time::Advance(dt);
    Tweens::StartFrame();
    UpdatePhase();
    EventSystem::EndFrame();
}

void App::RunVirtualSeconds(double seconds) {
    for (long i = 0, n = std::lround(seconds * 60.0); i < n; ++i) StepVirtualFrame();
}

bool App::ScreenshotNow(const std::string& path, std::string& error) {
    _renderer->Clear();
    RenderScene(*_renderer, Scene::Root());
    bool ok = _renderer->Screenshot(path);
    if (!ok) error = "cannot save screenshot " + path + ": " + SDL_GetError();
    _renderer->Present();
    _forceRedraw = true;  // the kept frame is no longer the one drawn just now
    return ok;
}

int App::Run() {
#ifdef __EMSCRIPTEN__
    return RunWebMainLoop(*this);  // the page drives frames; this returns at once
#endif
    if (!_options.screenshot.empty()) {
        // Settle a few frames (enable animations, first layout), then save one picture.
        for (int i = 0; i < 3 && _running; ++i) Frame();
        std::string err;
        if (!ScreenshotNow(_options.screenshot, err)) {
            LogError() << "screenshot: " << err;
            _exitCode = 1;
        }
        Quit(_exitCode);
    }
    // Show the scene as it was built (the splash) before the first update does its work.
    MarkStartup("scene built");
    if (!_options.headless && _running) Render();
    // The splash is up: now the sound device (its library has been loading meanwhile).
    Audio::Open();
    while (_running) {
        Frame();
        if (!_options.headless && _running) SleepUntilDue();
    }
    Shutdown();
    return _exitCode;
}

void App::NotifyFocus(bool gained) {
    _focused = gained;
    if (!gained && onFocusLost) onFocusLost();
    applicationPause.Invoke(!gained);
}

void App::Quit(int exitCode) {
    if (!_running) return;
    _exitCode = exitCode;
    _running = false;
}

void App::Shutdown() {
    LogInfo() << "app: " << _frames << " frames, " << _drawn << " drawn (" << _fullDrawn << " whole); "
              << (_renderer ? _renderer->Bakes().Count() : 0) << " quads baked ("
              << (_renderer ? _renderer->Bakes().Bytes() / 1024 : 0) << " KiB), "
              << Resources::CachedCount() << " pictures cached (" << Resources::CachedBytes() / 1024 << " KiB), "
              << Fonts::OpenCount() << " fonts open, " << PictureDiskCache::Hits() << " pictures from the disk cache";
    if (onQuit) { auto q = onQuit; onQuit = nullptr; q(); }
    // Saved just now: should the display go during the rest, nothing is left to save, and the
    // hooks may not outlive the state they save.
    onDisplayLost = nullptr;
    DisplayLoss::ClearSaveHook();
    Scene::Reset();
    Tweens::KillAll();
    Tweens::SetDecorativeStep(0);
    Http::Shutdown();
    Audio::Shutdown();
    _renderer.reset();
    Fonts::CloseAll();  // cached fonts die with SDL_ttf
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
}

}  // namespace lx
