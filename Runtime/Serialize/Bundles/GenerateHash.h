#pragma once

// SHA-1 digests for naming asset-bundle cache entries (and hardware-derived
// identifiers in the platform layer).
//
// Any thread. On failure of the digest service a plain line
// "GenerateHash: failed to <step>, err=<code in hex>" is printed to the log
// and the result is empty; otherwise it is always 40 characters of
// "0123456789abcdef".

#include <cstdint>
#include <string>

std::string GenerateHash(const uint8_t* data, int length);

// Tests only: makes the given step (1 acquire context, 2 create hasher,
// 3 hash data, 4 get hash value) fail as the digest service would; 0 restores
// normal operation.
void SetGenerateHashFailureForTests(int step);
