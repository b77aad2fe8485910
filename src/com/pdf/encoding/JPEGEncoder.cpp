#include "JPEGEncoder.h"

#include "bitmap/BitmapData.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define JPEG_HAVE_AVX2_KERNEL 1
#endif

namespace {

// clang-format off

// Natural position (8 × row + column) -> place in the zig-zag sequence.
constexpr std::uint8_t ZigZag[64] = {
     0,  1,  5,  6, 14, 15, 27, 28,
     2,  4,  7, 13, 16, 26, 29, 42,
     3,  8, 12, 17, 25, 30, 41, 43,
     9, 11, 18, 24, 31, 40, 44, 53,
    10, 19, 23, 32, 39, 45, 52, 54,
    20, 22, 33, 38, 46, 51, 55, 60,
    21, 34, 37, 47, 50, 56, 59, 61,
    35, 36, 48, 49, 57, 58, 62, 63,
};

// The example quantisation tables of the JPEG standard, natural order.
constexpr int LuminanceQuant[64] = {
    16, 11, 10, 16,  24,  40,  51,  61,
    12, 12, 14, 19,  26,  58,  60,  55,
    14, 13, 16, 24,  40,  57,  69,  56,
    14, 17, 22, 29,  51,  87,  80,  62,
    18, 22, 37, 56,  68, 109, 103,  77,
    24, 35, 55, 64,  81, 104, 113,  92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103,  99,
};

constexpr int ChrominanceQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99,
    18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,
    47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
};

// The standard's Huffman tables: how many codes of each length 1..16, then
// the symbols in code order.
constexpr std::uint8_t DcLuminanceCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t DcLuminanceSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

