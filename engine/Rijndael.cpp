/*
 * Implements the Rijndael block cipher for keys and blocks of 128, 192 or 256 bits, with static
 * lookup tables that fold each round's byte substitution and column mixing into word lookups. The
 * first object constructed builds those tables once. A caller sets sizes with setSizes, expands a
 * key into roundKeys with makeEncryptKey or makeDecryptKey, and then calls encrypt or decrypt on
 * whole blocks in ECB or CBC mode. encryptBlock and decryptBlock pick the unrolled routine for 4,
 * 6 or 8 columns. While Nr is 0, key setup, encrypt and decrypt do nothing.
 */
#include "engine/Rijndael.h"

#include <cstring>

// Multiplicative inverse of each byte in GF(2^8), with 0 mapped to 0; buildTables derives the
// substitution box from it.
uint8_t Rijndael::gf2_8_inv[256];
// The substitution box and its inverse, each a permutation of the 256 byte values.
uint8_t Rijndael::byte_sub[256];
uint8_t Rijndael::inv_byte_sub[256];
// Round constants, each a byte in the low bits so that it lands on byte 0 of a key word.
uint32_t Rijndael::RCon[60];
// Inner-round tables: T0 gives the substituted and mixed contribution of a row-0 byte to its whole
// column, and T1 to T3 are T0 rotated by 8, 16 and 24 bits for rows 1 to 3.
uint32_t Rijndael::T0[256], Rijndael::T1[256], Rijndael::T2[256], Rijndael::T3[256];
// Last-round tables: the plain substituted byte placed at bit 0, 8, 16 or 24, since the final
// round has no column mixing.
uint32_t Rijndael::T4[256], Rijndael::T4_8[256], Rijndael::T4_16[256], Rijndael::T4_24[256];
// The same two sets for decryption, built from the inverse substitution and the inverse mixing
// coefficients.
uint32_t Rijndael::I0[256], Rijndael::I1[256], Rijndael::I2[256], Rijndael::I3[256];
uint32_t Rijndael::I4[256], Rijndael::I4_8[256], Rijndael::I4_16[256], Rijndael::I4_24[256];
// Set once the static tables exist; every Rijndael object shares them.
bool Rijndael::tablesBuilt = false;

namespace {

// Rounds for each pair of sizes, at (Nk - 4) / 2 + 3 * (Nb - 4) / 2.
const int roundsTable[9] = {10, 12, 14, 12, 12, 14, 14, 14, 14};

// Product in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
uint8_t gfMul(uint8_t a, uint8_t b)
{
    // Shift and add: for each set bit of b the current multiple of a is XORed in, and a is doubled
    // at every step. Example gfMul(3, 3): bit 0 adds 3, a becomes 6, bit 1 adds 6, which gives 3 ^
    // 6 = 5.
    uint8_t product = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (b & 1)
            product ^= a;
        // Bit 7 is read before the shift discards it; when it is set, the doubled value is reduced
        // by XOR with 0x1b, so doubling 0x80 gives 0x1b.
        const bool carry = a & 0x80;
        a = uint8_t(a << 1);
        if (carry)
            a ^= 0x1b;
        b >>= 1;
    }
    return product;
}

// b0 is the lowest byte, matching the byte order of load32 and store32.
uint32_t packWord(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return uint32_t(b0) | uint32_t(b1) << 8 | uint32_t(b2) << 16 | uint32_t(b3) << 24;
}

// bits must lie between 1 and 31, because a shift by 32 is undefined; the callers pass 8, 16 or
// 24.
uint32_t rotl(uint32_t w, int bits)
{
    return w << bits | w >> (32 - bits);
}

// Bytes go through unsigned char so that values from 0x80 up never index a table negatively.
inline uint32_t load32(const char *p)
{
    // Bytes are read little-endian whatever the host order, so the state words have the same
    // layout on every platform.
    const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

inline void store32(char *p, uint32_t w)
{
    // The inverse of load32: lowest byte first.
    unsigned char *u = reinterpret_cast<unsigned char *>(p);
    u[0] = uint8_t(w);
    u[1] = uint8_t(w >> 8);
    u[2] = uint8_t(w >> 16);
    u[3] = uint8_t(w >> 24);
}

} // namespace

