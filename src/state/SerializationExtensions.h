/*
 * Forwards to SerializationHelper with the encryption flag fixed to true in both directions, so
 * that text written here can be read back here.
 */
#pragma once
#include "state/SerializationHelper.h"

namespace lx {

// Shorthands with compression and cipher on.
class SerializationExtensions {
public:
    template <class T>
    static std::optional<std::string> Serialize(const T& value) { return SerializationHelper<T>::Serialize(value, true); }
    // Without this overload a string literal would make T a character array instead of
    // std::string.
    static std::optional<std::string> Serialize(const char* value) { return Serialize(std::string(value)); }
    template <class T>
    static T Deserialize(const std::optional<std::string>& data) { return SerializationHelper<T>::Deserialize(data, true); }
};

}  // namespace lx
