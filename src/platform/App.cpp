#include "platform/App.h"

#include "platform/AppLifecycle.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/EventSystem.h"
#include "platform/Fonts.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/Renderer.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/SceneRenderer.h"
#include "platform/ThreadDispatcher.h"
#include "platform/Tween.h"
#include "platform/UrlOpener.h"

namespace lx {

namespace {
constexpr float kVirtualFrame = 1.0f / 60.0f;

}  // namespace

App& App::Instance() {
    static App app;
    return app;
}

bool App::Init(const AppOptions& options, std::string& error) {
    _options = options;
    if (!options.dataDir.empty()) Paths::SetDataDir(options.dataDir);
    if (options.headless) {
        // Offscreen still offers GL renderers through EGL; the software one is the fallback.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, SDL_getenv("SDL_VIDEODRIVER") ? SDL_getenv("SDL_VIDEODRIVER") : "offscreen");
        if (!SDL_getenv("SDL_AUDIODRIVER")) SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        WallClock::UseVirtualTime(true);
        UrlOpener::SetRecordOnly(true);
    }
    if (!options.now.empty()) WallClock::Set(*DateTime::ParseIso(options.now));
    if (options.seed) {
        Random::Seed(*options.seed);
        Tweens::Seed(*options.seed);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        error = std::string("cannot start SDL: ") + SDL_GetError();
        return false;
    }
    if (TTF_Init() != 0) { error = std::string("cannot start SDL_ttf: ") + TTF_GetError(); return false; }
    IMG_Init(IMG_INIT_PNG);
    Audio::Init();
    _renderer = std::make_unique<Renderer>();
    Renderer::Options ro;
    ro.headless = options.headless;
    ro.width = options.windowWidth;
    ro.height = options.windowHeight;
    if (!_renderer->Init(ro)) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        return false;
    }
    if (!options.script.empty()) {
        _automation = std::make_unique<Automation>();
        if (!_automation->Load(options.script, error)) return false;
    }
    Automation::screenshot = [this](const std::string& path, std::string& err) { return ScreenshotNow(path, err); };
    _lastCounter = SDL_GetPerformanceCounter();
    _running = true;
    return true;
}

bool App::SomethingAnimates() const {
    return Tweens::PlayingCount() > 0 || RoutineRunner::RunningCount() > 0 || ThreadDispatcher::Pending() > 0 ||
           Http::InFlight() > 0;
}

void App::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: Quit(0); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    if (onFocusLost) onFocusLost();
                    AppLifecycle::onApplicationPause.Invoke(true);
                }
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) AppLifecycle::onApplicationPause.Invoke(false);
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    _renderer->UpdateViewport();
                    _forceRedraw = true;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                    EventSystem::PointerDown(_renderer->WindowToCanvas({float(e.button.x), float(e.button.y)}), 0);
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
                if (e.type == SDL_FINGERDOWN) EventSystem::PointerDown(p, id);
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

void App::Frame() {
    float dt = kVirtualFrame;
    if (!_options.headless) {
        uint64_t now = SDL_GetPerformanceCounter();
        dt = float(double(now - _lastCounter) / double(SDL_GetPerformanceFrequency()));
        _lastCounter = now;
        dt = std::clamp(dt, 0.0f, 0.1f);  // a stall (debugger, suspend) must not jump timers
    }
    Time::Advance(dt);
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

    bool dirty = Node::ConsumeSceneDirty() || _forceRedraw || SomethingAnimates();
    _busy = dirty;
    // Headless runs draw only when a picture is asked for (screenshot), so scripts stay fast.
    if (dirty && !_options.headless) {
        _renderer->Clear();
        RenderScene(*_renderer, Scene::Root());
        _renderer->Present();
        _forceRedraw = false;
        ++_drawn;
    }
    ++_frames;
}

void App::UpdatePhase() {
    ThreadDispatcher::Drain();
    Scene::UpdateComponents();
    RoutineRunner::Tick();
    Tweens::Tick(Time::DeltaTime(), Time::UnscaledDeltaTime());
    Scene::FlushDestroyed();
}

void App::StepVirtualFrame(float dt) {
    Time::Advance(dt);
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
    return ok;
}

int App::Run() {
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
    while (_running) {
        Frame();
        if (_options.headless) continue;
        if (!_busy) {
            // Idle: sleep until input arrives, waking a few times a second for clock-driven texts.
            SDL_WaitEventTimeout(nullptr, 250);
        } else {
            // Cap at about 60 frames a second when the renderer has no vsync.
            uint64_t elapsedMs = (SDL_GetPerformanceCounter() - _lastCounter) * 1000 / SDL_GetPerformanceFrequency();
            if (elapsedMs < 16) SDL_Delay(Uint32(16 - elapsedMs));
        }
    }
    Shutdown();
    return _exitCode;
}

void App::Quit(int exitCode) {
    if (!_running) return;
    _exitCode = exitCode;
    _running = false;
}

void App::Shutdown() {
    LogInfo() << "app: " << _frames << " frames, " << _drawn << " drawn";
    if (onQuit) { auto q = onQuit; onQuit = nullptr; q(); }
    Scene::Reset();
    Tweens::KillAll();
    Http::Shutdown();
    Audio::Shutdown();
    _renderer.reset();
    Fonts::CloseAll();  // cached fonts die with SDL_ttf
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
}

}  // namespace lx