// One output column: byte 0 from column a, byte 1 from b, byte 2 from c, byte 3 from d.
#define SV_FWD(a, b, c, d, k)                                                                      \
    (T0[(a)&0xff] ^ T1[((b) >> 8) & 0xff] ^ T2[((c) >> 16) & 0xff] ^ T3[(d) >> 24] ^ (k))
// The last-round variants use the T4 and I4 tables, so no mixing is applied. d >> 24 needs no mask
// because a 32-bit shift by 24 leaves only 8 bits.
#define SV_FWD_LAST(a, b, c, d, k)                                                                 \
    (T4[(a)&0xff] ^ T4_8[((b) >> 8) & 0xff] ^ T4_16[((c) >> 16) & 0xff] ^ T4_24[(d) >> 24] ^ (k))
// Same shape as SV_FWD, over the inverse tables.
#define SV_INV(a, b, c, d, k)                                                                      \
    (I0[(a)&0xff] ^ I1[((b) >> 8) & 0xff] ^ I2[((c) >> 16) & 0xff] ^ I3[(d) >> 24] ^ (k))
#define SV_INV_LAST(a, b, c, d, k)                                                                 \
    (I4[(a)&0xff] ^ I4_8[((b) >> 8) & 0xff] ^ I4_16[((c) >> 16) & 0xff] ^ I4_24[(d) >> 24] ^ (k))

// One round from state s into state t with the round key words at k. The column offsets of
// rows 1 to 3 are (1, 2, 3) for 4 and 6 columns and (1, 3, 4) for 8 columns; the inverse
// rounds take them the other way.
#define SV_ROUND4(F, t, s, k)                                                                      \
    t##0 = F(s##0, s##1, s##2, s##3, (k)[0]);                                                      \
    t##1 = F(s##1, s##2, s##3, s##0, (k)[1]);                                                      \
    t##2 = F(s##2, s##3, s##0, s##1, (k)[2]);                                                      \
    t##3 = F(s##3, s##0, s##1, s##2, (k)[3])
// Column j takes rows 1 to 3 from columns j - 1, j - 2 and j - 3 modulo 4, which undoes the
// forward shift.
#define SV_INV_ROUND4(F, t, s, k)                                                                  \
    t##0 = F(s##0, s##3, s##2, s##1, (k)[0]);                                                      \
    t##1 = F(s##1, s##0, s##3, s##2, (k)[1]);                                                      \
    t##2 = F(s##2, s##1, s##0, s##3, (k)[2]);                                                      \
    t##3 = F(s##3, s##2, s##1, s##0, (k)[3])
// Column j takes rows 1 to 3 from columns j + 1, j + 2 and j + 3 modulo 6.
#define SV_ROUND6(F, t, s, k)                                                                      \
    t##0 = F(s##0, s##1, s##2, s##3, (k)[0]);                                                      \
    t##1 = F(s##1, s##2, s##3, s##4, (k)[1]);                                                      \
    t##2 = F(s##2, s##3, s##4, s##5, (k)[2]);                                                      \
    t##3 = F(s##3, s##4, s##5, s##0, (k)[3]);                                                      \
    t##4 = F(s##4, s##5, s##0, s##1, (k)[4]);                                                      \
    t##5 = F(s##5, s##0, s##1, s##2, (k)[5])
// The inverse of SV_ROUND6: offsets j - 1, j - 2 and j - 3 modulo 6.
#define SV_INV_ROUND6(F, t, s, k)                                                                  \
    t##0 = F(s##0, s##5, s##4, s##3, (k)[0]);                                                      \
    t##1 = F(s##1, s##0, s##5, s##4, (k)[1]);                                                      \
    t##2 = F(s##2, s##1, s##0, s##5, (k)[2]);                                                      \
    t##3 = F(s##3, s##2, s##1, s##0, (k)[3]);                                                      \
    t##4 = F(s##4, s##3, s##2, s##1, (k)[4]);                                                      \
    t##5 = F(s##5, s##4, s##3, s##2, (k)[5])
