#pragma once

#include <cstdint>

// Rijndael with 128-, 192- or 256-bit blocks and keys; with the 128-bit block this is AES.
// Runs of whole blocks in ECB or in CBC with an all-zero initialisation vector. Keep one
// object per operation: setSizes, then makeEncryptKey/makeDecryptKey, then encrypt/decrypt.
class Rijndael
{
public:
    enum Mode
    {
        ECB = 0,
        CBC = 1
    };

    Rijndael();

    // Each size is 128, 192 or 256; any other value leaves the object without sizes, and an
    // object without sizes ignores the key calls, encrypt and decrypt.
    void setSizes(int keyBits, int blockBits);
    void makeEncryptKey(const char *key);
    void makeDecryptKey(const char *key);
    void encrypt(const char *in, char *out, int nBlocks, int mode);
    // CBC reads the previous cipher block from in: in and out must not overlap.
    void decrypt(const char *in, char *out, int nBlocks, int mode);

private:
    friend class TestRijndael;

    static void buildTables();
    void expandKey(const char *key);
    void encryptBlock(const char *in, char *out) const;
    void decryptBlock(const char *in, char *out) const;
    void encryptBlock4(const char *in, char *out) const;
    void encryptBlock6(const char *in, char *out) const;
    void encryptBlock8(const char *in, char *out) const;
    void decryptBlock4(const char *in, char *out) const;
    void decryptBlock6(const char *in, char *out) const;
    void decryptBlock8(const char *in, char *out) const;

    int Nb;
    int Nk;
    int Nr;
    uint32_t roundKeys[120];

    // Shared by every object, built at the first construction.
    static uint8_t gf2_8_inv[256];
    static uint8_t byte_sub[256];
    static uint8_t inv_byte_sub[256];
    static uint32_t RCon[60];
    static uint32_t T0[256], T1[256], T2[256], T3[256];
    static uint32_t T4[256], T4_8[256], T4_16[256], T4_24[256];
    static uint32_t I0[256], I1[256], I2[256], I3[256];
    static uint32_t I4[256], I4_8[256], I4_16[256], I4_24[256];
    static bool tablesBuilt;
};
