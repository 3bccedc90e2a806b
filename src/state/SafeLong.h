#pragma once
#include "state/SafeNumber.h"

namespace lx {
// Tamper-evident 64-bit integer (see SafeNumber).
using SafeLong = SafeNumber<int64_t>;
}  // namespace lx