// Row 1 comes from j + 1, row 2 from j + 3 and row 3 from j + 4, modulo 8, so t0 reads s1, s3 and
// s4.
#define SV_ROUND8(F, t, s, k)                                                                      \
    t##0 = F(s##0, s##1, s##3, s##4, (k)[0]);                                                      \
    t##1 = F(s##1, s##2, s##4, s##5, (k)[1]);                                                      \
    t##2 = F(s##2, s##3, s##5, s##6, (k)[2]);                                                      \
    t##3 = F(s##3, s##4, s##6, s##7, (k)[3]);                                                      \
    t##4 = F(s##4, s##5, s##7, s##0, (k)[4]);                                                      \
    t##5 = F(s##5, s##6, s##0, s##1, (k)[5]);                                                      \
    t##6 = F(s##6, s##7, s##1, s##2, (k)[6]);                                                      \
    t##7 = F(s##7, s##0, s##2, s##3, (k)[7])
// Offsets j - 1, j - 3 and j - 4 modulo 8, so t0 reads s7, s5 and s4.
#define SV_INV_ROUND8(F, t, s, k)                                                                  \
    t##0 = F(s##0, s##7, s##5, s##4, (k)[0]);                                                      \
    t##1 = F(s##1, s##0, s##6, s##5, (k)[1]);                                                      \
    t##2 = F(s##2, s##1, s##7, s##6, (k)[2]);                                                      \
    t##3 = F(s##3, s##2, s##0, s##7, (k)[3]);                                                      \
    t##4 = F(s##4, s##3, s##1, s##0, (k)[4]);                                                      \
    t##5 = F(s##5, s##4, s##2, s##1, (k)[5]);                                                      \
    t##6 = F(s##6, s##5, s##3, s##2, (k)[6]);                                                      \
    t##7 = F(s##7, s##6, s##4, s##3, (k)[7])

// The sizes start at zero, so the object does no work until setSizes accepts its arguments.
Rijndael::Rijndael() : Nb(0), Nk(0), Nr(0)
{
    // No lock: every cipher object is constructed on the GUI thread.
    if (!tablesBuilt) {
        buildTables();
        // The flag is set only after every table is complete.
        tablesBuilt = true;
    }
}

