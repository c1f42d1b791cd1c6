#include "hmac_sha256.h"

#include <windows.h>
#include <bcrypt.h>

bool hmac_sha256(const std::string& key, const std::string& message, unsigned char (&digest)[HMAC_SHA256_SIZE]) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                    BCRYPT_ALG_HANDLE_HMAC_FLAG)))
        return false;
    // BCryptHash takes non-const pointers but only reads the key and the message.
    NTSTATUS status = BCryptHash(algorithm, reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())),
                                 static_cast<ULONG>(key.size()),
                                 reinterpret_cast<PUCHAR>(const_cast<char*>(message.data())),
                                 static_cast<ULONG>(message.size()), digest, HMAC_SHA256_SIZE);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return BCRYPT_SUCCESS(status);
}
