#pragma once

#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>

class BitmapData;

// Baseline sequential JPEG (JFIF 1.01) with the standard quantisation and
// Huffman tables, every component at full resolution. Every step is fixed, so
// one bitmap at one quality always gives the same bytes.
//
// All tables are built by the constructor (the value-category tables once
// for every encoder); encode() reuses fixed working arrays and allocates
// nothing per block beyond the growing output. One encoder runs one encode()
// at a time. Where the processor has AVX-512 or AVX2, colour conversion,
// transform and quantisation run eight or four doubles at a time with the
// same arithmetic as the portable code, so the bytes do not depend on the
// machine.
class JPEGEncoder
{
public:
    // Which transform code runs. All give the same bytes. Auto takes the
    // widest the processor has; one it lacks gives way to the next narrower.
    enum class Kernel { Auto, Portable, Avx2, Avx512 };

    // Quality 1..100; values outside are clamped.
    explicit JPEGEncoder(int quality = 50, Kernel kernel = Kernel::Auto);

    // The whole file, SOI to EOI; the alpha of the pixels is ignored. An empty
    // bitmap or one wider or higher than MaxDimension cannot be written in a
    // baseline frame and gives an empty buffer.
    QByteArray encode(const BitmapData &bitmap);

    static constexpr int MaxDimension = 65535;

    int quality() const { return m_quality; }
    // The transform code that runs: never Auto.
    Kernel kernel() const { return m_kernel; }
    int scaleFactor() const { return m_scaleFactor; }
    // The tables as written to DQT, in zig-zag order.
    const std::array<std::uint8_t, 64> &luminanceTable() const { return m_yTable; }
    const std::array<std::uint8_t, 64> &chrominanceTable() const { return m_uvTable; }

private:
    // A code or a group of extra bits: its length in bits and its value.
    struct BitString
    {
        int length = 0;
        int value = 0;
    };
    // By symbol. Each code is held shifted left by its symbol's count of
    // extra bits (the symbol's low four bits) and its length counts them
    // too, so a code and its extra bits go out as one.
    using HuffmanTable = std::array<BitString, 251>;
    struct BitSink;

    void initQuantTables();
    void initHuffmanTbl();
    static void computeHuffmanTbl(
        const std::uint8_t *counts, const std::uint8_t *symbols, HuffmanTable &table);
    void initBitCodes();

    // pixels: the block's top-left pixel, rows stride pixels apart.
    void RGB2YUV(const std::uint32_t *pixels, std::ptrdiff_t stride);
    // Quantised coefficients into coef (natural order); gives the mask of
    // the non-zero ones, bit k for natural position k.
    std::uint64_t fDCTQuant(const double *samples, const double *divisors, int *coef);
    void transformMcu(const std::uint32_t *pixels, std::ptrdiff_t stride);
    // coef: the block's coefficients, in zig-zag order when ZigZagged, else
    // in natural order; zigZagMask has bit i set for a non-zero coefficient
    // at zig-zag place i.
    template <bool ZigZagged, typename Coefficient>
    int processDU(BitSink &sink, const Coefficient *coef, std::uint64_t zigZagMask, int dc,
        const HuffmanTable &dcTable, const HuffmanTable &acTable);
    // The three blocks' coefficients as processDU takes them, coded; dc
    // holds the predictions before and after.
    template <bool ZigZagged, typename Coefficient>
    void codeMcu(const std::array<std::array<Coefficient, 64>, 3> &coef,
        const std::array<std::uint64_t, 3> &nonZero, int (&dc)[3]);
    // The three blocks of the MCU at pixels, and the DC predictions after.
    void encodeMcu(const std::uint32_t *pixels, std::ptrdiff_t stride, int (&dc)[3]);
    // The same on the vector kernels (x86 only).
    void encodeMcuAvx2(const std::uint32_t *pixels, std::ptrdiff_t stride, int (&dc)[3]);
    void encodeMcuAvx512(const std::uint32_t *pixels, std::ptrdiff_t stride, int (&dc)[3]);

    void finishBits();

    void reserve(qsizetype more);
    void writeByte(std::uint8_t b) { m_data[m_pos++] = char(b); }
    void writeWord(int w);
    void writeAPP0();
    void writeDQT();
    void writeSOF0(int width, int height);
    void writeDHT();
    void writeSOS();

    int m_quality = 50;
    int m_scaleFactor = 100;
    Kernel m_kernel = Kernel::Portable;

    std::array<std::uint8_t, 64> m_yTable {};
    std::array<std::uint8_t, 64> m_uvTable {};
    alignas(64) std::array<double, 64> m_yDivisors {};
    alignas(64) std::array<double, 64> m_uvDivisors {};

    HuffmanTable m_yDC {};
    HuffmanTable m_yAC {};
    HuffmanTable m_uvDC {};
    HuffmanTable m_uvAC {};

    // Indexed by value + 32767 for every value of -32767..32767: the
    // value's category (its count of extra bits, 0 for 0) and the extra
    // bits. The same for every encoder, so built once for all of them: an
    // encoder is made per picture, and filling 512 KB each time outweighed
    // the encoding of a thumbnail.
    const BitString *m_bitCode = nullptr;

    // Output and bit writer of the encoding in progress: the low
    // m_bitCount bits of m_bitBuffer are pending, fewer than a byte between
    // MCUs (BitSink in the source holds the rest).
    QByteArray m_out;
    char *m_data = nullptr;
    qsizetype m_pos = 0;
    std::uint64_t m_bitBuffer = 0;
    int m_bitCount = 0;

    // Working arrays, reused for every block; the sample blocks are held
    // column by column.
    alignas(16) std::array<double, 64> m_yBlock {};
    alignas(16) std::array<double, 64> m_uBlock {};
    alignas(16) std::array<double, 64> m_vBlock {};
    alignas(16) std::array<double, 64> m_dct {};
    // The quantised coefficients of the Y, Cb and Cr blocks of one MCU in
    // natural order, and which of them are not zero. The coder reads them
    // in zig-zag order through the index table, so only the non-zero ones
    // are ever moved.
    alignas(32) std::array<std::array<int, 64>, 3> m_coef {};
    std::array<std::uint64_t, 3> m_nonZero {};
    // The AVX2 transform's coefficients, natural order, 16 bits each.
    alignas(32) std::array<std::array<std::int16_t, 64>, 3> m_narrowCoef {};
    // The AVX-512 transform's coefficients, already in zig-zag order; on
    // that path m_nonZero holds zig-zag masks.
    alignas(64) std::array<std::array<std::int32_t, 64>, 3> m_zigZag {};
    // The pixels of a block that crosses the right or bottom edge, padded
    // with black.
    alignas(32) std::array<std::uint32_t, 64> m_edgeTile {};
};