void Rijndael::buildTables()
{
    // Zero is mapped to itself. Every other byte's inverse is found by trying j upwards until the
    // product is 1, which takes at most 255 tries because every nonzero element has an inverse.
    gf2_8_inv[0] = 0;
    for (int i = 1; i < 256; ++i) {
        int j = 1;
        while (gfMul(uint8_t(i), uint8_t(j)) != 1)
            ++j;
        gf2_8_inv[i] = uint8_t(j);
    }

    // Each entry is the affine transform of the byte's inverse: bit k of the result is the XOR of
    // bits k, k+4, k+5, k+6 and k+7 (mod 8) of that inverse and bit k of 0x63.
    for (int x = 0; x < 256; ++x) {
        const uint8_t b = gf2_8_inv[x];
        uint8_t s = 0;
        for (int k = 0; k < 8; ++k) {
            const int bit = (b >> k ^ b >> ((k + 4) % 8) ^ b >> ((k + 5) % 8) ^ b >> ((k + 6) % 8) ^
                             b >> ((k + 7) % 8) ^ 0x63 >> k) &
                            1;
            s |= uint8_t(bit << k);
        }
        byte_sub[x] = s;
    }
    // byte_sub is a permutation, so this writes every entry of inv_byte_sub exactly once.
    for (int j = 0; j < 256; ++j)
        inv_byte_sub[byte_sub[j]] = uint8_t(j);

    // expandKey never reads RCon[0], since i / Nk is at least 1 there.
    RCon[0] = 0;
    RCon[1] = 1;
    // Each constant doubles the previous one in GF(2^8). expandKey reads index i / Nk of at most
    // 29: 8 columns and 14 rounds give 120 words, and with Nk 4 that is 119 / 4.
    for (int i = 2; i <= 58; ++i)
        RCon[i] = gfMul(uint8_t(RCon[i - 1]), 2);
    RCon[59] = 0;

    for (int x = 0; x < 256; ++x) {
        const uint8_t s = byte_sub[x];
        // Packed low byte first as 2s, s, s, 3s: the mixing coefficients that a row-0 byte
        // contributes to the four rows of its column.
        T0[x] = packWord(gfMul(s, 2), s, s, gfMul(s, 3));
        // Rotating by 8 moves each coefficient down one row, which gives the contribution of a
        // row-1 byte; 16 and 24 do the same for rows 2 and 3.
        T1[x] = rotl(T0[x], 8);
        T2[x] = rotl(T0[x], 16);
        T3[x] = rotl(T0[x], 24);
        T4[x] = s;
        T4_8[x] = uint32_t(s) << 8;
        T4_16[x] = uint32_t(s) << 16;
        T4_24[x] = uint32_t(s) << 24;
    }
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = inv_byte_sub[x];
        // The inverse mixing coefficients 14, 9, 13 and 11 for a row-0 byte, applied after the
        // inverse substitution.
        I0[x] = packWord(gfMul(s, 14), gfMul(s, 9), gfMul(s, 13), gfMul(s, 11));
        I1[x] = rotl(I0[x], 8);
        I2[x] = rotl(I0[x], 16);
        I3[x] = rotl(I0[x], 24);
        I4[x] = s;
        I4_8[x] = uint32_t(s) << 8;
        I4_16[x] = uint32_t(s) << 16;
        I4_24[x] = uint32_t(s) << 24;
    }
}

void Rijndael::setSizes(int keyBits, int blockBits)
{
    // Cleared first, so a rejected call leaves the object doing no work instead of keeping earlier
    // sizes.
    Nb = Nk = Nr = 0;
    const auto supported = [](int bits) { return bits == 128 || bits == 192 || bits == 256; };
    if (!supported(keyBits) || !supported(blockBits))
        return;
    // Example: a 256-bit key with a 128-bit block gives Nb 4 and Nk 8, then index (8 - 4) / 2 + 0
    // = 2, which gives 14 rounds.
    Nb = blockBits / 32;
    Nk = keyBits / 32;
    Nr = roundsTable[(Nk - 4) / 2 + 3 * (Nb - 4) / 2];
}

void Rijndael::expandKey(const char *key)
{
    // key must hold 4 * Nk bytes; they become the first Nk words.
    for (int i = 0; i < Nk; ++i)
        roundKeys[i] = load32(key + 4 * i);
    // One word per column per round, plus the initial key: 44 words for a 128-bit key and block,
    // and 120 for 8 columns and 14 rounds.
    const int total = Nb * (Nr + 1);
    for (int i = Nk; i < total; ++i) {
        uint32_t t = roundKeys[i - 1];
        // At the start of each Nk-word group, the previous word is rotated, substituted byte by
        // byte and XORed with the group's round constant.
        if (i % Nk == 0) {
            t = rotl(t, 24); // RotWord: the first byte (lowest bits) moves to the end
            t = packWord(byte_sub[t & 0xff], byte_sub[(t >> 8) & 0xff], byte_sub[(t >> 16) & 0xff],
                         byte_sub[t >> 24]) ^
                RCon[i / Nk];
        } else if (Nk == 8 && i % Nk == 4) {
            // 256-bit keys also substitute the middle word of each 8-word group, without rotation
            // or constant.
            t = packWord(byte_sub[t & 0xff], byte_sub[(t >> 8) & 0xff], byte_sub[(t >> 16) & 0xff],
                         byte_sub[t >> 24]);
        }
        // Each new word is the word one group back XORed with the transformed previous word.
        roundKeys[i] = roundKeys[i - Nk] ^ t;
    }
}

