#pragma once

namespace lx {
// The game's version, shown in settings and sent with analytics.
const char* GameVersion();
}  // namespace lx
