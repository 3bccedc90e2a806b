#pragma once
#include "state/SafeNumber.h"

namespace lx {
// Tamper-evident 32-bit integer (see SafeNumber).
using SafeInt = SafeNumber<int32_t>;
}  // namespace lx
