#include "vorn/hmac_sha256.h"
#include <gtest/gtest.h>
TEST(Smoke, Hmac) { unsigned char d[32]; EXPECT_TRUE(hmac_sha256("Jefe", "what do ya want for nothing?", d)); EXPECT_EQ(d[0], 0x5b); }
