#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "state/CodecError.h"
#include "state/Crypto.h"
#include "state/GZip.h"

namespace lx {

// Value <-> JSON text, optionally gzip-compressed and enciphered (JSON -> gzip -> Base64 ->
// triple-DES -> Base64). Errors of a failing stage reach the caller unchanged: CodecError for
// Base64, cipher and gzip, nlohmann::json exceptions for JSON that does not fit T.
template <class T>
class SerializationHelper {
public:
    static std::optional<std::string> Serialize(const T& objectToSerialize, bool encrypt = true) {
        std::string json = SerializeAsJson(objectToSerialize);
        return encrypt ? CompressAndEncryptData(json) : (json.empty() ? std::nullopt : std::optional(json));
    }
    // A missing object serialises to none.
    static std::optional<std::string> Serialize(const T* objectToSerialize, bool encrypt = true) {
        if (!objectToSerialize) return std::nullopt;
        return Serialize(*objectToSerialize, encrypt);
    }
    static std::string SerializeAsJson(const T& objectToSerialize) { return nlohmann::json(objectToSerialize).dump(); }

    static std::optional<std::string> CompressAndEncryptData(const std::optional<std::string>& serializedData) {
        if (!serializedData || serializedData->empty()) return std::nullopt;
        return Crypto::Encrypt(*GZip::CompressData(serializedData));
    }

    static T Deserialize(const std::optional<std::string>& dataToDeserialize, bool decrypt = true) {
        return Decode(dataToDeserialize, decrypt).template get<T>();
    }

    // Fills an existing object: members present in the data replace the object's, nested
    // objects are merged rather than replaced. Empty data does nothing.
    static void DeserializeInto(const std::optional<std::string>& dataToDeserialize, T& objectToLoadInto,
                                bool decrypt = true) {
        if (!dataToDeserialize || dataToDeserialize->empty()) return;
        Populate(Decode(dataToDeserialize, decrypt), objectToLoadInto);
    }

    static void CloneObject(T& objectToFill, const T* objectToBeClonned) {
        if (!objectToBeClonned) return;
        Populate(nlohmann::json(*objectToBeClonned), objectToFill);
    }

private:
    static nlohmann::json Decode(const std::optional<std::string>& data, bool decrypt) {
        if (!data || data->empty()) throw std::invalid_argument("dataToDeserialize cannot be null or empty!");
        std::optional<std::string> text = data;
        if (decrypt) text = GZip::DecompressData(Crypto::Decrypt(*data));
        if (!text) throw CodecError("GZip: no data");
        return nlohmann::json::parse(*text);
    }
    static void Populate(const nlohmann::json& source, T& target) {
        nlohmann::json merged = nlohmann::json(target);
        if (merged.is_object() && source.is_object()) merged.update(source, /*merge_objects=*/true);
        else merged = source;
        target = merged.template get<T>();
    }
};

}  // namespace lx
