#pragma once

namespace lx {

// Losing the display (an X session that ends, a remote display that drops) ends the game at
// once: Xlib's own handler would call exit(), whose static destructors talk to the dead
// connection again and hang. Ours saves what is unsaved through the hook, writes one line and
// leaves with _exit, touching the display no more. Without X (Wayland, headless, the browser)
// there is nothing to install.
class DisplayLoss {
public:
    static constexpr int ExitCode = 1;
    // Installs the handler (after the video subsystem is up); `saveNow` runs once, on the
    // thread that found the connection gone.
    static void Install(void (*saveNow)());
    // Before the state the hook saves goes away (the end of shutdown).
    static void ClearSaveHook();
};

}  // namespace lx
