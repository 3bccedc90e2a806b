#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "state/SafeGuard.h"

namespace lx {

// A tamper-evident value: held XOR-masked beside a keyed guard. It reads back what it was last
// given, or 0 / false once the guard no longer matches (memory or save edited). Elsewhere it
// converts to and from its plain type. JSON form: {"v": masked bits, "m": mask, "g": guard}.
template <class T>
class SafeNumber {
    static_assert(std::is_integral_v<T>, "SafeNumber holds integers and bools");
public:
    SafeNumber(T value = T{}) { Assign(value); }  // NOLINT: converts like the plain type
    SafeNumber& operator=(T value) { Assign(value); return *this; }
    operator T() const { return Value(); }       // NOLINT
    T Value() const { return IsTampered() ? T{} : FromBits(_masked ^ _mask); }
    bool IsTampered() const { return SafeGuard::Compute(_masked, _mask) != _guard; }

    friend void to_json(nlohmann::json& j, const SafeNumber& s) {
        j = nlohmann::json{{"v", s._masked}, {"m", s._mask}, {"g", s._guard}};
    }
    friend void from_json(const nlohmann::json& j, SafeNumber& s) {
        s._masked = j.at("v").get<uint64_t>();
        s._mask = j.at("m").get<uint64_t>();
        s._guard = j.at("g").get<uint64_t>();
    }
    // Tests: corrupt the held bits as a memory editor would.
    void TamperForTest(uint64_t flip) { _masked ^= flip; }

private:
    static uint64_t ToBits(T v) {
        if constexpr (std::is_same_v<T, bool>) return v ? 1 : 0;
        else return static_cast<uint64_t>(static_cast<int64_t>(v));
    }
    static T FromBits(uint64_t b) {
        if constexpr (std::is_same_v<T, bool>) return b == 1;
        else return static_cast<T>(static_cast<int64_t>(b));
    }
    void Assign(T value) {
        _mask = SafeGuard::NewMask();
        _masked = ToBits(value) ^ _mask;
        _guard = SafeGuard::Compute(_masked, _mask);
    }
    uint64_t _masked = 0, _mask = 0, _guard = 0;
};

}  // namespace lx
