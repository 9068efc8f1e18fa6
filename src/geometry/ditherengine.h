#pragma once
// Error-diffusion ditherer for 8-bit grey buffers (height rows of exactly width bytes, 0 black,
// 255 white). It quantises a buffer in place to 1..7 bits per pixel and spreads each pixel's
// error to neighbours not yet visited, with one of nine kernels. No widgets, no I/O.
#include <cstdint>

class DitherEngine
{
public:
    static constexpr int KernelCount = 9;
    static constexpr int KernelBytes = 16;
    static constexpr int TableSize = 1024;

    // Kernel indices.
    enum Kernel : uint8_t {
        FloydSteinberg = 0,
        JarvisJudiceNinke = 1,
        Stucki = 2,
        Burkes = 3,
        Sierra = 4,
        TwoRowSierra = 5,
        SierraLite = 6,
        Atkinson = 7,
        PersonalFilter = 8
    };

    // Stores the size and the invert flag and writes the kernels; call before anything else.
    void init(uint16_t width, uint16_t height, uint8_t invert);

    // Quantises and diffuses the buffer in place. Returns 0, or -1 when bits is not 1..7 (the
    // buffer is then untouched). The kernel index must be 0..8.
    int errorDiffuse(uint8_t *buffer, uint8_t bits, uint8_t kernel);

    int floydSteinberg(uint8_t *buffer, int bits);
    int jarvisJudiceNinke(uint8_t *buffer, int bits);
    int stucki(uint8_t *buffer, int bits);
    int burkes(uint8_t *buffer, int bits);
    int sierra(uint8_t *buffer, int bits);
    int twoRowSierra(uint8_t *buffer, int bits);
    int sierraLite(uint8_t *buffer, int bits);
    int atkinson(uint8_t *buffer, int bits);
    int personalFilter(uint8_t *buffer, int bits);

    // The kernel codes: byte 0 the divisor, then weights (>= 0) and row moves (-31..-1), ended by
    // a byte of -32 or less.
    const int8_t *kernelCode(int index) const { return m_kernels[index]; }

    // Helpers that the tools do not use.
    void setSize(uint16_t width, uint16_t height);
    uint16_t width() const { return m_width; }
    uint16_t height() const { return m_height; }
    void resetTable();
    uint8_t tableValue() const { return 64; }
    // 1-bit diffusion without a kernel: half the error to the right and half below.
    void halfErrorDiffuse(uint8_t *buffer);
    void setMatrixA();
    void setMatrixB();
    // 2 x 2 ordered dither; -1 when no matrix was set.
    int orderedDither2x2(uint8_t *buffer, int8_t bias);
    // Threshold at 64 + bias; -1 for any mode but 0.
    int thresholdAt64(uint8_t *buffer, uint8_t mode, int8_t bias);
    void threshold(uint8_t *buffer, uint8_t level);
    uint32_t pixelIndex(uint32_t x, uint32_t y) const { return x + y * m_width; }
    uint32_t byteIndex(uint32_t x, uint32_t y, uint32_t bytesPerPixel) const
    {
        return pixelIndex(x, y) * bytesPerPixel;
    }
    static uint8_t greyFromRgb(uint8_t r, uint8_t g, uint8_t b) { return uint8_t((r + g + b) / 3); }
    static void rgbFromGrey(uint8_t v, uint8_t &r, uint8_t &g, uint8_t &b) { r = g = b = v; }
    static uint8_t bitFromGrey(uint8_t v) { return uint8_t(v >> 7); }
    static void rgbFromBit(uint8_t v, uint8_t &r, uint8_t &g, uint8_t &b) { r = g = b = uint8_t(0 - v); }
    static uint8_t bitFromRgb(uint8_t r, uint8_t g, uint8_t b) { return uint8_t((r + g + b) / 384); }
    static void rgbFromRgb565(uint16_t v, uint8_t &r, uint8_t &g, uint8_t &b);
    static uint16_t rgb565FromRgb(uint8_t r, uint8_t g, uint8_t b);
    static void rgbFromRgb332(uint8_t v, uint8_t &r, uint8_t &g, uint8_t &b);
    static uint8_t rgb332FromRgb(uint8_t r, uint8_t g, uint8_t b);

private:
    uint8_t output(int q) const { return uint8_t(m_invert ? 255 - q : q); }

    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint8_t m_invert = 0;
    int8_t m_kernels[KernelCount][KernelBytes] = {};
    uint8_t m_matrix[4] = {};
    uint8_t m_table[TableSize] = {};
};
