#pragma once
#include <cstdint>

namespace lx {

// The check value behind SafeInt, SafeLong and SafeBool: a keyed mix of the masked bits and
// the mask. The key is derived from the store pass phrase, so a guard made by another build
// (or by hand) does not verify.
class SafeGuard {
public:
    static uint64_t Compute(uint64_t masked, uint64_t mask);
    static uint64_t NewMask();  // a fresh random mask for each assignment
};

}  // namespace lx
