// The portable SHA-256: the compression function of FIPS 180-4 over 64-byte
// blocks, written so the compiler keeps the working variables in registers.
// On x86 processors with the SHA extensions the same function runs on them
// instead (chosen once, at run time): the portable code reaches only about
// sha256sum's speed, the extensions several times that.
#include <cstdlib>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#include <immintrin.h>
#define QUILLON_SHA256_X86 1
#endif

#include "utils/sha256.h"

namespace Utils {

namespace {

// The 64 round constants, indexed by round number in both compression functions; the SHA-extension
// code reads them four at a time.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Called only with n from 2 to 25, so neither shift reaches 32.
inline uint32_t Rotr(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

inline uint32_t LoadBigEndian(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Advances state by count consecutive 64-byte blocks; a count of zero leaves it untouched. Each
// block's sixteen words seed a ring that the rounds extend in place.
void Compress(uint32_t state[8], const uint8_t* blocks, size_t count)
{
    for (; count > 0; --count, blocks += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) {
            w[i] = LoadBigEndian(blocks + 4 * i);
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        // One round; the caller rotates the roles of the eight variables, so
        // nothing is moved between rounds.
        const auto round = [&w](uint32_t a, uint32_t b, uint32_t c, uint32_t& d, uint32_t e, uint32_t f, uint32_t g,
                                uint32_t& h, int i) {
            // From round 16 on, w[i & 15] still holds the word from 16 rounds back, so adding s0,
            // s1 and the word from 7 rounds back turns it into this round's word.
            if (i >= 16) {
                const uint32_t w15 = w[(i - 15) & 15];
                const uint32_t w2 = w[(i - 2) & 15];
                const uint32_t s0 = Rotr(w15, 7) ^ Rotr(w15, 18) ^ (w15 >> 3);
                const uint32_t s1 = Rotr(w2, 17) ^ Rotr(w2, 19) ^ (w2 >> 10);
                w[i & 15] += s0 + w[(i - 7) & 15] + s1;
            }
            // The choice and majority terms use shorter forms that give the same bits as the usual
            // ones.
            const uint32_t t1 =
                h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + (g ^ (e & (f ^ g))) + kRound[i] + w[i & 15];
            const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) | (c & (a | b)));
            // Only d and h change: d gains t1, and h becomes the new value that the next call,
            // with the names shifted one place, treats as a.
            d += t1;
            h = t1 + t2;
        };
        // After eight rounds every name is back in its starting role, so the loop steps by eight
        // and runs eight times.
        for (int i = 0; i < 64; i += 8) {
            round(a, b, c, d, e, f, g, h, i);
            round(h, a, b, c, d, e, f, g, i + 1);
            round(g, h, a, b, c, d, e, f, i + 2);
            round(f, g, h, a, b, c, d, e, i + 3);
            round(e, f, g, h, a, b, c, d, i + 4);
            round(d, e, f, g, h, a, b, c, i + 5);
            round(c, d, e, f, g, h, a, b, i + 6);
            round(b, c, d, e, f, g, h, a, i + 7);
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#ifdef QUILLON_SHA256_X86
// SSSE3 and SSE4.1 are required too because the extension path also uses byte shuffles and blends;
// a failed CPUID query gives false.
bool HasShaExtensions()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) {
        return false;
    }
    const bool ssse3 = (c & bit_SSSE3) != 0;
    const bool sse41 = (c & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        return false;
    }
    return ssse3 && sse41 && (b & (1u << 29)) != 0;  // CPUID.7.0:EBX.SHA
}

// Four rounds per step; the message schedule is kept as the last four groups
// of four words.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressWithShaExtensions(uint32_t state[8], const uint8_t* blocks,
                                                                           size_t count)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The state as the instructions want it: (A, B, E, F) and (C, D, G, H).
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    // The alignr and blend take one half from each shuffled register to form the two pairs named
    // above.
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i savedAbef = state0;
        const __m128i savedCdgh = state1;
        __m128i groups[4];
        for (int i = 0; i < 16; ++i) {
            __m128i words;
            if (i < 4) {
                // The first four steps take the block's own words, byte-swapped to match what
                // LoadBigEndian gives in the portable code.
                words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byteSwap);
            } else {
                // groups[i & 3] still holds the group from four steps back; the message
                // instructions combine it with the groups one, two and three steps back before it
                // is overwritten.
                words = _mm_sha256msg1_epu32(groups[i & 3], groups[(i - 3) & 3]);
                words = _mm_add_epi32(words, _mm_alignr_epi8(groups[(i - 1) & 3], groups[(i - 2) & 3], 4));
                words = _mm_sha256msg2_epu32(words, groups[(i - 1) & 3]);
            }
            groups[i & 3] = words;
            __m128i sum = _mm_add_epi32(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * i)));
            // Each rnds2 call does two rounds with the two lowest words of sum, so the second call
            // takes the group's other two words.
            state1 = _mm_sha256rnds2_epu32(state1, state0, sum);
            sum = _mm_shuffle_epi32(sum, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, sum);
        }
        state0 = _mm_add_epi32(state0, savedAbef);
        state1 = _mm_add_epi32(state1, savedCdgh);
    }
    // Undoes the set-up shuffles so the state is stored in state[0..7] order, which Finish and
    // later Updates expect.
    tmp = _mm_shuffle_epi32(state0, 0x1B);
    state1 = _mm_shuffle_epi32(state1, 0xB1);
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);
    state1 = _mm_alignr_epi8(state1, tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), state1);
}
#endif

