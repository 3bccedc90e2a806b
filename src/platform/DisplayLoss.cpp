/*
 * Runs a save hook and ends the process when Xlib reports a lost connection; Install stores the
 * hook before it registers the handler, so the handler can find it.
 */
#include "platform/DisplayLoss.h"

#include <atomic>

#if defined(LEXORRA_HAVE_X11)
#include <X11/Xlib.h>
#include <unistd.h>
#endif

#include "platform/Log.h"

namespace lx {

namespace {
std::atomic<void (*)()> g_saveNow{nullptr};

#if defined(LEXORRA_HAVE_X11)
int OnConnectionLost(Display*) {
    static std::atomic<bool> once{false};
    if (!once.exchange(true)) {
        LogError() << "app: the connection to the display was lost; saving and quitting";
        // Taking the pointer out with exchange leaves null behind, and a cleared hook is simply
        // skipped.
        if (auto save = g_saveNow.exchange(nullptr)) save();
    }
    ::_exit(DisplayLoss::ExitCode);
}
#endif
}  // namespace

void DisplayLoss::Install(void (*saveNow)()) {
    g_saveNow = saveNow;
#if defined(LEXORRA_HAVE_X11)
    // Process-wide in Xlib: it covers SDL's connection and any other.
    XSetIOErrorHandler(OnConnectionLost);
#endif
}

void DisplayLoss::ClearSaveHook() { g_saveNow = nullptr; }

}  // namespace lx