constexpr std::uint8_t DcChrominanceCounts[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr std::uint8_t DcChrominanceSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

constexpr std::uint8_t AcLuminanceCounts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr std::uint8_t AcLuminanceSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

constexpr std::uint8_t AcChrominanceCounts[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr std::uint8_t AcChrominanceSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

// √2 · cos(kπ/16) for k = 1..7, and 1 for k = 0: the output scale of the AAN
// transform, folded into the divisors.
constexpr double AanScale[8] = {
    1.0, 1.387039845, 1.306562965, 1.175875602, 1.0, 0.785694958, 0.5411961, 0.275899379,
};

// clang-format on

constexpr int CategoryOffset = 32767;
constexpr int CategoryEntries = 65535;

// One MCU writes at most 3 × 64 codes of up to 27 bits, each byte possibly
// stuffed: 1,296 bytes, and the writer's last store reaches 8 bytes on.
// Room for it is made once per MCU, so the bit writer never checks.
constexpr qsizetype McuReserve = 2048;

// Two doubles side by side; the transform works on two rows or two columns
// at a time with the very same operations, so results equal the one-by-one
// arithmetic exactly.
typedef double Pair __attribute__((vector_size(16), may_alias));
typedef long long PairMask __attribute__((vector_size(16)));
typedef int IntPair __attribute__((vector_size(8), may_alias));

// Rounds halves away from zero, two at a time: truncate, then step one away
// from zero where the dropped fraction is at least a half. x minus its
// truncation is exact in double precision, so the comparison is too.
inline IntPair roundHalfAway(Pair x)
{
    const Pair truncated = __builtin_convertvector(__builtin_convertvector(x, IntPair), Pair);
    const Pair fraction = x - truncated;
    const PairMask one = (PairMask)(Pair { 1.0, 1.0 });
    const Pair up = (Pair)((fraction >= 0.5) & one);
    const Pair down = (Pair)((fraction <= -0.5) & one);
    return __builtin_convertvector(truncated + up - down, IntPair);
}

// One eight-point AAN pass: in[k * stride] -> out[k * stride], on doubles or
// on pairs or quads of them. Always inlined, so it takes on the instruction
// set of its caller.
template <typename T> [[gnu::always_inline]] inline void aan8(const T *in, T *out, int stride)
{
    const T tmp0 = in[0 * stride] + in[7 * stride];
    const T tmp7 = in[0 * stride] - in[7 * stride];
    const T tmp1 = in[1 * stride] + in[6 * stride];
    const T tmp6 = in[1 * stride] - in[6 * stride];
    const T tmp2 = in[2 * stride] + in[5 * stride];
    const T tmp5 = in[2 * stride] - in[5 * stride];
    const T tmp3 = in[3 * stride] + in[4 * stride];
    const T tmp4 = in[3 * stride] - in[4 * stride];

    // Even part.
    T tmp10 = tmp0 + tmp3;
    const T tmp13 = tmp0 - tmp3;
    T tmp11 = tmp1 + tmp2;
    T tmp12 = tmp1 - tmp2;

    out[0 * stride] = tmp10 + tmp11;
    out[4 * stride] = tmp10 - tmp11;
    const T z1 = (tmp12 + tmp13) * 0.707106781;
    out[2 * stride] = tmp13 + z1;
    out[6 * stride] = tmp13 - z1;

    // Odd part.
    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;

    const T z5 = (tmp10 - tmp12) * 0.382683433;
    const T z2 = 0.5411961 * tmp10 + z5;
    const T z4 = 1.306562965 * tmp12 + z5;
    const T z3 = tmp11 * 0.707106781;

    const T z11 = tmp7 + z3;
    const T z13 = tmp7 - z3;

    out[5 * stride] = z13 + z2;
    out[3 * stride] = z13 - z2;
    out[1 * stride] = z11 + z4;
    out[7 * stride] = z11 - z4;
}

// Natural position -> the one it takes in the zig-zag sequence, inverted:
// which natural position each zig-zag place reads.
constexpr std::array<std::uint8_t, 64> inverseZigZag()
{
    std::array<std::uint8_t, 64> inverse {};
    for (int k = 0; k < 64; ++k)
        inverse[ZigZag[k]] = std::uint8_t(k);
    return inverse;
}
constexpr std::array<std::uint8_t, 64> ZigZagSource = inverseZigZag();

// A mask of non-zero coefficients in natural order -> the same in zig-zag
// order, one byte of natural positions at a time: 8 look-ups in place of
// moving all 64 coefficients.
using ZigZagMaskTable = std::array<std::array<std::uint64_t, 256>, 8>;
constexpr ZigZagMaskTable zigZagMasks()
{
    ZigZagMaskTable table {};
    for (int byte = 0; byte < 8; ++byte) {
        for (int bits = 0; bits < 256; ++bits) {
            std::uint64_t mask = 0;
            for (int b = 0; b < 8; ++b) {
                if (bits & (1 << b))
                    mask |= std::uint64_t(1) << ZigZag[byte * 8 + b];
            }
            table[byte][bits] = mask;
        }
    }
    return table;
}
constexpr ZigZagMaskTable ZigZagMasks = zigZagMasks();

inline std::uint64_t toZigZagMask(std::uint64_t natural)
{
    // Most blocks of a smooth picture keep only their DC coefficient, which
    // stays in place.
    if (natural <= 1)
        return natural;
    std::uint64_t mask = 0;
    for (int byte = 0; byte < 8; ++byte)
        mask |= ZigZagMasks[byte][(natural >> (8 * byte)) & 0xFF];
    return mask;
}

#ifdef JPEG_HAVE_AVX2_KERNEL

// The AVX2 transform: the same additions and multiplications in the same
// order as the portable one, on four doubles at a time instead of two, and
// no fused multiply-add, so every coefficient comes out identical.
typedef double Quad __attribute__((vector_size(32), may_alias));

// Transposes an 8 × 8 block of 32-bit values held as 8 rows.
__attribute__((target("avx2"))) inline void transpose8x8(__m256i *r)
{
    const __m256i a0 = _mm256_unpacklo_epi32(r[0], r[1]);
    const __m256i a1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i a2 = _mm256_unpacklo_epi32(r[2], r[3]);
    const __m256i a3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i a4 = _mm256_unpacklo_epi32(r[4], r[5]);
    const __m256i a5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i a6 = _mm256_unpacklo_epi32(r[6], r[7]);
    const __m256i a7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i b0 = _mm256_unpacklo_epi64(a0, a2);
    const __m256i b1 = _mm256_unpackhi_epi64(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi64(a1, a3);
    const __m256i b3 = _mm256_unpackhi_epi64(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi64(a4, a6);
    const __m256i b5 = _mm256_unpackhi_epi64(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi64(a5, a7);
    const __m256i b7 = _mm256_unpackhi_epi64(a5, a7);
    r[0] = _mm256_permute2x128_si256(b0, b4, 0x20);
    r[1] = _mm256_permute2x128_si256(b1, b5, 0x20);
    r[2] = _mm256_permute2x128_si256(b2, b6, 0x20);
    r[3] = _mm256_permute2x128_si256(b3, b7, 0x20);
    r[4] = _mm256_permute2x128_si256(b0, b4, 0x31);
    r[5] = _mm256_permute2x128_si256(b1, b5, 0x31);
    r[6] = _mm256_permute2x128_si256(b2, b6, 0x31);
    r[7] = _mm256_permute2x128_si256(b3, b7, 0x31);
}

// The block's pixels, rows in, columns out: c[k] holds rows 0..7 of column k.
__attribute__((target("avx2"))) inline void loadColumns(
    const std::uint32_t *pixels, std::ptrdiff_t stride, __m256i *c)
{
    for (int row = 0; row < 8; ++row)
        c[row] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + row * stride));
    transpose8x8(c);
}

// Forward DCT and quantisation of one block held as s[column * 2 + h] =
// rows 4h..4h+3 of that column; the coefficients go to coef in natural
// order. Gives the natural-order mask of the non-zero ones.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline std::uint64_t dctQuantAvx2(
    const Quad *s, const double *divisors, std::int16_t *coef)
{
    // Row pass, four rows at a time: coefficient k of rows 4h..4h+3 lands
    // at k * 2 + h.
    Quad u[16];
    for (int h = 0; h < 2; ++h)
        aan8(s + h, u + h, 2);
    // Back to natural order, t[row * 2 + c] = columns 4c..4c+3 of the row,
    // one 4 × 4 tile at a time.
    Quad t[16];
    for (int h = 0; h < 2; ++h) {
        for (int c = 0; c < 2; ++c) {
            const __m256d a0 = u[(4 * c + 0) * 2 + h];
            const __m256d a1 = u[(4 * c + 1) * 2 + h];
            const __m256d a2 = u[(4 * c + 2) * 2 + h];
            const __m256d a3 = u[(4 * c + 3) * 2 + h];
            const __m256d l01 = _mm256_unpacklo_pd(a0, a1);
            const __m256d h01 = _mm256_unpackhi_pd(a0, a1);
            const __m256d l23 = _mm256_unpacklo_pd(a2, a3);
            const __m256d h23 = _mm256_unpackhi_pd(a2, a3);
            t[(4 * h + 0) * 2 + c] = _mm256_permute2f128_pd(l01, l23, 0x20);
            t[(4 * h + 1) * 2 + c] = _mm256_permute2f128_pd(h01, h23, 0x20);
            t[(4 * h + 2) * 2 + c] = _mm256_permute2f128_pd(l01, l23, 0x31);
            t[(4 * h + 3) * 2 + c] = _mm256_permute2f128_pd(h01, h23, 0x31);
        }
    }
    // Column pass, four columns at a time, in place.
    for (int c = 0; c < 2; ++c)
        aan8(t + c, t + c, 2);

    // Quantisation, rounding halves away from zero as the portable path does:
    // truncating x + copysign(0.5 - 2^-54, x) gives exactly that for every
    // double (0.5 - 2^-54 in place of 0.5 so that 0.49999999999999994 and
    // its like do not round up in the addition), in four steps instead of
    // nine.
    const Quad *d = reinterpret_cast<const Quad *>(divisors);
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d belowHalf = _mm256_set1_pd(0.49999999999999994);
    // 16 bits hold every coefficient: at most 1,024 × 8 / 8 in magnitude.
    // Narrowed on to bytes with saturation, which keeps every non-zero one
    // non-zero, sixteen of them give their mask in one step.
    std::uint64_t zeros = 0;
    for (int i = 0; i < 16; i += 4) {
        __m128i q[4];
        for (int j = 0; j < 4; ++j) {
            const __m256d x = t[i + j] * d[i + j];
            const __m256d offset = _mm256_or_pd(_mm256_and_pd(x, signBit), belowHalf);
            q[j] = _mm256_cvttpd_epi32(_mm256_add_pd(x, offset));
        }
        const __m128i low = _mm_packs_epi32(q[0], q[1]);
        const __m128i high = _mm_packs_epi32(q[2], q[3]);
        _mm_store_si128(reinterpret_cast<__m128i *>(coef + 4 * i), low);
        _mm_store_si128(reinterpret_cast<__m128i *>(coef + 4 * i + 8), high);
        const __m128i bytes = _mm_packs_epi16(low, high);
        const unsigned zero
            = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        zeros |= std::uint64_t(zero) << (4 * i);
    }
    return ~zeros;
}

// Byte byte and byte + 4 of each 128-bit half of v, as four doubles. A
// byte x below the bits of 2^52 reads as 2^52 + x, from which 2^52 takes x
// back exactly: a conversion that keeps the adders, which the transform
// keeps busiest, half as busy as the integer one does.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline Quad byteAsDouble(__m256i v, int byte)
{
    const char z = char(0x80);
    const char b0 = char(byte);
    const char b1 = char(byte + 4);
    const __m256i select = _mm256_setr_epi8(b0, z, z, z, z, z, z, z, b1, z, z, z, z, z, z, z, b0, z,
        z, z, z, z, z, z, b1, z, z, z, z, z, z, z);
    const __m256i bits
        = _mm256_or_si256(_mm256_shuffle_epi8(v, select), _mm256_set1_epi64x(0x4330000000000000));
    return Quad(_mm256_sub_pd(_mm256_castsi256_pd(bits), _mm256_set1_pd(4503599627370496.0)));
}

// Colour conversion and transform of the three blocks of one MCU.
__attribute__((target("avx2"))) void transformMcuAvx2(const std::uint32_t *pixels,
    std::ptrdiff_t stride, const double *yDivisors, const double *uvDivisors,
    std::array<std::array<std::int16_t, 64>, 3> &coef, std::array<std::uint64_t, 3> &nonZero)
{
    // Rows in the order 0, 1, 4, 5, 2, 3, 6, 7: each 128-bit half of a
    // column then holds two rows of the top four and two of the bottom
    // four, and one byte shuffle per channel and half gives the channel of
    // four rows in 64-bit lanes.
    __m256i c[8];
    constexpr int RowOrder[8] = { 0, 1, 4, 5, 2, 3, 6, 7 };
    for (int k = 0; k < 8; ++k)
        c[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + RowOrder[k] * stride));
    transpose8x8(c);

    Quad y[16];
    Quad cb[16];
    Quad cr[16];
    for (int k = 0; k < 8; ++k) {
        for (int h = 0; h < 2; ++h) {
            // Pixels 0 and 1 of each half are rows 0..3, pixels 2 and 3
            // rows 4..7; ARGB lies in memory as B, G, R, A.
            const Quad r = byteAsDouble(c[k], 8 * h + 2);
            const Quad g = byteAsDouble(c[k], 8 * h + 1);
            const Quad b = byteAsDouble(c[k], 8 * h + 0);
            y[k * 2 + h] = 0.299 * r + 0.587 * g + 0.114 * b - 128.0;
            cb[k * 2 + h] = -0.16874 * r - 0.33126 * g + 0.5 * b;
            cr[k * 2 + h] = 0.5 * r - 0.41869 * g - 0.08131 * b;
        }
    }
    nonZero[0] = dctQuantAvx2(y, yDivisors, coef[0].data());
    nonZero[1] = dctQuantAvx2(cb, uvDivisors, coef[1].data());
    nonZero[2] = dctQuantAvx2(cr, uvDivisors, coef[2].data());
}

// The AVX-512 transform: eight doubles at a time, so a column of samples or
// a row of coefficients is one register; again the portable arithmetic in
// its order, without fused multiply-adds. It also puts the coefficients in
// zig-zag order, which the coder then reads straight.
#ifdef __clang__
#define JPEG_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,bmi,bmi2")))
#else
// Without the preference GCC splits some 512-bit vector operations in two.
#define JPEG_AVX512_TARGET \
    __attribute__((target("avx512f,avx512bw,avx512vl,bmi,bmi2,prefer-vector-width=512")))
#endif
// Vector types in place of most intrinsics: GCC 12's AVX-512 intrinsics
// warn of uninitialised values inside its own headers.
typedef double Octet __attribute__((vector_size(64), may_alias));
typedef long long OctetBits __attribute__((vector_size(64)));
typedef int Int8 __attribute__((vector_size(32)));
typedef int Int16 __attribute__((vector_size(64)));
typedef short Short16 __attribute__((vector_size(32)));
typedef short Short32 __attribute__((vector_size(64)));

// Transposes an 8 × 8 block of doubles held as 8 registers.
JPEG_AVX512_TARGET inline void transpose8x8(Octet *r)
{
    Octet a[8];
    for (int k = 0; k < 8; k += 2) {
        a[k] = __builtin_shufflevector(r[k], r[k + 1], 0, 8, 2, 10, 4, 12, 6, 14);
        a[k + 1] = __builtin_shufflevector(r[k], r[k + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    }
    // b[0] holds elements 0 and 4 of rows 0..3, b[1] 2 and 6, b[2] 1 and 5,
    // b[3] 3 and 7; b[4..7] the same of rows 4..7.
    Octet b[8];
    for (int h = 0; h < 2; ++h) {
        for (int odd = 0; odd < 2; ++odd) {
            const Octet lo = a[4 * h + odd];
            const Octet hi = a[4 * h + 2 + odd];
            b[4 * h + 2 * odd] = __builtin_shufflevector(lo, hi, 0, 1, 4, 5, 8, 9, 12, 13);
            b[4 * h + 2 * odd + 1] = __builtin_shufflevector(lo, hi, 2, 3, 6, 7, 10, 11, 14, 15);
        }
    }
    constexpr int Element[4] = { 0, 2, 1, 3 };
    for (int j = 0; j < 4; ++j) {
        r[Element[j]] = __builtin_shufflevector(b[j], b[j + 4], 0, 1, 4, 5, 8, 9, 12, 13);
        r[Element[j] + 4] = __builtin_shufflevector(b[j], b[j + 4], 2, 3, 6, 7, 10, 11, 14, 15);
    }
}

// Where each zig-zag place reads its coefficient, as 16-bit indices.
constexpr std::array<std::uint16_t, 64> zigZagIndices()
{
    std::array<std::uint16_t, 64> indices {};
    for (int i = 0; i < 64; ++i)
        indices[i] = ZigZagSource[i];
    return indices;
}
alignas(64) constexpr std::array<std::uint16_t, 64> ZigZagIndices = zigZagIndices();

// Forward DCT and quantisation of one block held as s[column] = rows 0..7
// of that column; the coefficients go to coef in zig-zag order. Gives the
// zig-zag mask of the non-zero ones.
JPEG_AVX512_TARGET std::uint64_t dctQuantAvx512(
    const Octet *s, const double *divisors, std::int32_t *coef)
{
    // Row pass: t[k] holds coefficient k of rows 0..7. Transposed, t[row]
    // holds the row's coefficients, and the column pass leaves the natural
    // order, t[row] = positions 8 row .. 8 row + 7.
    Octet t[8];
    aan8(s, t, 1);
    transpose8x8(t);
    aan8(t, t, 1);

    // Quantisation, rounding halves away from zero as the AVX2 path does.
    const OctetBits signBit = OctetBits {} + std::bit_cast<long long>(-0.0);
    const OctetBits belowHalf = OctetBits {} + std::bit_cast<long long>(0.49999999999999994);
    Int8 rows[8];
    for (int row = 0; row < 8; ++row) {
        Octet divisor;
        std::memcpy(&divisor, divisors + 8 * row, sizeof divisor);
        const Octet x = t[row] * divisor;
        const Octet offset = (Octet)(((OctetBits)x & signBit) | belowHalf);
        rows[row] = __builtin_convertvector(x + offset, Int8);
    }
    // 16 bits hold every coefficient: at most 1,024 × 8 / 8 in magnitude.
    Short16 narrow[4];
    for (int j = 0; j < 4; ++j) {
        const Int16 pair = __builtin_shufflevector(
            rows[2 * j], rows[2 * j + 1], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        narrow[j] = __builtin_convertvector(pair, Short16);
    }
    const __m512i natural0 = (__m512i)__builtin_shufflevector(narrow[0], narrow[1], 0, 1, 2, 3, 4,
        5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
        30, 31);
    const __m512i natural1 = (__m512i)__builtin_shufflevector(narrow[2], narrow[3], 0, 1, 2, 3, 4,
        5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
        30, 31);
    const __m512i *indices = reinterpret_cast<const __m512i *>(ZigZagIndices.data());
    const __m512i zig0 = _mm512_permutex2var_epi16(natural0, indices[0], natural1);
    const __m512i zig1 = _mm512_permutex2var_epi16(natural0, indices[1], natural1);
    // Widened back to 32 bits, which the coder indexes its tables with
    // without a sign extension.
    const Short32 halves[2] = { (Short32)zig0, (Short32)zig1 };
    for (int h = 0; h < 2; ++h) {
        const Short16 low = __builtin_shufflevector(
            halves[h], halves[h], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const Short16 high = __builtin_shufflevector(halves[h], halves[h], 16, 17, 18, 19, 20, 21,
            22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        _mm512_storeu_si512(coef + 32 * h, _mm512_maskz_cvtepi16_epi32(0xFFFF, (__m256i)low));
        _mm512_storeu_si512(coef + 32 * h + 16, _mm512_maskz_cvtepi16_epi32(0xFFFF, (__m256i)high));
    }
    return std::uint64_t(_mm512_test_epi16_mask(zig0, zig0))
        | std::uint64_t(_mm512_test_epi16_mask(zig1, zig1)) << 32;
}

// Colour conversion and transform of the three blocks of one MCU.
JPEG_AVX512_TARGET void transformMcuAvx512(const std::uint32_t *pixels, std::ptrdiff_t stride,
    const double *yDivisors, const double *uvDivisors,
    std::array<std::array<std::int32_t, 64>, 3> &coef, std::array<std::uint64_t, 3> &nonZero)
{
    __m256i c[8];
    loadColumns(pixels, stride, c);

    Octet y[8];
    Octet cb[8];
    Octet cr[8];
    for (int k = 0; k < 8; ++k) {
        // The zero-masking form converts in one instruction where GCC 12
        // splits a converted vector in halves.
        const Int8 column = (Int8)c[k];
        const Octet r = _mm512_maskz_cvtepi32_pd(0xFF, (__m256i)((column >> 16) & 0xFF));
        const Octet g = _mm512_maskz_cvtepi32_pd(0xFF, (__m256i)((column >> 8) & 0xFF));
        const Octet b = _mm512_maskz_cvtepi32_pd(0xFF, (__m256i)(column & 0xFF));
        y[k] = 0.299 * r + 0.587 * g + 0.114 * b - 128.0;
        cb[k] = -0.16874 * r - 0.33126 * g + 0.5 * b;
        cr[k] = 0.5 * r - 0.41869 * g - 0.08131 * b;
    }
    nonZero[0] = dctQuantAvx512(y, yDivisors, coef[0].data());
    nonZero[1] = dctQuantAvx512(cb, uvDivisors, coef[1].data());
    nonZero[2] = dctQuantAvx512(cr, uvDivisors, coef[2].data());
}

#endif

// Appends the top count bytes of word, high byte first, each 0xFF byte
// followed by 0x00.
[[gnu::noinline]] char *putStuffedBytes(char *out, std::uint64_t word, int count)
{
    for (int k = 0; k < count; ++k) {
        const char b = char(word >> (56 - 8 * k));
        *out++ = b;
        if (b == char(0xFF))
            *out++ = 0;
    }
    return out;
}

} // namespace

// The bit writer while the blocks of one MCU are coded. Every write leaves
// its whole bytes at once: the pending bits, left-aligned, go out as one
// 8-byte store and the pointer moves on by the bytes completed, so the
// writer takes no branch that depends on how full it is (one that did was
// mispredicted every few codes). The bytes past the completed ones are
// rewritten by the next store. One test per write finds the rare byte that
// needs stuffing. Held in a local, the state stays in registers: stores
// through the output pointer could otherwise alias it.
struct JPEGEncoder::BitSink
{
    // The low count bits are pending (count < 8 between writes); bits above
    // them are left over from earlier codes and shift out unread.
    std::uint64_t buffer;
    int count;
    char *out;

    // A code and its extra bits: the code as the tables hold it, extra
    // with no bits above the code's count of them.
    void put(const BitString &code, std::uint32_t extra)
    {
        writeBits(std::uint32_t(code.value) | extra, code.length);
    }

    // value holds no bits above length; length is 1..56, so that with the
    // pending bits it fits the 64-bit buffer.
    void writeBits(std::uint64_t value, int length)
    {
        buffer = (buffer << length) | value;
        count += length;
        // The pending bits at the top, zeros below: a byte not yet complete
        // has a zero low bit, so only complete bytes can read 0xFF.
        const std::uint64_t word = buffer << (64 - count);
        const int bytes = count >> 3;
        count &= 7;
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        if ((((~word) - ones) & word & (ones << 7)) != 0) [[unlikely]] {
            out = putStuffedBytes(out, word, bytes);
            return;
        }
        const std::uint64_t bigEndian = __builtin_bswap64(word);
        std::memcpy(out, &bigEndian, 8);
        out += bytes;
    }
};

JPEGEncoder::JPEGEncoder(int quality, Kernel kernel)
{
#ifdef JPEG_HAVE_AVX2_KERNEL
    // cpu_init makes the check safe even from a static initialiser.
    __builtin_cpu_init();
    // The coder of both vector kernels takes BMI2 as well.
    const bool bmi2 = __builtin_cpu_supports("bmi2");
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vl") && bmi2;
    const bool avx2 = __builtin_cpu_supports("avx2") && bmi2;
    if ((kernel == Kernel::Auto || kernel == Kernel::Avx512) && avx512)
        m_kernel = Kernel::Avx512;
    else if (kernel != Kernel::Portable && avx2)
        m_kernel = Kernel::Avx2;
#else
    Q_UNUSED(kernel);
#endif
    m_quality = std::clamp(quality, 1, 100);
    m_scaleFactor = m_quality < 50 ? 5000 / m_quality : 200 - 2 * m_quality;
    initHuffmanTbl();
    initBitCodes();
    initQuantTables();
}

void JPEGEncoder::initQuantTables()
{
    auto scale = [this](int t) { return std::clamp((t * m_scaleFactor + 50) / 100, 1, 255); };
    for (int k = 0; k < 64; ++k) {
        const int y = scale(LuminanceQuant[k]);
        const int uv = scale(ChrominanceQuant[k]);
        m_yTable[ZigZag[k]] = std::uint8_t(y);
        m_uvTable[ZigZag[k]] = std::uint8_t(uv);
        const double row = AanScale[k / 8];
        const double column = AanScale[k % 8];
        m_yDivisors[k] = 1.0 / (y * row * column * 8.0);
        m_uvDivisors[k] = 1.0 / (uv * row * column * 8.0);
    }
}

void JPEGEncoder::computeHuffmanTbl(
    const std::uint8_t *counts, const std::uint8_t *symbols, HuffmanTable &table)
{
    int code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < counts[length - 1]; ++i) {
            const int symbol = symbols[k++];
            const int extra = symbol & 0x0F;
            table[symbol] = BitString { length + extra, code++ << extra };
        }
        code <<= 1;
    }
}

void JPEGEncoder::initHuffmanTbl()
{
    computeHuffmanTbl(DcLuminanceCounts, DcLuminanceSymbols, m_yDC);
    computeHuffmanTbl(AcLuminanceCounts, AcLuminanceSymbols, m_yAC);
    computeHuffmanTbl(DcChrominanceCounts, DcChrominanceSymbols, m_uvDC);
    computeHuffmanTbl(AcChrominanceCounts, AcChrominanceSymbols, m_uvAC);
}

void JPEGEncoder::initBitCodes()
{
    struct Table
    {
        std::vector<BitString> bitCode = std::vector<BitString>(CategoryEntries);

        Table()
        {
            int lower = 1;
            int upper = 2;
            for (int c = 1; c <= 15; ++c) {
                for (int v = lower; v < upper; ++v) {
                    bitCode[CategoryOffset + v] = BitString { c, v };
                    bitCode[CategoryOffset - v] = BitString { c, upper - 1 - v };
                }
                lower <<= 1;
                upper <<= 1;
            }
        }
    };
    // Built on first use, safely when encoders start on several threads.
    static const Table table;
    m_bitCode = table.bitCode.data();
}

// The blocks are written column by column (sample (row, col) at col * 8 +
// row): the transform's row pass then works on pairs of rows.
void JPEGEncoder::RGB2YUV(const std::uint32_t *pixels, std::ptrdiff_t stride)
{
    for (int col = 0; col < 8; ++col) {
        for (int row = 0; row < 8; ++row) {
            const std::uint32_t p = pixels[row * stride + col];
            const double r = double((p >> 16) & 0xFF);
            const double g = double((p >> 8) & 0xFF);
            const double b = double(p & 0xFF);
            const int k = col * 8 + row;
            m_yBlock[k] = 0.299 * r + 0.587 * g + 0.114 * b - 128.0;
            m_uBlock[k] = -0.16874 * r - 0.33126 * g + 0.5 * b;
            m_vBlock[k] = 0.5 * r - 0.41869 * g - 0.08131 * b;
        }
    }
}

std::uint64_t JPEGEncoder::fDCTQuant(const double *samples, const double *divisors, int *coef)
{
    const Pair *in = reinterpret_cast<const Pair *>(samples);
    Pair *t = reinterpret_cast<Pair *>(m_dct.data());
    // Row pass, two rows at a time: the samples come column by column, so
    // sample k of rows 2j and 2j+1 is the pair at k * 4 + j. The results
    // land the same way: coefficient k of those rows at k * 4 + j.
    alignas(16) std::array<double, 64> rowPass;
    Pair *u = reinterpret_cast<Pair *>(rowPass.data());
    for (int j = 0; j < 4; ++j)
        aan8(in + j, u + j, 4);
    // Back to natural order (row * 8 + column), one 2 × 2 tile at a time.
    for (int k2 = 0; k2 < 4; ++k2) {
        for (int j = 0; j < 4; ++j) {
            const Pair a = u[(2 * k2) * 4 + j];
            const Pair b = u[(2 * k2 + 1) * 4 + j];
            t[(2 * j) * 4 + k2] = __builtin_shufflevector(a, b, 0, 2);
            t[(2 * j + 1) * 4 + k2] = __builtin_shufflevector(a, b, 1, 3);
        }
    }
    // Column pass, two columns at a time, in place.
    for (int j = 0; j < 4; ++j)
        aan8(t + j, t + j, 4);
    const Pair *d = reinterpret_cast<const Pair *>(divisors);
    IntPair *pairs = reinterpret_cast<IntPair *>(coef);
    for (int i = 0; i < 32; ++i)
        pairs[i] = roundHalfAway(t[i] * d[i]);
    std::uint64_t nonZero = 0;
    for (int i = 0; i < 64; ++i)
        nonZero |= std::uint64_t(coef[i] != 0) << i;
    return nonZero;
}

void JPEGEncoder::transformMcu(const std::uint32_t *pixels, std::ptrdiff_t stride)
{
    RGB2YUV(pixels, stride);
    m_nonZero[0] = fDCTQuant(m_yBlock.data(), m_yDivisors.data(), m_coef[0].data());
    m_nonZero[1] = fDCTQuant(m_uBlock.data(), m_uvDivisors.data(), m_coef[1].data());
    m_nonZero[2] = fDCTQuant(m_vBlock.data(), m_uvDivisors.data(), m_coef[2].data());
}

template <bool ZigZagged, typename Coefficient>
[[gnu::always_inline]] inline int JPEGEncoder::processDU(BitSink &sink, const Coefficient *coef,
    std::uint64_t zigZagMask, int dc, const HuffmanTable &dcTable, const HuffmanTable &acTable)
{
    const BitString *bitCode = m_bitCode + CategoryOffset;
    // Codes leave the writer two at a time, which halves its work per code:
    // one is held until the next joins it. Two codes with their extra bits
    // take at most 2 × 26 bits.
    auto acCode = [&](int i, int zeros) {
        // The extra bits' length is the value's category.
        const BitString &extra = bitCode[coef[ZigZagged ? i : ZigZagSource[i]]];
        const BitString &code = acTable[zeros * 16 + extra.length];
        return std::pair { std::uint64_t(std::uint32_t(code.value) | std::uint32_t(extra.value)),
            code.length };
    };
    auto zeroRuns = [&](int &zeros) {
        while (zeros >= 16) {
            sink.put(acTable[0xF0], 0);
            zeros -= 16;
        }
    };

    // A difference of 0 has category 0 and no extra bits.
    const BitString &diff = bitCode[coef[0] - dc];
    const BitString &dcCode = dcTable[diff.length];
    std::uint64_t held = std::uint32_t(dcCode.value) | std::uint32_t(diff.value);
    int heldLength = dcCode.length;

    // Bit i set when zig-zag coefficient i (1..63) is not zero.
    std::uint64_t ac = zigZagMask & ~std::uint64_t(1);
    const bool endsAt63 = (ac >> 63) != 0;
    int next = 1; // the place after the previous non-zero coefficient
    while (ac) {
        // This one joins the held code, unless runs of 16 zeros come
        // between them.
        int i = std::countr_zero(ac);
        ac &= ac - 1;
        int zeros = i - next;
        next = i + 1;
        if (zeros >= 16) [[unlikely]] {
            sink.writeBits(held, heldLength);
            zeroRuns(zeros);
            held = 0;
            heldLength = 0;
        }
        const auto [bits, length] = acCode(i, zeros);
        sink.writeBits((held << length) | bits, heldLength + length);
        held = 0;
        heldLength = 0;
        if (!ac)
            break;
        // And this one is held.
        i = std::countr_zero(ac);
        ac &= ac - 1;
        zeros = i - next;
        next = i + 1;
        if (zeros >= 16) [[unlikely]]
            zeroRuns(zeros);
        std::tie(held, heldLength) = acCode(i, zeros);
    }
    // End of block, unless the last coefficient was the block's last.
    if (!endsAt63) {
        const BitString &eob = acTable[0x00];
        sink.writeBits((held << eob.length) | std::uint32_t(eob.value), heldLength + eob.length);
    } else if (heldLength > 0) {
        sink.writeBits(held, heldLength);
    }
    return coef[0];
}

template <bool ZigZagged, typename Coefficient>
[[gnu::always_inline]] inline void JPEGEncoder::codeMcu(
    const std::array<std::array<Coefficient, 64>, 3> &coef,
    const std::array<std::uint64_t, 3> &nonZero, int (&dc)[3])
{
    // In a local, the writer's state stays in registers: the output's
    // stores could otherwise alias the members.
    BitSink sink { m_bitBuffer, m_bitCount, m_data + m_pos };
    auto mask = [&nonZero](int c) { return ZigZagged ? nonZero[c] : toZigZagMask(nonZero[c]); };
    dc[0] = processDU<ZigZagged>(sink, coef[0].data(), mask(0), dc[0], m_yDC, m_yAC);
    dc[1] = processDU<ZigZagged>(sink, coef[1].data(), mask(1), dc[1], m_uvDC, m_uvAC);
    dc[2] = processDU<ZigZagged>(sink, coef[2].data(), mask(2), dc[2], m_uvDC, m_uvAC);
    m_bitBuffer = sink.buffer;
    m_bitCount = sink.count;
    m_pos = sink.out - m_data;
}

#ifdef JPEG_HAVE_AVX2_KERNEL

// The vector kernels' MCUs: the coder inlined with BMI2, whose shifts by a
// register's count need no count register, which every processor with
// these kernels has.
__attribute__((target("avx2,bmi,bmi2"))) void JPEGEncoder::encodeMcuAvx2(
    const std::uint32_t *pixels, std::ptrdiff_t stride, int (&dc)[3])
{
    transformMcuAvx2(
        pixels, stride, m_yDivisors.data(), m_uvDivisors.data(), m_narrowCoef, m_nonZero);
    codeMcu<false>(m_narrowCoef, m_nonZero, dc);
}

JPEG_AVX512_TARGET void JPEGEncoder::encodeMcuAvx512(
    const std::uint32_t *pixels, std::ptrdiff_t stride, int (&dc)[3])
{
    transformMcuAvx512(
        pixels, stride, m_yDivisors.data(), m_uvDivisors.data(), m_zigZag, m_nonZero);
    codeMcu<true>(m_zigZag, m_nonZero, dc);
}

#endif

void JPEGEncoder::encodeMcu(const std::uint32_t *pixels, std::ptrdiff_t stride, int (&dc)[3])
{
#ifdef JPEG_HAVE_AVX2_KERNEL
    if (m_kernel == Kernel::Avx512) {
        encodeMcuAvx512(pixels, stride, dc);
        return;
    }
    if (m_kernel == Kernel::Avx2) {
        encodeMcuAvx2(pixels, stride, dc);
        return;
    }
#endif
    transformMcu(pixels, stride);
    codeMcu<false>(m_coef, m_nonZero, dc);
}

void JPEGEncoder::finishBits()
{
    auto put = [this](std::uint8_t b) {
        writeByte(b);
        if (b == 0xFF)
            writeByte(0x00);
    };
    while (m_bitCount >= 8) {
        m_bitCount -= 8;
        put(std::uint8_t(m_bitBuffer >> m_bitCount));
    }
    // The open byte is completed with 1-bits; with none open a whole byte of
    // them is written.
    const int fill = 8 - m_bitCount;
    m_bitBuffer = (m_bitBuffer << fill) | ((1u << fill) - 1);
    m_bitCount = 0;
    put(std::uint8_t(m_bitBuffer));
}

void JPEGEncoder::reserve(qsizetype more)
{
    if (m_pos + more <= m_out.size())
        return;
    m_out.resize(std::max(m_out.size() * 2, m_pos + more));
    m_data = m_out.data();
}

void JPEGEncoder::writeWord(int w)
{
    writeByte(std::uint8_t(w >> 8));
    writeByte(std::uint8_t(w));
}

void JPEGEncoder::writeAPP0()
{
    writeWord(0xFFE0);
    writeWord(16);
    for (char c : { 'J', 'F', 'I', 'F', '\0' })
        writeByte(std::uint8_t(c));
    writeByte(1); // version 1.01
    writeByte(1);
    writeByte(0); // no density units: aspect ratio only
    writeWord(1);
    writeWord(1);
    writeByte(0); // no thumbnail
    writeByte(0);
}

void JPEGEncoder::writeDQT()
{
    writeWord(0xFFDB);
    writeWord(132);
    writeByte(0);
    for (std::uint8_t q : m_yTable)
        writeByte(q);
    writeByte(1);
    for (std::uint8_t q : m_uvTable)
        writeByte(q);
}

void JPEGEncoder::writeSOF0(int width, int height)
{
    writeWord(0xFFC0);
    writeWord(17);
    writeByte(8);
    writeWord(height);
    writeWord(width);
    writeByte(3);
    const std::uint8_t components[3][3] = { { 1, 0x11, 0 }, { 2, 0x11, 1 }, { 3, 0x11, 1 } };
    for (const auto &c : components) {
        writeByte(c[0]);
        writeByte(c[1]);
        writeByte(c[2]);
    }
}

void JPEGEncoder::writeDHT()
{
    writeWord(0xFFC4);
    writeWord(418);
    auto table = [this](std::uint8_t classAndId, const std::uint8_t *counts,
                     const std::uint8_t *symbols, int symbolCount) {
        writeByte(classAndId);
        for (int i = 0; i < 16; ++i)
            writeByte(counts[i]);
        for (int i = 0; i < symbolCount; ++i)
            writeByte(symbols[i]);
    };
    table(0x00, DcLuminanceCounts, DcLuminanceSymbols, 12);
    table(0x10, AcLuminanceCounts, AcLuminanceSymbols, 162);
    table(0x01, DcChrominanceCounts, DcChrominanceSymbols, 12);
    table(0x11, AcChrominanceCounts, AcChrominanceSymbols, 162);
}

void JPEGEncoder::writeSOS()
{
    writeWord(0xFFDA);
    writeWord(12);
    writeByte(3);
    writeByte(1);
    writeByte(0x00);
    writeByte(2);
    writeByte(0x11);
    writeByte(3);
    writeByte(0x11);
    writeByte(0); // spectral selection 0..63
    writeByte(63);
    writeByte(0); // no successive approximation
}

QByteArray JPEGEncoder::encode(const BitmapData &bitmap)
{
    const int width = bitmap.width();
    const int height = bitmap.height();
    if (bitmap.isNull() || width > MaxDimension || height > MaxDimension)
        return {};

    // Photographs come out near a byte per pixel at high quality; the buffer
    // doubles when that is not enough.
    m_out = QByteArray();
    m_out.resize(1024 + qsizetype(width) * height / 2);
    m_data = m_out.data();
    m_pos = 0;
    m_bitBuffer = 0;
    m_bitCount = 0;

    writeWord(0xFFD8);
    writeAPP0();
    writeDQT();
    writeSOF0(width, height);
    writeDHT();
    writeSOS();

    int dc[3] = { 0, 0, 0 };
    for (int y = 0; y < height; y += 8) {
        for (int x = 0; x < width; x += 8) {
            reserve(McuReserve);
            const std::uint32_t *pixels = bitmap.scanLine(y) + x;
            std::ptrdiff_t stride = width;
            if (x + 8 > width || y + 8 > height) {
                // Beyond the right or bottom edge the block is black.
                const int columns = std::min(8, width - x);
                const int rows = std::min(8, height - y);
                m_edgeTile.fill(0);
                for (int row = 0; row < rows; ++row)
                    std::memcpy(m_edgeTile.data() + row * 8, bitmap.scanLine(y + row) + x,
                        std::size_t(columns) * sizeof(std::uint32_t));
                pixels = m_edgeTile.data();
                stride = 8;
            }
            encodeMcu(pixels, stride, dc);
        }
    }

    reserve(16);
    finishBits();
    writeWord(0xFFD9);

    m_out.resize(m_pos);
    // The buffer was sized for the worst case; the file keeps only its bytes.
    m_out.squeeze();
    m_data = nullptr;
    m_pos = 0;
    return std::exchange(m_out, QByteArray());
}