void Rijndael::makeEncryptKey(const char *key)
{
    // Nr 0 means no sizes were accepted; roundKeys is left as it was.
    if (Nr == 0)
        return;
    // Both key makers write the same roundKeys, so the object holds keys for one direction at a
    // time, the one made last.
    expandKey(key);
}

void Rijndael::makeDecryptKey(const char *key)
{
    if (Nr == 0)
        return;
    expandKey(key);

    // The equivalent inverse cipher takes InvMixColumns of the inner round keys.
    for (int i = Nb; i < Nb * Nr; ++i) {
        // Words Nb to Nb * Nr - 1 belong to rounds 1 to Nr - 1; the first and last round keys stay
        // unmixed because the steps that use them have no mixing.
        const uint32_t w = roundKeys[i];
        const uint8_t a0 = uint8_t(w), a1 = uint8_t(w >> 8), a2 = uint8_t(w >> 16),
                      a3 = uint8_t(w >> 24);
        roundKeys[i] = packWord(gfMul(a0, 14) ^ gfMul(a1, 11) ^ gfMul(a2, 13) ^ gfMul(a3, 9),
                                gfMul(a0, 9) ^ gfMul(a1, 14) ^ gfMul(a2, 11) ^ gfMul(a3, 13),
                                gfMul(a0, 13) ^ gfMul(a1, 9) ^ gfMul(a2, 14) ^ gfMul(a3, 11),
                                gfMul(a0, 11) ^ gfMul(a1, 13) ^ gfMul(a2, 9) ^ gfMul(a3, 14));
    }
    // Reverses the round order by swapping round j with round Nr - j. Every Nr is even, so round
    // Nr / 2 stays in place: with 10 rounds, 0 swaps with 10 and 4 with 6, and 5 is untouched.
    for (int j = 0; j < Nr / 2; ++j) {
        uint32_t *lo = roundKeys + Nb * j;
        uint32_t *hi = roundKeys + Nb * (Nr - j);
        for (int c = 0; c < Nb; ++c) {
            const uint32_t w = lo[c];
            lo[c] = hi[c];
            hi[c] = w;
        }
    }
}

void Rijndael::encryptBlock(const char *in, char *out) const
{
    // Any other Nb, including 0, leaves out unwritten.
    switch (Nb) {
    case 4:
        encryptBlock4(in, out);
        break;
    case 6:
        encryptBlock6(in, out);
        break;
    case 8:
        encryptBlock8(in, out);
        break;
    }
}

void Rijndael::decryptBlock(const char *in, char *out) const
{
    switch (Nb) {
    case 4:
        decryptBlock4(in, out);
        break;
    case 6:
        decryptBlock6(in, out);
        break;
    case 8:
        decryptBlock8(in, out);
        break;
    }
}

// The rounds are written out; the 12- and 14-round schedules continue where 10 stop. After
// every odd round the state is in t, so the last round always runs from t into s.

void Rijndael::encryptBlock4(const char *in, char *out) const
{
    const uint32_t *rk = roundKeys;
    // Initial key addition with the first four round key words.
    uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1], s2 = load32(in + 8) ^ rk[2],
             s3 = load32(in + 12) ^ rk[3];
    uint32_t t0, t1, t2, t3;
    // Rounds alternate between s and t, so no state is copied; these nine inner rounds cover the
    // 10-round case.
    SV_ROUND4(SV_FWD, t, s, rk + 4);
    SV_ROUND4(SV_FWD, s, t, rk + 8);
    SV_ROUND4(SV_FWD, t, s, rk + 12);
    SV_ROUND4(SV_FWD, s, t, rk + 16);
    SV_ROUND4(SV_FWD, t, s, rk + 20);
    SV_ROUND4(SV_FWD, s, t, rk + 24);
    SV_ROUND4(SV_FWD, t, s, rk + 28);
    SV_ROUND4(SV_FWD, s, t, rk + 32);
    SV_ROUND4(SV_FWD, t, s, rk + 36);
    // 12 rounds add two more inner rounds and 14 add four; both still end in t.
    if (Nr > 10) {
        SV_ROUND4(SV_FWD, s, t, rk + 40);
        SV_ROUND4(SV_FWD, t, s, rk + 44);
        if (Nr > 12) {
            SV_ROUND4(SV_FWD, s, t, rk + 48);
            SV_ROUND4(SV_FWD, t, s, rk + 52);
        }
    }
    // Moves to the last round key, rk + 40 for 10 rounds.
    rk += 4 * Nr;
    SV_ROUND4(SV_FWD_LAST, s, t, rk);
    store32(out, s0);
    store32(out + 4, s1);
    store32(out + 8, s2);
    store32(out + 12, s3);
}

