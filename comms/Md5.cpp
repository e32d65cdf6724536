/*
 * Computes MD5 digests either step by step, through md5Init, any number of md5Update calls and
 * md5Final on one Md5Context, or in a single md5Digest call, and writes a digest out as hex text.
 * md5Update gathers input in the context's buffer and hands runs of whole 64-byte blocks to
 * md5Transform, which mixes them into the four state words A to D and adds their byte count to the
 * running total. md5Final pads the buffered tail, appends the message length in bits, runs the
 * last one or two blocks and stores the state words as the 16-byte digest. The context must be
 * started with md5Init again before it hashes another message.
 */
#include "comms/Md5.h"

#include <cstring>

namespace {

// The shift count must be 1 to 31, because a count of 0 would shift by 32, which is undefined for
// a 32-bit value; every step below uses counts from 4 to 23.
inline uint32_t rotl(uint32_t x, int n)
{
    return x << n | x >> (32 - n);
}

// Reads four bytes as a little-endian word on any host, so the digest does not depend on the
// machine's byte order.
inline uint32_t load32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void store32(unsigned char *p, uint32_t w)
{
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
    p[2] = uint8_t(w >> 16);
    p[3] = uint8_t(w >> 24);
}

// The byte count is kept as two 32-bit halves, low half in total[0], and wraps modulo 2^64; for
// example, adding 64 to a low half of 0xFFFFFFC0 leaves 0 and carries 1 into total[1].
void addToTotal(Md5Context &ctx, uint64_t bytes)
{
    const uint64_t total = (uint64_t(ctx.total[1]) << 32 | ctx.total[0]) + bytes;
    ctx.total[0] = uint32_t(total);
    ctx.total[1] = uint32_t(total >> 32);
}

} // namespace

// The four auxiliary functions of RFC 1321, F and G in forms with fewer operations.
#define SV_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define SV_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define SV_H(x, y, z) ((x) ^ (y) ^ (z))
#define SV_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Each step rewrites one of the four words in place; the calls below pass the words in rotated
// order, so every word is rewritten once in each group of four steps.
#define SV_STEP(f, a, b, c, d, x, s, t) (a) = (b) + rotl((a) + f((b), (c), (d)) + (x) + (t), (s))

void md5Init(Md5Context &ctx)
{
    ctx.A = 0x67452301;
    ctx.B = 0xefcdab89;
    ctx.C = 0x98badcfe;
    ctx.D = 0x10325476;
    ctx.total[0] = ctx.total[1] = 0;
    ctx.buffered = 0;
}

