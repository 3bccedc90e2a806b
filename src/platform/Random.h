#pragma once
#include <cstdint>
#include <random>
#include <utility>

namespace lx {

// The game's random source: seeded from --seed in automation so runs repeat exactly.
class Random {
public:
    static void Seed(uint64_t seed) {
        Engine().seed(seed);
        SeedState() = {true, seed};
    }
    // The --seed value, for a feature that keeps its own stream so other draws cannot shift it.
    static bool Seeded(uint64_t& seed) {
        seed = SeedState().second;
        return SeedState().first;
    }
    static std::mt19937_64& Engine() { static std::mt19937_64 e{std::random_device{}()}; return e; }
    // Integers in [min, max), as the game's rules count them; min when max <= min.
    static int Range(int min, int max) {
        if (max <= min) return min;
        return std::uniform_int_distribution<int>(min, max - 1)(Engine());
    }
    static float Range(float min, float max) {
        if (max <= min) return min;
        return std::uniform_real_distribution<float>(min, max)(Engine());
    }
    static float Value() { return Range(0.f, 1.f); }

private:
    static std::pair<bool, uint64_t>& SeedState() { static std::pair<bool, uint64_t> s{false, 0}; return s; }
};

}  // namespace lx