void Rijndael::decryptBlock4(const char *in, char *out) const
{
    const uint32_t *rk = roundKeys;
    // roundKeys must come from makeDecryptKey, so rk[0] here holds the final encryption key.
    uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1], s2 = load32(in + 8) ^ rk[2],
             s3 = load32(in + 12) ^ rk[3];
    uint32_t t0, t1, t2, t3;
    // The inner keys were mixed by makeDecryptKey, which lets the inverse rounds use the same
    // lookup shape as encryption.
    SV_INV_ROUND4(SV_INV, t, s, rk + 4);
    SV_INV_ROUND4(SV_INV, s, t, rk + 8);
    SV_INV_ROUND4(SV_INV, t, s, rk + 12);
    SV_INV_ROUND4(SV_INV, s, t, rk + 16);
    SV_INV_ROUND4(SV_INV, t, s, rk + 20);
    SV_INV_ROUND4(SV_INV, s, t, rk + 24);
    SV_INV_ROUND4(SV_INV, t, s, rk + 28);
    SV_INV_ROUND4(SV_INV, s, t, rk + 32);
    SV_INV_ROUND4(SV_INV, t, s, rk + 36);
    if (Nr > 10) {
        SV_INV_ROUND4(SV_INV, s, t, rk + 40);
        SV_INV_ROUND4(SV_INV, t, s, rk + 44);
        if (Nr > 12) {
            SV_INV_ROUND4(SV_INV, s, t, rk + 48);
            SV_INV_ROUND4(SV_INV, t, s, rk + 52);
        }
    }
    // Lands on the first encryption key, which makeDecryptKey left unmixed.
    rk += 4 * Nr;
    SV_INV_ROUND4(SV_INV_LAST, s, t, rk);
    store32(out, s0);
    store32(out + 4, s1);
    store32(out + 8, s2);
    store32(out + 12, s3);
}

void Rijndael::encryptBlock6(const char *in, char *out) const
{
    const uint32_t *rk = roundKeys;
    // Six columns always give 12 or 14 rounds, so eleven inner rounds run unconditionally.
    uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1], s2 = load32(in + 8) ^ rk[2],
             s3 = load32(in + 12) ^ rk[3], s4 = load32(in + 16) ^ rk[4],
             s5 = load32(in + 20) ^ rk[5];
    uint32_t t0, t1, t2, t3, t4, t5;
    SV_ROUND6(SV_FWD, t, s, rk + 6);
    SV_ROUND6(SV_FWD, s, t, rk + 12);
    SV_ROUND6(SV_FWD, t, s, rk + 18);
    SV_ROUND6(SV_FWD, s, t, rk + 24);
    SV_ROUND6(SV_FWD, t, s, rk + 30);
    SV_ROUND6(SV_FWD, s, t, rk + 36);
    SV_ROUND6(SV_FWD, t, s, rk + 42);
    SV_ROUND6(SV_FWD, s, t, rk + 48);
    SV_ROUND6(SV_FWD, t, s, rk + 54);
    SV_ROUND6(SV_FWD, s, t, rk + 60);
    SV_ROUND6(SV_FWD, t, s, rk + 66);
    // Two more for 14 rounds, as with a 256-bit key.
    if (Nr > 12) {
        SV_ROUND6(SV_FWD, s, t, rk + 72);
        SV_ROUND6(SV_FWD, t, s, rk + 78);
    }
    // rk + 72 for 12 rounds, rk + 84 for 14.
    rk += 6 * Nr;
    SV_ROUND6(SV_FWD_LAST, s, t, rk);
    store32(out, s0);
    store32(out + 4, s1);
    store32(out + 8, s2);
    store32(out + 12, s3);
    store32(out + 16, s4);
    store32(out + 20, s5);
}

