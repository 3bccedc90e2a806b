#include "platform/WebMainLoop.h"

#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/App.h"
#include "platform/LaterFiles.h"
#include "platform/Paths.h"

namespace lx {

namespace {
// The preference file as last persisted: a save replaces it (new inode) or rewrites it.
struct FileStamp {
    ino_t ino = 0;
    off_t size = -1;
    time_t mtime = 0;
    bool operator!=(const FileStamp& o) const { return ino != o.ino || size != o.size || mtime != o.mtime; }
};
FileStamp g_persisted;
std::vector<double> g_work, g_interval;
double g_lastStart = 0;

FileStamp StampOf(const std::string& path) {
    struct stat st {};
    FileStamp s;
    if (::stat(path.c_str(), &st) == 0) {
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtime = st.st_mtime;
    }
    return s;
}

// Writes the data folder to IndexedDB when the store saved since the last time.
void PersistIfSaved() {
    FileStamp now = StampOf(Paths::InData("preferences.json"));
    if (!(now != g_persisted)) return;
    g_persisted = now;
    EM_ASM({ if (Module.lexorraPersist) Module.lexorraPersist(); });
}

// Asking for animation frames when nothing is due costs an idle tab ~10 % of a core, so the
// loop pauses and a timer (the next due time) or any SDL event (input, a window change, a
// posted fetch or socket result) resumes it. Even a pause shorter than a display frame skips
// that frame (30 fps loops), as the next animation frame comes at the display's own beat.
constexpr int kMinPauseMs = 1;
bool g_paused = false;
long g_timer = 0;

void Resume() {
    if (!g_paused) return;
    g_paused = false;
    if (g_timer) emscripten_clear_timeout(g_timer);
    g_timer = 0;
    g_lastStart = 0;  // the pause is no frame interval
    emscripten_resume_main_loop();
}

void ResumeAtTimer(void*) {
    g_timer = 0;
    Resume();
}

int ResumeOnEvent(void*, SDL_Event*) {
    Resume();
    return 0;
}

void PauseFor(int ms) {
    g_paused = true;
    emscripten_pause_main_loop();
    g_timer = emscripten_set_timeout(ResumeAtTimer, ms, nullptr);
}

void Tick(void* arg) {
    App& app = *static_cast<App*>(arg);
    if (!app.Running()) {
        emscripten_cancel_main_loop();
        app.Shutdown();
        PersistIfSaved();
        EM_ASM({ if (Module.lexorraQuit) Module.lexorraQuit(); });  // phone.js: leave the page
        return;
    }
    double start = emscripten_get_now();
    if (g_lastStart > 0 && g_interval.size() < 100000) g_interval.push_back(start - g_lastStart);
    g_lastStart = start;
    app.Frame();
    PersistIfSaved();
    if (g_work.size() < 100000) g_work.push_back(emscripten_get_now() - start);
    if (!app.Running()) return;  // the next call shuts down
    int ms = app.PlanSleepMs();
    if (ms >= kMinPauseMs) PauseFor(ms);
}
}  // namespace

std::string WebFrameStatsJson() {
    static int drawnBefore = 0;
    const int drawn = App::Instance().FramesDrawn() - drawnBefore;
    drawnBefore += drawn;
    std::vector<double> w = g_work;
    std::sort(w.begin(), w.end());
    double sum = 0, isum = 0;
    for (double v : w) sum += v;
    for (double v : g_interval) isum += v;
    auto at = [&](double q) { return w.empty() ? 0.0 : w[std::min(w.size() - 1, size_t(q * double(w.size())))]; };
    char out[256];
    std::snprintf(out, sizeof out,
                  "{\"frames\":%zu,\"drawn\":%d,\"workMean\":%.3f,\"workP95\":%.3f,\"workMax\":%.3f,\"intervalMean\":%.3f}",
                  w.size(), drawn, w.empty() ? 0.0 : sum / double(w.size()), at(0.95), w.empty() ? 0.0 : w.back(),
                  g_interval.empty() ? 0.0 : isum / double(g_interval.size()));
    g_work.clear();
    g_interval.clear();
    return out;
}

int RunWebMainLoop(App& app) {
    g_persisted = StampOf(Paths::InData("preferences.json"));  // as loaded from IndexedDB
    SDL_AddEventWatch(ResumeOnEvent, nullptr);
    // 0 frames per second = the browser's animation frame; never returns to the caller.
    emscripten_set_main_loop_arg(Tick, &app, 0, 1);
    return 0;
}

}  // namespace lx

// The page calls this when it is hidden or left (visibilitychange, pagehide): flush the store
// as the desktop does on focus loss, then write the folder to IndexedDB.
extern "C" EMSCRIPTEN_KEEPALIVE void lexorra_web_flush() {
    lx::App& app = lx::App::Instance();
    if (app.onFocusLost) app.onFocusLost();
    lx::PersistIfSaved();
}

// The page wrote a file the start went without (LaterFiles) in place: whoever waited for it
// takes it, and the paused loop draws the change.
extern "C" EMSCRIPTEN_KEEPALIVE void lexorra_web_arrived(const char* path) {
    lx::LaterFiles::Arrived(path ? path : "");
    lx::Resume();
}
#endif  // __EMSCRIPTEN__
