/*
 * Reduces 8-bit grey images in place to fewer levels by error diffusion, a 2x2 ordered matrix or a
 * plain threshold, and converts between packed RGB565 or RGB332 and 8-bit channels. init() comes
 * first: it stores the size, the invert setting and the kernel codes that errorDiffuse() decodes
 * on each call. The grey methods share the stored width and height, so the buffer must hold width
 * * height bytes without row padding. Each quantised pixel goes through output() before it is
 * stored. The colour conversions use no stored state.
 */
#include "geometry/ditherengine.h"

#include <cstring>
#include <vector>

namespace {

// The kernel codes, each ended by -32. Weights run left to right; a negative entry moves to the
// next row and gives the column offset of that row's first weight.
const int8_t KernelCodes[DitherEngine::KernelCount][DitherEngine::KernelBytes] = {
    {16, 7, -1, 3, 5, 1, -32},                                    // Floyd-Steinberg
    {48, 7, 5, -2, 3, 5, 7, 5, 3, -2, 1, 3, 5, 3, 1, -32},        // Jarvis-Judice-Ninke
    {42, 8, 4, -2, 2, 4, 8, 4, 2, -2, 1, 2, 4, 2, 1, -32},        // Stucki
    {32, 8, 4, -2, 2, 4, 8, 4, 2, -32},                           // Burkes
    {32, 5, 3, -2, 2, 4, 5, 4, 2, -1, 2, 3, 2, -32},              // Sierra
    {16, 4, 3, -2, 1, 2, 3, 2, 1, -32},                           // two-row Sierra
    {4, 2, -1, 1, 1, -32},                                        // Sierra Lite
    {8, 1, 1, -1, 1, 1, 1, -1, 0, 1, -32},                        // Atkinson
    {8, 1, 1, -1, 0, 1, 1, -32},                                  // own kernel
};

// One neighbour that receives a share of the error: dx columns to the right (negative: left), dy
// rows down, and its weight before the division.
struct Target
{
    int dx;
    int dy;
    int weight;
};

// What a kernel code says: its targets, the divisor and its shift when it is a power of two,
// how far it reaches right in the pixel's own row (d) and how many row moves and zero weights
// it holds (j), which keep the last d columns and j rows from spreading.
struct DecodedKernel
{
    std::vector<Target> targets;
    int divisor = 1;
    int shift = -1;
    int d = 0;
    int j = 0;
};

// Walks one code with a cursor that starts just right of the pixel. Floyd-Steinberg's 16, 7, -1,
// 3, 5, 1 gives divisor 16, shift 4, weight 7 at (1, 0), then 3, 5 and 1 at (-1, 1), (0, 1) and
// (1, 1), with d = 1 and j = 1.
DecodedKernel decodeKernel(const int8_t *code)
{
    DecodedKernel k;
    k.divisor = uint8_t(code[0]);
    for (int s = 0; s < 8; ++s)
        if (k.divisor == (1 << s))
            k.shift = s;
    int dx = 1;
    int dy = 0;
    bool ownRow = true;
    for (int i = 1; i < DitherEngine::KernelBytes && code[i] > -32; ++i) {
        const int entry = code[i];
        if (entry <= 0) {
            ownRow = false;
            ++k.j;
        } else if (ownRow) {
            ++k.d;
        }
        // A zero adds no target but still moves the cursor one column, which is how a row can
        // start with a gap.
        if (entry >= 0) {
            if (entry > 0)
                k.targets.push_back({dx, dy, entry});
            ++dx;
        } else {
            dx = entry;
            ++dy;
        }
    }
    return k;
}

inline uint8_t clampByte(int v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // namespace

// Clearing the matrix makes orderedDither2x2() refuse until setMatrixA() or setMatrixB() has been
// called.
void DitherEngine::init(uint16_t width, uint16_t height, uint8_t invert)
{
    m_width = width;
    m_height = height;
    m_invert = invert;
    std::memcpy(m_kernels, KernelCodes, sizeof(m_kernels));
    std::memset(m_matrix, 0, sizeof(m_matrix));
    resetTable();
}

// Returns -1 with the buffer untouched when bits is outside 1..7, otherwise 0. The kernel number
// indexes the stored codes directly, so it must be below KernelCount.
int DitherEngine::errorDiffuse(uint8_t *buffer, uint8_t bits, uint8_t kernel)
{
    if (bits < 1 || bits > 7)
        return -1;
    const DecodedKernel k = decodeKernel(m_kernels[kernel]);
    if (m_height == 0)
        return 0;
    const int levels = (1 << bits) - 1;
    // Integer division can leave the top level short of 255: 3 bits give 7 steps of 36, so the
    // brightest output is 252.
    const int step = 255 / levels;
    const int down = 8 - bits;
    const int width = m_width;
    const int height = m_height;
    const int lastSpreadRow = height - k.j;   // rows below this only quantise
    const int lastSpreadColumn = width - k.d; // so do columns from this one on

    // Each target as an offset from the pixel; shares as a table over the error, so the inner
    // loop neither multiplies nor divides. The error of a pixel is m - q with m and q in 0..255.
    struct Spread
    {
        std::ptrdiff_t offset;
        int dx;
        const int16_t *share;
    };
    std::vector<std::vector<int16_t>> shares;
    std::vector<Spread> spreads;
    shares.reserve(k.targets.size());
    for (const Target &t : k.targets) {
        std::vector<int16_t> table(511);
        // The shift rounds down while the division rounds towards zero: error -1 with weight 7
        // gives -1 for divisor 16, but 0 for divisor 48.
        for (int err = -255; err <= 255; ++err) {
            const int product = err * t.weight;
            table[size_t(err + 255)] =
                int16_t(k.shift >= 0 ? (product >> k.shift) : (k.divisor ? product / k.divisor : 0));
        }
        shares.push_back(std::move(table));
    }
    // Pointing at the middle of the table lets the signed error index it directly, from -255 to
    // 255. The tables must stay alive and unchanged while the spreads are in use.
    for (size_t i = 0; i < k.targets.size(); ++i) {
        const Target &t = k.targets[i];
        spreads.push_back({std::ptrdiff_t(t.dy) * width + t.dx, t.dx, shares[i].data() + 255});
    }
    const bool reachesLeft2 = [&] {
        for (const Target &t : k.targets)
            if (t.dx < -1)
                return true;
        return false;
    }();

    for (int y = 0; y < height; ++y) {
        uint8_t *row = buffer + std::ptrdiff_t(y) * width;
        const bool spreadRow = y < lastSpreadRow;
        for (int x = 0; x < width; ++x) {
            const int m = row[x];
            // With 2 bits, 100 >> 6 is 1, so q is 85 and an error of 15 is passed on.
            const int q = step * (m >> down);
            row[x] = output(q);
            // Column 0 never spreads, so a target one column to the left always stays inside its
            // row.
            if (!spreadRow || x == 0 || x >= lastSpreadColumn)
                continue;
            // Taken from q, not from the stored byte, so whatever output() does to the value
            // leaves the diffusion unchanged.
            const int err = m - q;
            if (err == 0)
                continue;
            uint8_t *at = row + x;
            // Only column 1 gets here. A target two columns to the left would land at the end of
            // the row before the one meant, so it is skipped.
            if (reachesLeft2 && x < 2) {
                for (const Spread &s : spreads) {
                    if (x + s.dx < 0)
                        continue;
                    at[s.offset] = clampByte(at[s.offset] + s.share[err]);
                }
            } else {
                for (const Spread &s : spreads)
                    at[s.offset] = clampByte(at[s.offset] + s.share[err]);
            }
        }
    }
    return 0;
}

int DitherEngine::floydSteinberg(uint8_t *buffer, int bits) { return errorDiffuse(buffer, uint8_t(bits), FloydSteinberg); }
int DitherEngine::jarvisJudiceNinke(uint8_t *buffer, int bits) { return errorDiffuse(buffer, uint8_t(bits), JarvisJudiceNinke); }
int DitherEngine::stucki(uint8_t *buffer, int bits) { return errorDiffuse(buffer, uint8_t(bits), Stucki); }
int DitherEngine::burkes(uint8_t *buffer, int bits) { return errorDiffuse(buffer, uint8_t(bits), Burkes); }
int DitherEngine::sierra(uint8_t *buffer, int bits) { return errorDiffuse(buffer, uint8_t(bits), Sierra); }
int DitherEngine::twoRowSierra(uint8_t *buffer, int bits) { return errorDiffuse(buffer, uint8_t(bits), TwoRowSierra); }
int DitherEngine::sierraLite(uint8_t *buffer, int bits) { return errorDiffuse(buffer, uint8_t(bits), SierraLite); }
int DitherEngine::atkinson(uint8_t *buffer, int bits) { return errorDiffuse(buffer, uint8_t(bits), Atkinson); }
int DitherEngine::personalFilter(uint8_t *buffer, int bits) { return errorDiffuse(buffer, uint8_t(bits), PersonalFilter); }

// Leaves the kernels and the chosen matrix as they are, so images of another size can follow
// without a new init().
void DitherEngine::setSize(uint16_t width, uint16_t height)
{
    m_width = width;
    m_height = height;
}

void DitherEngine::resetTable()
{
    std::memset(m_table, 64, sizeof(m_table));
}

// Two-level diffusion that gives half the error to the right neighbour and half to the one below;
// at the last column or row that half is dropped. A pixel of 200 becomes 255, and its error of
// -55, halved and rounded down, takes 28 from each.
void DitherEngine::halfErrorDiffuse(uint8_t *buffer)
{
    const int width = m_width;
    const int height = m_height;
    for (int y = 0; y < height; ++y) {
        uint8_t *row = buffer + std::ptrdiff_t(y) * width;
        for (int x = 0; x < width; ++x) {
            const int m = row[x];
            const int q = m >= 128 ? 255 : 0;
            row[x] = output(q);
            const int half = (m - q) >> 1;
            if (x + 1 < width)
                row[x + 1] = clampByte(row[x + 1] + half);
            if (y + 1 < height)
                row[x + width] = clampByte(row[x + width] + half);
        }
    }
}

// The thresholds rise around the square, so a flat grey of 150 with no bias lights the two cells
// of the upper row.
void DitherEngine::setMatrixA()
{
    const uint8_t m[4] = {63, 126, 252, 189};
    std::memcpy(m_matrix, m, 4);
}

// Here the two lowest thresholds lie on a diagonal, so the same grey of 150 gives a checkerboard.
void DitherEngine::setMatrixB()
{
    const uint8_t m[4] = {63, 189, 252, 126};
    std::memcpy(m_matrix, m, 4);
}

// Compares each pixel with the cell chosen by the parity of its row and column. The bias raises
// the threshold, so a positive one yields fewer 255s. A zero first cell means no matrix is set and
// returns -1.
int DitherEngine::orderedDither2x2(uint8_t *buffer, int8_t bias)
{
    if (m_matrix[0] == 0)
        return -1;
    for (int y = 0; y < m_height; ++y) {
        uint8_t *row = buffer + std::ptrdiff_t(y) * m_width;
        for (int x = 0; x < m_width; ++x)
            row[x] = output(row[x] > bias + m_matrix[(y % 2) * 2 + x % 2] ? 255 : 0);
    }
    return 0;
}

int DitherEngine::thresholdAt64(uint8_t *buffer, uint8_t mode, int8_t bias)
{
    if (mode != 0)
        return -1;
    // Widened before multiplying, as the product of two 16-bit sizes can exceed an int.
    const size_t n = size_t(m_width) * m_height;
    for (size_t i = 0; i < n; ++i)
        buffer[i] = output(buffer[i] >= 64 + bias ? 255 : 0);
    return 0;
}

// The comparison is inclusive: level 0 turns every pixel into 255 before output().
void DitherEngine::threshold(uint8_t *buffer, uint8_t level)
{
    const size_t n = size_t(m_width) * m_height;
    for (size_t i = 0; i < n; ++i)
        buffer[i] = output(buffer[i] >= level ? 255 : 0);
}

// A full field becomes 255 rather than 248 or 252, so white stays white. rgb565FromRgb() turns the
// result back into the same packed value.
void DitherEngine::rgbFromRgb565(uint16_t v, uint8_t &r, uint8_t &g, uint8_t &b)
{
    const int rf = v >> 11;
    const int gf = (v >> 5) & 63;
    const int bf = v & 31;
    r = uint8_t(rf == 31 ? 255 : rf << 3);
    g = uint8_t(gf == 63 ? 255 : gf << 2);
    b = uint8_t(bf == 31 ? 255 : bf << 3);
}

// Keeps the top 5, 6 and 5 bits of the channels and drops the rest without rounding.
uint16_t DitherEngine::rgb565FromRgb(uint8_t r, uint8_t g, uint8_t b)
{
    return uint16_t(((r << 8) & 0xF800) | ((g << 3) & 0x07E0) | (b >> 3));
}

// Three-bit fields step by 36, with 7 raised from 252 to 255; the two-bit blue steps by 85 and
// reaches 255 exactly.
void DitherEngine::rgbFromRgb332(uint8_t v, uint8_t &r, uint8_t &g, uint8_t &b)
{
    const int rf = v >> 5;
    const int gf = (v >> 2) & 7;
    r = uint8_t(rf == 7 ? 255 : rf * 36);
    g = uint8_t(gf == 7 ? 255 : gf * 36);
    b = uint8_t((v & 3) * 85);
}

uint8_t DitherEngine::rgb332FromRgb(uint8_t r, uint8_t g, uint8_t b)
{
    return uint8_t((r & 0xE0) | ((g >> 3) & 0x1C) | (b >> 6));
}