void Rijndael::decryptBlock6(const char *in, char *out) const
{
    const uint32_t *rk = roundKeys;
    // Mirrors encryptBlock6 over the reversed and mixed key schedule.
    uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1], s2 = load32(in + 8) ^ rk[2],
             s3 = load32(in + 12) ^ rk[3], s4 = load32(in + 16) ^ rk[4],
             s5 = load32(in + 20) ^ rk[5];
    uint32_t t0, t1, t2, t3, t4, t5;
    SV_INV_ROUND6(SV_INV, t, s, rk + 6);
    SV_INV_ROUND6(SV_INV, s, t, rk + 12);
    SV_INV_ROUND6(SV_INV, t, s, rk + 18);
    SV_INV_ROUND6(SV_INV, s, t, rk + 24);
    SV_INV_ROUND6(SV_INV, t, s, rk + 30);
    SV_INV_ROUND6(SV_INV, s, t, rk + 36);
    SV_INV_ROUND6(SV_INV, t, s, rk + 42);
    SV_INV_ROUND6(SV_INV, s, t, rk + 48);
    SV_INV_ROUND6(SV_INV, t, s, rk + 54);
    SV_INV_ROUND6(SV_INV, s, t, rk + 60);
    SV_INV_ROUND6(SV_INV, t, s, rk + 66);
    if (Nr > 12) {
        SV_INV_ROUND6(SV_INV, s, t, rk + 72);
        SV_INV_ROUND6(SV_INV, t, s, rk + 78);
    }
    rk += 6 * Nr;
    SV_INV_ROUND6(SV_INV_LAST, s, t, rk);
    store32(out, s0);
    store32(out + 4, s1);
    store32(out + 8, s2);
    store32(out + 12, s3);
    store32(out + 16, s4);
    store32(out + 20, s5);
}

// With 8 columns every key size gives 14 rounds.
void Rijndael::encryptBlock8(const char *in, char *out) const
{
    // Thirteen inner rounds, then the last round at rk + 112, which is 8 * 14.
    const uint32_t *rk = roundKeys;
    uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1], s2 = load32(in + 8) ^ rk[2],
             s3 = load32(in + 12) ^ rk[3], s4 = load32(in + 16) ^ rk[4],
             s5 = load32(in + 20) ^ rk[5], s6 = load32(in + 24) ^ rk[6],
             s7 = load32(in + 28) ^ rk[7];
    uint32_t t0, t1, t2, t3, t4, t5, t6, t7;
    SV_ROUND8(SV_FWD, t, s, rk + 8);
    SV_ROUND8(SV_FWD, s, t, rk + 16);
    SV_ROUND8(SV_FWD, t, s, rk + 24);
    SV_ROUND8(SV_FWD, s, t, rk + 32);
    SV_ROUND8(SV_FWD, t, s, rk + 40);
    SV_ROUND8(SV_FWD, s, t, rk + 48);
    SV_ROUND8(SV_FWD, t, s, rk + 56);
    SV_ROUND8(SV_FWD, s, t, rk + 64);
    SV_ROUND8(SV_FWD, t, s, rk + 72);
    SV_ROUND8(SV_FWD, s, t, rk + 80);
    SV_ROUND8(SV_FWD, t, s, rk + 88);
    SV_ROUND8(SV_FWD, s, t, rk + 96);
    SV_ROUND8(SV_FWD, t, s, rk + 104);
    SV_ROUND8(SV_FWD_LAST, s, t, rk + 112);
    store32(out, s0);
    store32(out + 4, s1);
    store32(out + 8, s2);
    store32(out + 12, s3);
    store32(out + 16, s4);
    store32(out + 20, s5);
    store32(out + 24, s6);
    store32(out + 28, s7);
}

