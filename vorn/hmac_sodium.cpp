#include "hmac_sha256.h"

#include <sodium.h>

// The multi-part calls take a key of any length; the one-call crypto_auth_hmacsha256 takes 32 bytes.
// sodium_init is not called: it selects faster code for other primitives and seeds the random
// generator, neither of which this digest uses, and it would make a deterministic digest wait for,
// or abort without, the system's entropy source.
bool hmac_sha256(const std::string& key, const std::string& message, unsigned char (&digest)[HMAC_SHA256_SIZE]) {
    static_assert(HMAC_SHA256_SIZE == crypto_auth_hmacsha256_BYTES, "the digest is HMAC-SHA256's whole output");
    crypto_auth_hmacsha256_state state;
    return crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size()) == 0 &&
           crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                         message.size()) == 0 &&
           crypto_auth_hmacsha256_final(&state, digest) == 0;
}
