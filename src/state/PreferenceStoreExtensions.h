#pragma once
#include <string>
#include <type_traits>

#include "platform/PreferenceStore.h"
#include "state/SerializationExtensions.h"

namespace lx {

// Values kept in the preference store under an encoded key: entry key = encoded JSON text of
// the key name, entry value = encoded JSON of the value. Nothing here flushes the store.
// Enumeration keys use their member name (found through EnumName(e) by argument lookup).
class PreferenceStoreExtensions {
public:
    // The store key of a protected entry named keyName (deterministic).
    static std::string EncodedKey(const std::string& keyName) { return *SerializationExtensions::Serialize(keyName); }

    template <class T>
    static void SetToStore(const T& value, const std::string& key, PreferenceStore& store = PreferenceStore::Instance()) {
        auto encoded = SerializationExtensions::Serialize(value);
        store.SetString(EncodedKey(key), encoded ? *encoded : std::string());
    }

    // Missing or empty entry -> defaultValue; anything else is decoded, and decoding errors
    // are thrown to the caller.
    template <class T>
    static T GetFromStore(const std::string& key, const T& defaultValue, PreferenceStore& store = PreferenceStore::Instance()) {
        auto text = store.GetStringOrNone(EncodedKey(key));
        if (!text || text->empty()) return defaultValue;
        return SerializationExtensions::Deserialize<T>(*text);
    }

    template <class T, class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    static void SetToStore(const T& value, E key, PreferenceStore& store = PreferenceStore::Instance()) {
        SetToStore(value, std::string(EnumName(key)), store);
    }
    template <class T, class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    static T GetFromStore(E key, const T& defaultValue, PreferenceStore& store = PreferenceStore::Instance()) {
        return GetFromStore(std::string(EnumName(key)), defaultValue, store);
    }
};

}  // namespace lx
