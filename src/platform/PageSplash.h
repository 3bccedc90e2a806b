#pragma once

namespace lx {

// The browser page paints the splash itself from navigation (shell.html), while the module and
// the data still load; the game's own splash takes over at its first frame. Elsewhere there is
// no page and both are no-ops.
namespace PageSplash {
// Seconds the page's splash has been on screen already (0 when there is none).
double SecondsShown();
// The game has drawn its first frame: the page's splash goes.
void Handover();
}  // namespace PageSplash

}  // namespace lx
