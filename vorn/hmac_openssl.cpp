#include "hmac_sha256.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

bool hmac_sha256(const std::string& key, const std::string& message, unsigned char (&digest)[HMAC_SHA256_SIZE]) {
    unsigned length = 0;
    const unsigned char* result =
        HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    return result != nullptr && length == HMAC_SHA256_SIZE;
}
