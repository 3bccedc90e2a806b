/*
 * Supplies the random masks and keyed check values that SafeNumber keeps beside its masked bits; a
 * stored guard matches only while recomputing it gives the same number.
 */
#include "state/SafeGuard.h"

#include <random>

#include "state/Crypto.h"

namespace lx {

namespace {
uint64_t Mix(uint64_t z) {  // splitmix64 finaliser
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
uint64_t BuildKey() {
    uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a of the pass phrase
    for (const char* p = Crypto::KEY; *p; ++p) h = (h ^ uint8_t(*p)) * 0x100000001b3ULL;
    return h;
}
}  // namespace

uint64_t SafeGuard::Compute(uint64_t masked, uint64_t mask) {
    // Guards are saved with their values, so changing the key or the mixing makes existing saves
    // read as 0 or false.
    static const uint64_t key = BuildKey();
    return Mix(Mix(masked ^ key) + Mix(mask + 0x9e3779b97f4a7c15ULL) + key);
}

uint64_t SafeGuard::NewMask() {
    thread_local std::mt19937_64 rng{(uint64_t(std::random_device{}()) << 32) ^ std::random_device{}()};
    return rng();
}

}  // namespace lx
