/*
 * Makes random player secrets, hashes them and checks a secret against a stored hash, with an
 * empty string as the sign that OpenSSL failed.
 */
#include "server/player_secret.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

std::string Hex(const unsigned char* bytes, std::size_t size) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: the byte 0x3F becomes "3f".
        out[2 * i] = DIGITS[bytes[i] >> 4];
        out[2 * i + 1] = DIGITS[bytes[i] & 15];
    }
    return out;
}

}  // namespace

std::string NewPlayerSecret() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return "";
    return Hex(bytes, sizeof bytes);
}

std::string HashPlayerSecret(std::string_view secret) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(secret.data(), secret.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        return "";
    return Hex(digest, size);
}

bool PlayerSecretMatches(std::string_view secret, std::string_view storedHash) {
    const std::string hash = HashPlayerSecret(secret);
    // An empty hash means hashing failed and matches nothing; CRYPTO_memcmp reads hash.size()
    // bytes from both sides, so equal sizes must be checked first.
    return !hash.empty() && hash.size() == storedHash.size() &&
           CRYPTO_memcmp(hash.data(), storedHash.data(), hash.size()) == 0;
}
