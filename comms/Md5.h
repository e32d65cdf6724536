#pragma once

#include <cstddef>
#include <cstdint>

// MD5 (RFC 1321), for the password digest that the community client sends instead of the
// password.
struct Md5Context
{
    uint32_t A, B, C, D;
    uint32_t total[2]; // bytes hashed so far, low word first
    uint32_t buffered; // bytes waiting in buffer
    unsigned char buffer[128];
};

void md5Init(Md5Context &ctx);
void md5Update(Md5Context &ctx, const void *data, size_t length);
void md5Final(Md5Context &ctx, unsigned char digest[16]);
void md5Digest(const void *data, size_t length, unsigned char digest[16]);
// Compresses whole 64-byte blocks; length must be a multiple of 64.
void md5Transform(Md5Context &ctx, const unsigned char *data, size_t length);
// Lower-case hex, two digits per byte while two places remain, then a terminator if one place
// remains: 33 places give the whole digest as a C string.
void digestToHex(const unsigned char digest[16], char *buffer, size_t size);