void Rijndael::decryptBlock8(const char *in, char *out) const
{
    // The same fixed 14 rounds in the inverse direction.
    const uint32_t *rk = roundKeys;
    uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1], s2 = load32(in + 8) ^ rk[2],
             s3 = load32(in + 12) ^ rk[3], s4 = load32(in + 16) ^ rk[4],
             s5 = load32(in + 20) ^ rk[5], s6 = load32(in + 24) ^ rk[6],
             s7 = load32(in + 28) ^ rk[7];
    uint32_t t0, t1, t2, t3, t4, t5, t6, t7;
    SV_INV_ROUND8(SV_INV, t, s, rk + 8);
    SV_INV_ROUND8(SV_INV, s, t, rk + 16);
    SV_INV_ROUND8(SV_INV, t, s, rk + 24);
    SV_INV_ROUND8(SV_INV, s, t, rk + 32);
    SV_INV_ROUND8(SV_INV, t, s, rk + 40);
    SV_INV_ROUND8(SV_INV, s, t, rk + 48);
    SV_INV_ROUND8(SV_INV, t, s, rk + 56);
    SV_INV_ROUND8(SV_INV, s, t, rk + 64);
    SV_INV_ROUND8(SV_INV, t, s, rk + 72);
    SV_INV_ROUND8(SV_INV, s, t, rk + 80);
    SV_INV_ROUND8(SV_INV, t, s, rk + 88);
    SV_INV_ROUND8(SV_INV, s, t, rk + 96);
    SV_INV_ROUND8(SV_INV, t, s, rk + 104);
    SV_INV_ROUND8(SV_INV_LAST, s, t, rk + 112);
    store32(out, s0);
    store32(out + 4, s1);
    store32(out + 8, s2);
    store32(out + 12, s3);
    store32(out + 16, s4);
    store32(out + 20, s5);
    store32(out + 24, s6);
    store32(out + 28, s7);
}

void Rijndael::encrypt(const char *in, char *out, int nBlocks, int mode)
{
    // Nothing is written when the sizes were rejected or there are no blocks.
    if (Nr == 0 || nBlocks <= 0)
        return;
    // 16, 24 or 32 bytes, which fits the 32-byte chain; in and out must each span nBlocks of them.
    const int blockBytes = 4 * Nb;
    // Each block is enciphered on its own, so equal plaintext blocks give equal ciphertext. A mode
    // other than ECB or CBC writes nothing.
    if (mode == ECB) {
        for (int b = 0; b < nBlocks; ++b)
            encryptBlock(in + b * blockBytes, out + b * blockBytes);
    } else if (mode == CBC) {
        char chain[32] = {}; // the zero initialisation vector, fresh in every call
        for (int b = 0; b < nBlocks; ++b) {
            const char *src = in + b * blockBytes;
            char *dst = out + b * blockBytes;
            // chain holds the previous ciphertext block, or zeros for the first. src is fully read
            // before dst is written, so in and out may be the same buffer.
            for (int i = 0; i < blockBytes; ++i)
                chain[i] ^= src[i];
            encryptBlock(chain, dst);
            // The ciphertext becomes the chain for the next block.
            std::memcpy(chain, dst, blockBytes);
        }
    }
}

void Rijndael::decrypt(const char *in, char *out, int nBlocks, int mode)
{
    if (Nr == 0 || nBlocks <= 0)
        return;
    const int blockBytes = 4 * Nb;
    if (mode == ECB) {
        for (int b = 0; b < nBlocks; ++b)
            decryptBlock(in + b * blockBytes, out + b * blockBytes);
    } else if (mode == CBC) {
        decryptBlock(in, out); // XOR with the zero vector changes nothing
        for (int b = 1; b < nBlocks; ++b) {
            const char *src = in + b * blockBytes;
            char *dst = out + b * blockBytes;
            // Each later block is decrypted and then XORed with the previous ciphertext block read
            // from in. That read follows the writes to out, so out must not overlap in.
            decryptBlock(src, dst);
            for (int i = 0; i < blockBytes; ++i)
                dst[i] ^= src[i - blockBytes];
        }
    }
}
