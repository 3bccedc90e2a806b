#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace lx {

// Two-key triple-DES, ECB, PKCS#7, keyed by MD5 of the build's pass phrase. Deterministic on
// purpose: protected entries are found by the text of their encoded key.
class Crypto {
public:
    // The pass phrase: the LEXORRA_STORE_PASSPHRASE build setting (CMake cache).
    static const char* const KEY;

    // UTF-8 bytes -> cipher -> Base64.
    static std::string Encrypt(const std::string& value);
    // Base64 -> decipher -> bytes. Throws CodecError on bad Base64, length or padding.
    static std::string Decrypt(const std::string& value);

    // One cipher object per call; its key schedule is wiped when it goes.
    class Cipher {
    public:
        Cipher();
        ~Cipher();
        Cipher(const Cipher&) = delete;
        Cipher& operator=(const Cipher&) = delete;
        std::string EncryptBytes(const std::string& plain) const;
        std::string DecryptBytes(const std::string& cipher) const;
    private:
        struct Impl;
        std::unique_ptr<Impl> _impl;
    };
    static std::unique_ptr<Cipher> GetTripleDESCryptoServiceProvider();

    static std::string Base64Encode(const std::string& bytes);
    static std::string Base64Decode(const std::string& text);  // throws CodecError
};

}  // namespace lx
