// AES-192-CBC over 16 KiB and MD5 over 64 B, 1 KiB and 1 MiB, ours next to OpenSSL's EVP.
// Run through run-crypto.sh, which also starts a run with OpenSSL's AES-NI and SSSE3 code off.
#include "comms/Md5.h"
#include "engine/Rijndael.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <vector>

namespace {

// 1024 blocks of 16 bytes; a whole number of blocks is needed, since ours takes a block count and
// OpenSSL's padding is off.
const int cbcBytes = 16 * 1024;

// A fixed-seed xorshift, so every run and both implementations work on the same bytes; each byte
// is the low 8 bits of the state.
std::vector<unsigned char> testBytes(size_t n)
{
    std::vector<unsigned char> bytes(n);
    uint32_t x = 2463534242u;
    for (unsigned char &b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return bytes;
}

// 24 bytes, made once and shared by our cipher and OpenSSL's.
const std::vector<unsigned char> &aesKey()
{
    static const std::vector<unsigned char> key = testBytes(24);
    return key;
}

void ourCbc(benchmark::State &state, bool encrypt)
{
    const std::vector<unsigned char> in = testBytes(cbcBytes);
    std::vector<unsigned char> out(cbcBytes);
    const char *key = reinterpret_cast<const char *>(aesKey().data());
    Rijndael cipher;
    cipher.setSizes(192, 128);
    // The key schedule is built before the timed loop, so only the block work is measured.
    if (encrypt)
        cipher.makeEncryptKey(key);
    else
        cipher.makeDecryptKey(key);
    const char *src = reinterpret_cast<const char *>(in.data());
    char *dst = reinterpret_cast<char *>(out.data());
    for (auto _ : state) {
        if (encrypt)
            cipher.encrypt(src, dst, cbcBytes / 16, Rijndael::CBC);
        else
            cipher.decrypt(src, dst, cbcBytes / 16, Rijndael::CBC);
        // The output is never read, so these keep the compiler from dropping the work that writes
        // it.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Reports throughput, so our rows and OpenSSL's read in bytes per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * cbcBytes);
}

void openSslCbc(benchmark::State &state, bool encrypt)
{
    const std::vector<unsigned char> in = testBytes(cbcBytes);
    std::vector<unsigned char> out(cbcBytes);
    const unsigned char iv[16] = {};
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // The bool becomes OpenSSL's direction flag: 1 encrypts, 0 decrypts.
    if (!EVP_CipherInit_ex(ctx, EVP_aes_192_cbc(), nullptr, aesKey().data(), iv, encrypt)) {
        state.SkipWithError("EVP_CipherInit_ex failed");
        EVP_CIPHER_CTX_free(ctx);
        return;
    }
    // With padding off, EVP_CipherUpdate gives out every whole block; with it on, decryption would
    // hold the last block back for EVP_CipherFinal_ex, which the loop never calls.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (auto _ : state) {
        int written = 0;
        // Back to the zero vector each time, as our CBC starts every call.
        EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, -1);
        EVP_CipherUpdate(ctx, out.data(), &written, in.data(), cbcBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * cbcBytes);
    EVP_CIPHER_CTX_free(ctx);
}

void BM_Rijndael_AES192_CBC_Encrypt_16KiB(benchmark::State &state)
{
    ourCbc(state, true);
}
void BM_OpenSSL_AES192_CBC_Encrypt_16KiB(benchmark::State &state)
{
    openSslCbc(state, true);
}
void BM_Rijndael_AES192_CBC_Decrypt_16KiB(benchmark::State &state)
{
    ourCbc(state, false);
}
void BM_OpenSSL_AES192_CBC_Decrypt_16KiB(benchmark::State &state)
{
    openSslCbc(state, false);
}

void BM_Md5(benchmark::State &state)
{
    // The size comes from the argument: 64, 1024 or 1 MiB.
    const std::vector<unsigned char> data = testBytes(size_t(state.range(0)));
    unsigned char digest[16];
    for (auto _ : state) {
        // Start and finish are timed too: a 64-byte message waits whole in the buffer and
        // finishing hashes two blocks, 128 bytes for 64 of data.
        md5Digest(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// One context, reused: OpenSSL's cheapest way to hash many short messages.
void BM_OpenSSL_Md5(benchmark::State &state)
{
    const std::vector<unsigned char> data = testBytes(size_t(state.range(0)));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    const EVP_MD *md = EVP_md5();
    for (auto _ : state) {
        // Resets the reused context for each message.
        EVP_DigestInit_ex(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, data.data(), data.size());
        EVP_DigestFinal_ex(ctx, digest, &size);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    EVP_MD_CTX_free(ctx);
}

} // namespace

BENCHMARK(BM_Rijndael_AES192_CBC_Encrypt_16KiB);
BENCHMARK(BM_OpenSSL_AES192_CBC_Encrypt_16KiB);
BENCHMARK(BM_Rijndael_AES192_CBC_Decrypt_16KiB);
BENCHMARK(BM_OpenSSL_AES192_CBC_Decrypt_16KiB);
// The same three sizes in both rows, so each size has a pair to compare.
BENCHMARK(BM_Md5)->Arg(64)->Arg(1024)->Arg(1024 * 1024);
BENCHMARK(BM_OpenSSL_Md5)->Arg(64)->Arg(1024)->Arg(1024 * 1024);

int main(int argc, char **argv)
{
    // Written into the report's context, so a run with OpenSSL's capabilities masked can be told
    // from a normal one; "(unset)" when the variable is absent.
    const char *cap = std::getenv("OPENSSL_ia32cap");
    benchmark::AddCustomContext("OPENSSL_ia32cap", cap ? cap : "(unset)");
    benchmark::Initialize(&argc, argv);
    // An unknown flag stops the program with 1 before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
