#pragma once
#include "state/SafeNumber.h"

namespace lx {
// Tamper-evident boolean (see SafeNumber).
using SafeBool = SafeNumber<bool>;
}  // namespace lx
