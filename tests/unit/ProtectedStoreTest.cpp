/*
 * Checks the encoding that protects stored keys and values. A value becomes JSON text, is gzipped
 * and written as Base64, then encrypted with Triple DES and written as Base64 again; reading
 * undoes these steps in reverse. PreferenceStoreExtensions passes both the entry's name and its
 * value through this chain. Encoding must therefore give the same text each time, since a name is
 * found again only by encoding it once more. Errors at any decoding stage must reach the caller
 * and not turn into a default value.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/MemoryPreferenceStore.h"
#include "state/CodecError.h"
#include "state/GameModes.h"
#include "state/PreferenceStoreExtensions.h"
#include "state/SafeInt.h"

using namespace lx;
using nlohmann::json;

namespace {
// Uses the same type in both directions, so a difference comes from the chain and not from a
// conversion.
template <class T>
T RoundTrip(const T& v) {
    auto encoded = SerializationExtensions::Serialize(v);
    EXPECT_TRUE(encoded.has_value());
    return SerializationExtensions::Deserialize<T>(*encoded);
}
}  // namespace

TEST(ProtectedStore, ValuesRoundTripThroughTheFullChain) {
    // The samples stress different stages: quotes and backslashes need JSON escapes, the emoji is
    // a four-byte UTF-8 sequence, and 5000 equal characters make a long input.
    for (const std::string& s : {std::string(), std::string("Player_Level_New"), std::string("quote \" and \\ slash"),
                                std::string("emoji \xF0\x9F\x92\xA1 bulb"), std::string(5000, 'x')})
        EXPECT_EQ(RoundTrip(s), s);
    for (int n : {0, 1, -1, 271, INT32_MAX, INT32_MIN}) EXPECT_EQ(RoundTrip(n), n);
    EXPECT_TRUE(RoundTrip(true));
    json obj = {{"a", {1, 2, 3}}, {"b", {{"c", "d"}}}};
    EXPECT_EQ(RoundTrip(obj), obj);
    EXPECT_EQ(RoundTrip(SafeInt(37)).Value(), 37);
}

// A name that encoded differently on the next run would make its stored entry unreachable, so
// nothing random or time-dependent may enter the chain. Two names that differ only in their last
// letter must still give different keys.
TEST(ProtectedStore, EncodedKeysAreDeterministicAndDistinct) {
    const std::string a = PreferenceStoreExtensions::EncodedKey("Player_Level_New");
    EXPECT_EQ(a, PreferenceStoreExtensions::EncodedKey("Player_Level_New"));
    EXPECT_NE(a, PreferenceStoreExtensions::EncodedKey("Player_Level_Nex"));
    // The stages, unwound one by one: cipher text -> Base64 gzip -> the JSON string literal.
    const std::string gz = Crypto::Decrypt(a);
    EXPECT_EQ(*GZip::DecompressData(gz), "\"Player_Level_New\"");
}

// As JSON, an empty string is two quote characters, so there is something to compress and the
// value can be stored. The lower-level calls get the raw text of length 0 instead and answer with
// no value.
TEST(ProtectedStore, EmptyStringIsEncodedAsTwoQuotesNotNone) {
    auto encoded = SerializationHelper<std::string>::Serialize(std::string());
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(*GZip::DecompressData(Crypto::Decrypt(*encoded)), "\"\"");
    EXPECT_FALSE(GZip::CompressData(std::string()).has_value());
    EXPECT_FALSE(SerializationHelper<std::string>::CompressAndEncryptData(std::string()).has_value());
}

TEST(ProtectedStore, GzipBytesFollowFromTheFormatAlone) {
    // Pinned: a change of deflate implementation must not change encoded keys.
    EXPECT_EQ(*GZip::CompressData(std::string("\"Player_Level_New\"")),
              "H4sIAAAAAAAA/wESAO3/IlBsYXllcl9MZXZlbF9OZXciSfSVABIAAAA=");
    // A stored deflate block holds at most 65535 bytes, so 150000 bytes are split into 65535,
    // 65535 and 18930.
    const std::string big(150000, 'x');  // three stored blocks
    EXPECT_EQ(GZip::DecompressData(GZip::CompressData(big)), big);
    // Any gzip writer's output reads: compressed blocks, and two members one after the other.
    EXPECT_EQ(GZip::DecompressData(std::string("H4sIAAAAAAAC/1NKzs8tKEotLk5NUUiqVEjMyy/JSC1SKC/KLEktUlKiQBYAWS6La1oAAAA=")),
              "\"compressed by another writer\"\"compressed by another writer\"\"compressed by another writer\"");
    EXPECT_EQ(GZip::DecompressData(std::string("H4sIAAAAAAAC/1NKBAARBd7cAgAAAB+LCAAAAAAAAv9LUgIAPlpywwIAAAA=")), "\"ab\"");
    std::string cut = Crypto::Base64Decode(*GZip::CompressData(std::string("\"abc\"")));
    // gzip ends with a 4-byte checksum and a 4-byte length. Cutting 3 bytes damages only the
    // length, so the data itself is complete and the reader must still refuse it.
    cut.resize(cut.size() - 3);
    EXPECT_THROW(GZip::DecompressData(Crypto::Base64Encode(cut)), CodecError);
}

TEST(ProtectedStore, CipherIsTwoKeyTripleDesWithPkcs7Blocks) {
    // PKCS#7 always adds a block's worth at most: 0 bytes -> 8, 7 -> 8, 8 -> 16.
    EXPECT_EQ(Crypto::Base64Decode(Crypto::Encrypt("")).size(), 8u);
    EXPECT_EQ(Crypto::Base64Decode(Crypto::Encrypt("1234567")).size(), 8u);
    EXPECT_EQ(Crypto::Base64Decode(Crypto::Encrypt("12345678")).size(), 16u);
    // ECB: equal plain blocks give equal cipher blocks.
    std::string c = Crypto::Base64Decode(Crypto::Encrypt("ABCDEFGHABCDEFGH"));
    // Keys rely on this repeatable behaviour: no random start value is mixed in, so equal input
    // stays equal after encryption.
    EXPECT_EQ(c.substr(0, 8), c.substr(8, 8));
    EXPECT_EQ(Crypto::Decrypt(Crypto::Encrypt("ABCDEFGHABCDEFGH")), "ABCDEFGHABCDEFGH");
}

TEST(ProtectedStore, DecodingFailuresReachTheCaller) {
    const std::string validBase64NotGzip = Crypto::Encrypt("bm90IGd6aXA=");  // "not gzip"
    // Encrypting unsuitable text gives data that passes the outer stages and fails at a chosen
    // inner one.
    const std::string notBase64Inside = Crypto::Encrypt("not base64 at all!");
    const std::string wrongType = *SerializationExtensions::Serialize(std::string("text"));
    std::string badPadding = Crypto::Base64Decode(Crypto::Encrypt("12345678"));
    // The eight characters fill the first block and the padding sits alone in the second. Without
    // that, the last decrypted byte is the character 8, value 56, while padding bytes can only be
    // 1 to 8.
    badPadding.resize(8);  // first block alone: its last byte is not valid padding
    struct Case {
        const char* name;
        std::string data;
        const char* messagePart;
    } cases[] = {
        {"plain JSON, not encoded", "\"Player_Level_New\"", "Base64"},
        {"Base64 of a partial block", "QUJD", "TripleDES"},
        {"cipher with bad padding", Crypto::Base64Encode(badPadding), "padding"},
        {"decrypts to non-Base64", notBase64Inside, "Base64"},
        {"decrypts to non-gzip", validBase64NotGzip, "GZip"},
    };
    // The part of the message looked for names the stage that failed, which shows that the error
    // arose where the row intended. QUJD, for instance, is valid Base64 for 3 bytes, too few for
    // an 8-byte cipher block.
    for (const auto& c : cases) {
        try {
            SerializationExtensions::Deserialize<std::string>(c.data);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const CodecError& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // This data decodes cleanly and only its JSON type is wrong, so the JSON library's own
    // exception arrives, not a CodecError. Callers that catch one kind will miss the other.
    EXPECT_THROW(SerializationExtensions::Deserialize<int>(wrongType), json::exception);
    try {
        SerializationExtensions::Deserialize<int>(std::string());
        ADD_FAILURE() << "empty data accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "dataToDeserialize cannot be null or empty!");
    }
    // A missing value is treated like an empty one.
    EXPECT_THROW(SerializationExtensions::Deserialize<int>(std::nullopt), std::invalid_argument);
}

TEST(ProtectedStore, StoreEntriesUseEncodedKeysAndDefaults) {
    MemoryPreferenceStore store;
    // Nothing is stored under the name yet, so the caller's default comes back.
    EXPECT_EQ(PreferenceStoreExtensions::GetFromStore<int>("Player_Level_New", 7, store), 7);
    PreferenceStoreExtensions::SetToStore(12, "Player_Level_New", store);
    EXPECT_EQ(PreferenceStoreExtensions::GetFromStore<int>("Player_Level_New", 7, store), 12);
    ASSERT_EQ(store.Keys().size(), 1u);
    EXPECT_EQ(store.Keys()[0], PreferenceStoreExtensions::EncodedKey("Player_Level_New"));
    EXPECT_FALSE(store.HasKey("Player_Level_New")) << "the key name never appears in the clear";
    EXPECT_EQ(store.SaveCount(), 0) << "SetToStore does not flush";

    // An entry with empty text counts as absent and gives the default, although Deserialize itself
    // throws on empty data.
    store.SetString(PreferenceStoreExtensions::EncodedKey("empty"), "");
    EXPECT_EQ(PreferenceStoreExtensions::GetFromStore<int>("empty", 3, store), 3);

    store.SetString(PreferenceStoreExtensions::EncodedKey("broken"), "garbage!");
    // Damaged data throws instead of giving the default 3, so a caller cannot mistake it for a
    // missing entry and write over it unawares.
    EXPECT_THROW(PreferenceStoreExtensions::GetFromStore<int>("broken", 3, store), CodecError);
    EXPECT_EQ(store.GetString(PreferenceStoreExtensions::EncodedKey("broken")), "garbage!") << "left unchanged";

    // An enum key is stored under its name, so the text Dingbats and the enum value reach the same
    // entry. Renaming the enumerator would lose that entry.
    PreferenceStoreExtensions::SetToStore(5, GameModes::Dingbats, store);
    EXPECT_EQ(PreferenceStoreExtensions::GetFromStore<int>("Dingbats", 0, store), 5);
    EXPECT_EQ(PreferenceStoreExtensions::GetFromStore(GameModes::Dingbats, 0, store), 5);
}

TEST(ProtectedStore, DeserializeIntoMergesNestedObjects) {
    // The merge goes into nested objects: y changes from 1 level down while x beside it stays, b
    // is untouched because the data lacks it, and c is added.
    json target = {{"a", {{"x", 1}, {"y", 2}}}, {"b", 1}};
    auto data = SerializationExtensions::Serialize(json{{"a", {{"y", 3}}}, {"c", true}});
    SerializationHelper<json>::DeserializeInto(data, target);
    EXPECT_EQ(target, (json{{"a", {{"x", 1}, {"y", 3}}}, {"b", 1}, {"c", true}}));

    json before = target;
    // Unlike Deserialize, which throws on empty data, merging it leaves the target as it was.
    SerializationHelper<json>::DeserializeInto(std::string(), target);
    EXPECT_EQ(target, before) << "empty data does nothing";

    // z exists only in the destination and must survive, since cloning merges into the object and
    // does not replace it.
    json clone = {{"a", {{"z", 0}}}};
    SerializationHelper<json>::CloneObject(clone, &before);
    EXPECT_EQ(clone, (json{{"a", {{"x", 1}, {"y", 3}, {"z", 0}}}, {"b", 1}, {"c", true}}));
    // A null source changes nothing, so the z kept by the merge above is still there.
    SerializationHelper<json>::CloneObject(clone, nullptr);
    EXPECT_EQ(clone["a"]["z"], 0);
    EXPECT_FALSE(SerializationHelper<json>::Serialize(static_cast<const json*>(nullptr)).has_value());
}
