// The protected-store decoder on hostile input: any text must either decode or throw one of
// the codec's errors, and whatever decodes must encode and decode back to itself.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "state/CodecError.h"
#include "state/SafeInt.h"
#include "state/SerializationExtensions.h"

using namespace lx;
using nlohmann::json;

namespace {
template <class T>
void TryDecode(const std::string& data) {
    try {
        T value = SerializationExtensions::Deserialize<T>(data);
        T again = SerializationExtensions::Deserialize<T>(SerializationExtensions::Serialize(value));
        if (json(again) != json(value)) std::abort();
    } catch (const CodecError&) {
    } catch (const json::exception&) {
    } catch (const std::invalid_argument&) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:  // stored text as found in a save file
            TryDecode<json>(rest);
            TryDecode<SafeInt>(rest);
            break;
        case 1:  // a valid cipher layer around arbitrary bytes: reaches the Base64 and gzip stages
            TryDecode<json>(Crypto::Encrypt(rest));
            break;
        case 2:  // valid cipher and gzip around arbitrary text: reaches the JSON stage
            TryDecode<json>(Crypto::Encrypt(GZip::CompressData(rest).value_or(std::string())));
            TryDecode<std::string>(Crypto::Encrypt(GZip::CompressData(rest).value_or(std::string())));
            break;
    }
    return 0;
}