using CompressFunction = void (*)(uint32_t state[8], const uint8_t* blocks, size_t count);

CompressFunction ChooseCompress()
{
#ifdef QUILLON_SHA256_X86
    if (HasShaExtensions()) {
        return CompressWithShaExtensions;
    }
#endif
    return Compress;
}

// Chosen once; QUILLON_SHA256_PORTABLE=1 in the environment keeps the
// portable code (the benchmark and the tests compare both).
CompressFunction Compressor()
{
    // A function-local static is initialised once, even with threads, so CPUID and the environment
    // are queried only on the first call. Only the first character is checked: any value starting
    // with 1 selects the portable code.
    static const CompressFunction chosen = [] {
        const char* portable = std::getenv("QUILLON_SHA256_PORTABLE");
        return portable != nullptr && portable[0] == '1' ? Compress : ChooseCompress();
    }();
    return chosen;
}

}  // namespace

// hash holds the eight words being advanced; buffer holds the last length % 64 bytes, which do not
// yet fill a block.
struct Sha256::State {
    uint32_t hash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint64_t length = 0;  // bytes fed so far
    uint8_t buffer[64];
};

Sha256::Sha256() : m_State(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

bool Sha256::Ready() const
{
    return true;
}

void Sha256::Update(const void* data, size_t size)
{
    State& s = *m_State;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    // Taken before length grows. With 60 bytes buffered and 10 fed, 4 complete the buffered block,
    // which is compressed, and the remaining 6 start a new buffer, matching 70 % 64.
    const size_t used = static_cast<size_t>(s.length % 64);
    s.length += size;
    if (used > 0) {
        const size_t take = size < 64 - used ? size : 64 - used;
        std::memcpy(s.buffer + used, in, take);
        in += take;
        size -= take;
        if (used + take < 64) {
            return;
        }
        Compressor()(s.hash, s.buffer, 1);
    }
    if (size >= 64) {
        Compressor()(s.hash, in, size / 64);
        in += size / 64 * 64;
        size %= 64;
    }
    if (size > 0) {
        std::memcpy(s.buffer, in, size);
    }
}

Sha256::Digest Sha256::Finish()
{
    State& s = *m_State;
    const uint64_t bits = s.length * 8;
    static const uint8_t kPadding[64] = {0x80};
    const size_t used = static_cast<size_t>(s.length % 64);
    // One 0x80 byte and zeros bring the total, with the 8 length bytes, to whole blocks. With 0
    // bytes buffered this gives 56 padding bytes and one block; with 60 buffered, 60 bytes and two
    // blocks. The count is 1 to 64, within kPadding.
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) {
        length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    }
    Update(length, 8);
    Digest digest;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<uint8_t>(s.hash[i] >> (24 - 8 * j));
        }
    }
    return digest;
}

}  // namespace Utils
