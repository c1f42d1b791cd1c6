// HMAC-SHA256 from the platform's own cryptography.
#pragma once

#include <string>

const unsigned HMAC_SHA256_SIZE = 32;

// Writes the 32-byte HMAC-SHA256 of message under key into digest; false when the platform fails.
bool hmac_sha256(const std::string& key, const std::string& message, unsigned char (&digest)[HMAC_SHA256_SIZE]);