// Hashes only the whole 64-byte blocks of length and ignores any tail; length 130 runs two blocks
// and adds 128 to the total, leaving the last 2 bytes for the caller to keep.
void md5Transform(Md5Context &ctx, const unsigned char *data, size_t length)
{
    uint32_t a = ctx.A, b = ctx.B, c = ctx.C, d = ctx.D;
    for (size_t done = 0; done + 64 <= length; done += 64) {
        const unsigned char *p = data + done;
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = load32(p + 4 * i);
        // The state from before the block is added back after the 64 steps.
        const uint32_t aa = a, bb = b, cc = c, dd = d;

        SV_STEP(SV_F, a, b, c, d, x[0], 7, 0xd76aa478);
        SV_STEP(SV_F, d, a, b, c, x[1], 12, 0xe8c7b756);
        SV_STEP(SV_F, c, d, a, b, x[2], 17, 0x242070db);
        SV_STEP(SV_F, b, c, d, a, x[3], 22, 0xc1bdceee);
        SV_STEP(SV_F, a, b, c, d, x[4], 7, 0xf57c0faf);
        SV_STEP(SV_F, d, a, b, c, x[5], 12, 0x4787c62a);
        SV_STEP(SV_F, c, d, a, b, x[6], 17, 0xa8304613);
        SV_STEP(SV_F, b, c, d, a, x[7], 22, 0xfd469501);
        SV_STEP(SV_F, a, b, c, d, x[8], 7, 0x698098d8);
        SV_STEP(SV_F, d, a, b, c, x[9], 12, 0x8b44f7af);
        SV_STEP(SV_F, c, d, a, b, x[10], 17, 0xffff5bb1);
        SV_STEP(SV_F, b, c, d, a, x[11], 22, 0x895cd7be);
        SV_STEP(SV_F, a, b, c, d, x[12], 7, 0x6b901122);
        SV_STEP(SV_F, d, a, b, c, x[13], 12, 0xfd987193);
        SV_STEP(SV_F, c, d, a, b, x[14], 17, 0xa679438e);
        SV_STEP(SV_F, b, c, d, a, x[15], 22, 0x49b40821);

        SV_STEP(SV_G, a, b, c, d, x[1], 5, 0xf61e2562);
        SV_STEP(SV_G, d, a, b, c, x[6], 9, 0xc040b340);
        SV_STEP(SV_G, c, d, a, b, x[11], 14, 0x265e5a51);
        SV_STEP(SV_G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
        SV_STEP(SV_G, a, b, c, d, x[5], 5, 0xd62f105d);
        SV_STEP(SV_G, d, a, b, c, x[10], 9, 0x02441453);
        SV_STEP(SV_G, c, d, a, b, x[15], 14, 0xd8a1e681);
        SV_STEP(SV_G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
        SV_STEP(SV_G, a, b, c, d, x[9], 5, 0x21e1cde6);
        SV_STEP(SV_G, d, a, b, c, x[14], 9, 0xc33707d6);
        SV_STEP(SV_G, c, d, a, b, x[3], 14, 0xf4d50d87);
        SV_STEP(SV_G, b, c, d, a, x[8], 20, 0x455a14ed);
        SV_STEP(SV_G, a, b, c, d, x[13], 5, 0xa9e3e905);
        SV_STEP(SV_G, d, a, b, c, x[2], 9, 0xfcefa3f8);
        SV_STEP(SV_G, c, d, a, b, x[7], 14, 0x676f02d9);
        SV_STEP(SV_G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

        SV_STEP(SV_H, a, b, c, d, x[5], 4, 0xfffa3942);
        SV_STEP(SV_H, d, a, b, c, x[8], 11, 0x8771f681);
        SV_STEP(SV_H, c, d, a, b, x[11], 16, 0x6d9d6122);
        SV_STEP(SV_H, b, c, d, a, x[14], 23, 0xfde5380c);
        SV_STEP(SV_H, a, b, c, d, x[1], 4, 0xa4beea44);
        SV_STEP(SV_H, d, a, b, c, x[4], 11, 0x4bdecfa9);
        SV_STEP(SV_H, c, d, a, b, x[7], 16, 0xf6bb4b60);
        SV_STEP(SV_H, b, c, d, a, x[10], 23, 0xbebfbc70);
        SV_STEP(SV_H, a, b, c, d, x[13], 4, 0x289b7ec6);
        SV_STEP(SV_H, d, a, b, c, x[0], 11, 0xeaa127fa);
        SV_STEP(SV_H, c, d, a, b, x[3], 16, 0xd4ef3085);
        SV_STEP(SV_H, b, c, d, a, x[6], 23, 0x04881d05);
        SV_STEP(SV_H, a, b, c, d, x[9], 4, 0xd9d4d039);
        SV_STEP(SV_H, d, a, b, c, x[12], 11, 0xe6db99e5);
        SV_STEP(SV_H, c, d, a, b, x[15], 16, 0x1fa27cf8);
        SV_STEP(SV_H, b, c, d, a, x[2], 23, 0xc4ac5665);

        SV_STEP(SV_I, a, b, c, d, x[0], 6, 0xf4292244);
        SV_STEP(SV_I, d, a, b, c, x[7], 10, 0x432aff97);
        SV_STEP(SV_I, c, d, a, b, x[14], 15, 0xab9423a7);
        SV_STEP(SV_I, b, c, d, a, x[5], 21, 0xfc93a039);
        SV_STEP(SV_I, a, b, c, d, x[12], 6, 0x655b59c3);
        SV_STEP(SV_I, d, a, b, c, x[3], 10, 0x8f0ccc92);
        SV_STEP(SV_I, c, d, a, b, x[10], 15, 0xffeff47d);
        SV_STEP(SV_I, b, c, d, a, x[1], 21, 0x85845dd1);
        SV_STEP(SV_I, a, b, c, d, x[8], 6, 0x6fa87e4f);
        SV_STEP(SV_I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
        SV_STEP(SV_I, c, d, a, b, x[6], 15, 0xa3014314);
        SV_STEP(SV_I, b, c, d, a, x[13], 21, 0x4e0811a1);
        SV_STEP(SV_I, a, b, c, d, x[4], 6, 0xf7537e82);
        SV_STEP(SV_I, d, a, b, c, x[11], 10, 0xbd3af235);
        SV_STEP(SV_I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
        SV_STEP(SV_I, b, c, d, a, x[9], 21, 0xeb86d391);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    ctx.A = a;
    ctx.B = b;
    ctx.C = c;
    ctx.D = d;
    addToTotal(ctx, length - length % 64);
}

void md5Update(Md5Context &ctx, const void *data, size_t length)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    if (length == 0)
        return;
    // Bytes left by an earlier call are topped up first, so the stream is hashed in the order it
    // arrived.
    if (ctx.buffered > 0) {
        const size_t room = sizeof ctx.buffer - ctx.buffered;
        const size_t take = length < room ? length : room;
        std::memcpy(ctx.buffer + ctx.buffered, p, take);
        ctx.buffered += uint32_t(take);
        p += take;
        length -= take;
        if (ctx.buffered > 64) {
            const size_t whole = ctx.buffered - ctx.buffered % 64;
            md5Transform(ctx, ctx.buffer, whole);
            ctx.buffered -= uint32_t(whole);
            std::memmove(ctx.buffer, ctx.buffer + whole, ctx.buffered);
        }
        if (length == 0)
            return;
    }
    // The last 1 to 64 bytes wait in the buffer, so a whole final block may wait there too.
    if (length > 64) {
        // One byte less than length is rounded down, so a multiple of 64 keeps its last block
        // back: 128 bytes hash 64 and buffer 64, while 129 bytes hash 128 and buffer 1.
        const size_t whole = (length - 1) / 64 * 64;
        md5Transform(ctx, p, whole);
        p += whole;
        length -= whole;
    }
    std::memcpy(ctx.buffer, p, length);
    ctx.buffered = uint32_t(length);
}

void md5Final(Md5Context &ctx, unsigned char digest[16])
{
    const uint32_t n = ctx.buffered;
    addToTotal(ctx, n);
    // The bit count is taken before the padding runs through md5Transform, which adds the padding
    // bytes to the total as well; the padding therefore never counts toward the length.
    const uint64_t bits = (uint64_t(ctx.total[1]) << 32 | ctx.total[0]) << 3;

    // The length goes at byte 56 of the last block, so a tail of up to 55 bytes pads within one
    // block and a longer one takes two: 10 bytes get 0x80 at 10, zeros up to 55 and 64 bytes
    // hashed, while 60 or 64 bytes pad to 120 and 128 bytes are hashed.
    const uint32_t padded = n < 56 ? 56 : 120;
    ctx.buffer[n] = 0x80;
    std::memset(ctx.buffer + n + 1, 0, padded - n - 1);
    store32(ctx.buffer + padded, uint32_t(bits));
    store32(ctx.buffer + padded + 4, uint32_t(bits >> 32));
    md5Transform(ctx, ctx.buffer, padded + 8);
    ctx.buffered = 0;

    store32(digest, ctx.A);
    store32(digest + 4, ctx.B);
    store32(digest + 8, ctx.C);
    store32(digest + 12, ctx.D);
}

void md5Digest(const void *data, size_t length, unsigned char digest[16])
{
    Md5Context ctx;
    md5Init(ctx);
    md5Update(ctx, data, length);
    md5Final(ctx, digest);
}

void digestToHex(const unsigned char digest[16], char *buffer, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    size_t pos = 0;
    // Two lowercase digits per byte are written while at least two places remain, and the
    // terminator only if a place is left: size 33 gives all 32 digits and a terminator, size 32
    // gives 32 digits with none, size 5 gives 4 digits and a terminator, size 0 writes nothing.
    for (int i = 0; i < 16 && size - pos >= 2; ++i) {
        buffer[pos++] = digits[digest[i] >> 4];
        buffer[pos++] = digits[digest[i] & 0x0f];
    }
    if (pos < size)
        buffer[pos] = '\0';
}
