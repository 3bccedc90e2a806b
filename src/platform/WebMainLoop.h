#pragma once
#include <string>

namespace lx {

class App;

// The browser's frame loop: the page calls App::Frame once per animation frame (a browser tab
// must never block) while something is due, and stops asking for frames until the next due
// time or an event when nothing is. The player's data folder, kept in IndexedDB, is written back
// after every frame that changed it. Returns at once; the page keeps running.
int RunWebMainLoop(App& app);

// Time spent in App::Frame over the recent frames, and the interval between frames, in ms:
// {"frames", "drawn", "workMean", "workP95", "workMax", "intervalMean"}. Reset by each call.
std::string WebFrameStatsJson();

}  // namespace lx
