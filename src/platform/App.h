#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AppOptions.h"
#include "platform/Automation.h"
#include "platform/DisplayList.h"
#include "platform/Event.h"
#include "platform/Math.h"

namespace lx {

class Renderer;

// The frame loop. One frame: events -> input -> dispatcher -> component updates -> routines ->
// tweens -> render. Works as a blocking desktop loop (Run) or one frame per call (Frame), so a
// browser build can drive it from its own main loop.
// Rendering records the frame's quads and compares them with the last frame's: nothing changed
// draws nothing, a small change redraws and presents only its rectangles. Between frames Run
// sleeps until input, a posted result or the next due time (routine waits, tween delays,
// component requests), so a screen where nothing moves costs next to no CPU.
class App {
public:
    static App& Instance();
    bool Init(const AppOptions& options, std::string& error);
    void Frame();
    int Run();
    void Quit(int exitCode = 0);
    bool Running() const { return _running; }
    void Shutdown();
    Renderer* GetRenderer() const { return _renderer.get(); }
    const AppOptions& Options() const { return _options; }
    bool Headless() const { return _options.headless; }
    // The frame's update phase: dispatcher, component updates, routines, tweens, deferred
    // destruction. Frame() runs it between input and drawing.
    static void UpdatePhase();
    // One whole virtual frame without a window (tests, tools, benchmarks): time, the update
    // phase, then the end of the input frame.
    static void StepVirtualFrame(float dt = 1.0f / 60.0f);
    static void RunVirtualSeconds(double seconds);
    // Renders the current scene and saves it as PNG.
    bool ScreenshotNow(const std::string& path, std::string& error);
    void RequestRedraw() { _forceRedraw = true; }
    // Logs a start-up step with the wall clock in ms (debug level), for bench/idle-cpu.sh.
    static void MarkStartup(const char* step);
    // Allocator settings the game runs with (Init applies them; tools and benchmarks may too).
    static void TuneAllocator();
    // Seconds until the next frame has work (0 = at once, infinity = only on an event).
    static double SecondsUntilDue();
    // Counters since Init: frames run, frames that drew, and of those, full redraws.
    int FramesRun() const { return _frames; }
    int FramesDrawn() const { return _drawn; }
    int FullFramesDrawn() const { return _fullDrawn; }
    // The rectangles the last drawn frame redrew (output pixels); the whole canvas for a full one.
    const std::vector<PixelRect>& LastDamage() const { return _lastDamage; }

    // Game hooks.
    std::function<void()> onQuit;          // before shutdown: flush state
    std::function<void()> onFocusLost;     // the player may just close the window: flush state
    std::function<void()> onFrame;         // after updates, before render (play-time, services)
    std::function<void()> onDisplayLost;   // the display is gone: save, touch no screen (then exit)
    // The game's pause and resume: true when the window loses focus (the player went to the
    // browser or mail app), false when it comes back. Screens subscribe; the harness drives it.
    Event<bool> applicationPause;
    void NotifyFocus(bool gained);
    // After a frame: how long the loop may sleep before the next one (ms; 0 = at once), at most
    // a heartbeat. The next frame's step may then be that long. Run sleeps on SDL's event queue;
    // the browser's loop stops asking for animation frames.
    int PlanSleepMs();
    // The game window has the keyboard focus: the player is in the game. Headless runs start
    // in front (the harness's `focus lost` takes them out); a window waits for its focus event.
    bool HasFocus() const { return _focused; }

private:
    void PumpEvents();
    void PointerDown(Vec2 canvasPoint, int pointerId);
    void Render();
    void SleepUntilDue();
    AppOptions _options;
    std::unique_ptr<Renderer> _renderer;
    std::unique_ptr<Automation> _automation;
    bool _running = false;
    bool _focused = true;
    bool _forceRedraw = true;
    int _exitCode = 0;
    uint64_t _lastCounter = 0;
    double _sleptFor = 0;  // the longest step the next frame may take (a planned sleep)
    int _frames = 0, _drawn = 0, _fullDrawn = 0;
    DisplayList _shown, _recorded;  // the frame on screen, the one just recorded
    std::vector<PixelRect> _lastDamage;
};

}  // namespace lx
