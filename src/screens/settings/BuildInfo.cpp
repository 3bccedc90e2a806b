/*
 * Supplies the version string that the settings screen prints.
 */
#include "screens/settings/BuildInfo.h"

namespace lx {
const char* GameVersion() { return "0.1.0"; }
}  // namespace lx
