/*
 * Turns text into encrypted Base64 and back for the protected store. Encrypt pads the bytes,
 * enciphers them in 8-byte blocks and encodes the result; Decrypt undoes these steps in reverse
 * and throws CodecError when one fails. Each call builds its own Cipher from KEY, so no cipher
 * state is shared. The same input gives the same text under one pass phrase, and changing the
 * phrase makes existing entries unreadable.
 */
#include "state/Crypto.h"

#include <mbedtls/base64.h>
#include <mbedtls/des.h>
#include <mbedtls/md5.h>
#include <mbedtls/platform_util.h>

#include <cstring>

#include "state/CodecError.h"
#include "StorePassphrase.h"

#ifndef LEXORRA_STORE_PASSPHRASE
#error "LEXORRA_STORE_PASSPHRASE comes from the build: the CMake cache setting of that name"
#endif

namespace lx {

const char* const Crypto::KEY = LEXORRA_STORE_PASSPHRASE;
// sizeof counts the terminating NUL, hence 21 for 20 characters.
static_assert(sizeof(LEXORRA_STORE_PASSPHRASE) == 21, "the store pass phrase has 20 characters");

struct Crypto::Cipher::Impl {
    mbedtls_des3_context enc, dec;
};

Crypto::Cipher::Cipher() : _impl(std::make_unique<Impl>()) {
    // An MD5 digest has 16 bytes, exactly the two 8-byte keys that the set2key calls take.
    unsigned char key[16];
    mbedtls_md5_ret(reinterpret_cast<const unsigned char*>(KEY), std::strlen(KEY), key);
    mbedtls_des3_init(&_impl->enc);
    mbedtls_des3_init(&_impl->dec);
    // A 16-byte key is two-key triple-DES: K3 = K1.
    mbedtls_des3_set2key_enc(&_impl->enc, key);
    mbedtls_des3_set2key_dec(&_impl->dec, key);
    // Unlike a plain memset on a dying local, this wipe is not optimised away.
    mbedtls_platform_zeroize(key, sizeof key);
}

Crypto::Cipher::~Cipher() {
    mbedtls_des3_free(&_impl->enc);
    mbedtls_des3_free(&_impl->dec);
}

std::string Crypto::Cipher::EncryptBytes(const std::string& plain) const {
    // Padding is added even to full blocks: 5 bytes get three bytes of value 3, and 8 bytes get
    // eight of value 8. Decryption can therefore rely on the last byte being a pad count.
    const size_t pad = 8 - plain.size() % 8;
    std::string in = plain;
    in.append(pad, char(pad));
    std::string out(in.size(), '\0');
    for (size_t i = 0; i < in.size(); i += 8)
        mbedtls_des3_crypt_ecb(&_impl->enc, reinterpret_cast<const unsigned char*>(in.data() + i),
                               reinterpret_cast<unsigned char*>(out.data() + i));
    return out;
}

std::string Crypto::Cipher::DecryptBytes(const std::string& cipher) const {
    // Even empty text encrypts to one block, so empty input cannot be valid cipher text.
    if (cipher.empty() || cipher.size() % 8 != 0)
        throw CodecError("TripleDES: cipher text length " + std::to_string(cipher.size()) + " is not a positive multiple of 8");
    std::string out(cipher.size(), '\0');
    for (size_t i = 0; i < cipher.size(); i += 8)
        mbedtls_des3_crypt_ecb(&_impl->dec, reinterpret_cast<const unsigned char*>(cipher.data() + i),
                               reinterpret_cast<unsigned char*>(out.data() + i));
    const unsigned char pad = static_cast<unsigned char>(out.back());
    // Checking the range first keeps out.size() - pad from wrapping below zero, since out holds at
    // least 8 bytes. A wrong key usually shows up here too, though not with certainty.
    if (pad < 1 || pad > 8) throw CodecError("TripleDES: bad padding");
    for (size_t i = out.size() - pad; i < out.size(); ++i)
        if (static_cast<unsigned char>(out[i]) != pad) throw CodecError("TripleDES: bad padding");
    out.resize(out.size() - pad);
    return out;
}

std::unique_ptr<Crypto::Cipher> Crypto::GetTripleDESCryptoServiceProvider() { return std::make_unique<Cipher>(); }

std::string Crypto::Encrypt(const std::string& value) {
    auto cipher = GetTripleDESCryptoServiceProvider();
    return Base64Encode(cipher->EncryptBytes(value));
}

std::string Crypto::Decrypt(const std::string& value) {
    std::string bytes = Base64Decode(value);
    auto cipher = GetTripleDESCryptoServiceProvider();
    return cipher->DecryptBytes(bytes);
}

std::string Crypto::Base64Encode(const std::string& bytes) {
    size_t len = 0;
    // With no buffer this call only reports the size needed, including the NUL, so its error code
    // is ignored. For 8 bytes it reports 13, and the final text has 12 characters.
    mbedtls_base64_encode(nullptr, 0, &len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::string out(len, '\0');
    if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &len,
                              reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 0)
        throw CodecError("Base64: encoding failed");
    out.resize(len);  // the reported length excludes the terminating NUL
    return out;
}

std::string Crypto::Base64Decode(const std::string& text) {
    size_t len = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    int rc = mbedtls_base64_decode(nullptr, 0, &len, in, text.size());
    // The size query normally returns a buffer-too-small code, so only the invalid-character code
    // counts as failure here.
    if (rc == MBEDTLS_ERR_BASE64_INVALID_CHARACTER) throw CodecError("Base64: invalid input");
    std::string out(len, '\0');
    // Empty text decodes to empty bytes without an error; DecryptBytes then rejects them by
    // length.
    if (len == 0) return out;
    if (mbedtls_base64_decode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &len, in, text.size()) != 0)
        throw CodecError("Base64: invalid input");
    out.resize(len);
    return out;
}

}  // namespace lx
