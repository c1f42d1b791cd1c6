// The platform's HMAC-SHA256 (libsodium natively, CNG under Windows) against RFC 4231's test vectors.
#include "vorn/hmac_sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hex_of(const unsigned char* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

struct hmac_case {
    const char* name;
    std::string key;
    std::string message;
    const char* digest;
};

TEST(HmacSha256, MatchesTheRfc4231TestVectors) {
    const hmac_case cases[] = {
        {"case 1: 20-byte key", std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"case 2: key shorter than the digest", "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"case 3: 50 bytes of non-text data", std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"case 6: key longer than the block, hashed first", std::string(131, '\xaa'),
         "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"case 7: key and message longer than the block", std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
         "be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const hmac_case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char digest[HMAC_SHA256_SIZE] = {};
        ASSERT_TRUE(hmac_sha256(c.key, c.message, digest));
        EXPECT_EQ(hex_of(digest, sizeof digest), c.digest);
    }
}

}  // namespace
