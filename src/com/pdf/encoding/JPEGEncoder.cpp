#include "JPEGEncoder.h"

#include "bitmap/BitmapData.h"

#include <algorithm>
#include <bit>
#include <utility>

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
// stuffed: 1,296 bytes. Room for it is made once per MCU, so the bit writer
// never checks.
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
// on pairs of them.
template <typename T> inline void aan8(const T *in, T *out, int stride)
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

} // namespace

JPEGEncoder::JPEGEncoder(int quality)
{
    m_quality = std::clamp(quality, 1, 100);
    m_scaleFactor = m_quality < 50 ? 5000 / m_quality : 200 - 2 * m_quality;
    initHuffmanTbl();
    initCategoryNumber();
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
        for (int i = 0; i < counts[length - 1]; ++i)
            table[symbols[k++]] = BitString { length, code++ };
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

void JPEGEncoder::initCategoryNumber()
{
    m_category.assign(CategoryEntries, 0);
    m_bitCode.assign(CategoryEntries, BitString {});
    int lower = 1;
    int upper = 2;
    for (int c = 1; c <= 15; ++c) {
        for (int v = lower; v < upper; ++v) {
            m_category[CategoryOffset + v] = std::uint8_t(c);
            m_bitCode[CategoryOffset + v] = BitString { c, v };
            m_category[CategoryOffset - v] = std::uint8_t(c);
            m_bitCode[CategoryOffset - v] = BitString { c, upper - 1 - v };
        }
        lower <<= 1;
        upper <<= 1;
    }
}

// The blocks are written column by column (sample (row, col) at col * 8 +
// row): the transform's row pass then works on pairs of rows.
void JPEGEncoder::RGB2YUV(const BitmapData &bitmap, int x, int y)
{
    const int columns = std::min(8, bitmap.width() - x);
    const int rows = std::min(8, bitmap.height() - y);
    std::array<const std::uint32_t *, 8> lines;
    for (int row = 0; row < rows; ++row)
        lines[row] = bitmap.scanLine(y + row) + x;

    auto convert = [this](int k, std::uint32_t p) {
        const double r = double((p >> 16) & 0xFF);
        const double g = double((p >> 8) & 0xFF);
        const double b = double(p & 0xFF);
        m_yBlock[k] = 0.299 * r + 0.587 * g + 0.114 * b - 128.0;
        m_uBlock[k] = -0.16874 * r - 0.33126 * g + 0.5 * b;
        m_vBlock[k] = 0.5 * r - 0.41869 * g - 0.08131 * b;
    };
    if (rows == 8 && columns == 8) {
        for (int col = 0; col < 8; ++col) {
            for (int row = 0; row < 8; ++row)
                convert(col * 8 + row, lines[row][col]);
        }
        return;
    }
    // Beyond the right or bottom edge the block is black.
    for (int col = 0; col < 8; ++col) {
        for (int row = 0; row < 8; ++row)
            convert(col * 8 + row, (row < rows && col < columns) ? lines[row][col] : 0);
    }
}

void JPEGEncoder::fDCTQuant(const double *samples, const double *divisors)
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
    IntPair *coef = reinterpret_cast<IntPair *>(m_coef.data());
    for (int i = 0; i < 32; ++i)
        coef[i] = roundHalfAway(t[i] * d[i]);
    for (int i = 0; i < 64; ++i)
        m_zigzag[i] = m_coef[ZigZagSource[i]];
}

int JPEGEncoder::processDU(const double *samples, const double *divisors, int dc,
    const HuffmanTable &dcTable, const HuffmanTable &acTable)
{
    fDCTQuant(samples, divisors);

    const int diff = m_zigzag[0] - dc;
    if (diff == 0) {
        writeBits(dcTable[0]);
    } else {
        const BitString &code = dcTable[m_category[CategoryOffset + diff]];
        const BitString &extra = m_bitCode[CategoryOffset + diff];
        writeBits(
            std::uint32_t((code.value << extra.length) | extra.value), code.length + extra.length);
    }

    // Bit i set when zig-zag coefficient i (1..63) is not zero.
    std::uint64_t nonZero = 0;
    for (int i = 1; i < 64; ++i)
        nonZero |= std::uint64_t(m_zigzag[i] != 0) << i;

    if (nonZero == 0) {
        writeBits(acTable[0x00]);
        return m_zigzag[0];
    }

    int previous = 0;
    const int last = 63 - std::countl_zero(nonZero);
    while (nonZero) {
        const int i = std::countr_zero(nonZero);
        nonZero &= nonZero - 1;
        int zeros = i - previous - 1;
        previous = i;
        while (zeros >= 16) {
            writeBits(acTable[0xF0]);
            zeros -= 16;
        }
        const int v = m_zigzag[i];
        const BitString &code = acTable[zeros * 16 + m_category[CategoryOffset + v]];
        const BitString &extra = m_bitCode[CategoryOffset + v];
        writeBits(
            std::uint32_t((code.value << extra.length) | extra.value), code.length + extra.length);
    }
    if (last != 63)
        writeBits(acTable[0x00]);
    return m_zigzag[0];
}

// value holds no bits above length; length is at most 32, and fewer than 32
// bits are pending on entry.
inline void JPEGEncoder::writeBits(std::uint32_t value, int length)
{
    m_bitBuffer = (m_bitBuffer << length) | value;
    m_bitCount += length;
    if (m_bitCount >= 32)
        flushWord();
}

inline void JPEGEncoder::writeBits(const BitString &bits)
{
    writeBits(std::uint32_t(bits.value), bits.length);
}

void JPEGEncoder::flushWord()
{
    m_bitCount -= 32;
    const std::uint32_t word = std::uint32_t(m_bitBuffer >> m_bitCount);
    const std::uint32_t inverted = ~word;
    const bool hasFF = ((inverted - 0x01010101u) & ~inverted & 0x80808080u) != 0;
    if (!hasFF) {
        writeByte(std::uint8_t(word >> 24));
        writeByte(std::uint8_t(word >> 16));
        writeByte(std::uint8_t(word >> 8));
        writeByte(std::uint8_t(word));
        return;
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        const std::uint8_t b = std::uint8_t(word >> shift);
        writeByte(b);
        if (b == 0xFF)
            writeByte(0x00);
    }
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

    int dcY = 0;
    int dcU = 0;
    int dcV = 0;
    for (int y = 0; y < height; y += 8) {
        for (int x = 0; x < width; x += 8) {
            reserve(McuReserve);
            RGB2YUV(bitmap, x, y);
            dcY = processDU(m_yBlock.data(), m_yDivisors.data(), dcY, m_yDC, m_yAC);
            dcU = processDU(m_uBlock.data(), m_uvDivisors.data(), dcU, m_uvDC, m_uvAC);
            dcV = processDU(m_vBlock.data(), m_uvDivisors.data(), dcV, m_uvDC, m_uvAC);
        }
    }

    reserve(16);
    finishBits();
    writeWord(0xFFD9);

    m_out.resize(m_pos);
    m_data = nullptr;
    m_pos = 0;
    return std::exchange(m_out, QByteArray());
}
