// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/resampler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrel::menu {

// Scales pictures in three independent ways: a two-pass resampler with a triangle filter, an
// average weighted by covered area, and an interpolation between four neighbours. In the two-pass
// route buildContributions turns each axis into a table of weights, and resampleRows then builds
// one output row at a time. It sums the needed source rows into a single temporary float row, from
// which horizontalPass makes the finished pixels, so values are rounded only once, at the very
// end. Source rows arrive either as floats through RowCache or straight from the bytes, depending
// on how much memory the cache would take. Nothing is kept between calls.
static_assert(std::endian::native == std::endian::little,
              "pixels are read as blue, green, red, 0 bytes of a 32-bit word");

// Places output i at input position i * src / dst, without a half-pixel shift, and weights the
// inputs around it by a triangle. With src 4 and dst 2, output 1 has centre 2 and reach 2, so
// inputs 0 to 3 get 0, 0.25, 0.5 and 0.25.
std::vector<Contribution> buildContributions(int dst, int src) {
    const float scale = float(dst) / float(src);
    float width = 1.0f;
    float fs = 1.0f;
    // When shrinking, the triangle is stretched to 1 / scale inputs on each side so that inputs
    // between two centres still count. When enlarging it keeps a reach of 1, which is plain linear
    // interpolation.
    if (scale < 1.0f) {
        width = 1.0f / scale;
        fs = scale;
    }
    const int window = 2 * int(std::ceil(width)) + 1;
    const float step = 1.0f / scale;
    std::vector<Contribution> table(static_cast<std::size_t>(dst));
    for (int i = 0; i < dst; ++i) {
        const float centre = float(i) * step;
        int left = std::max(0, int(std::floor(centre - width)));
        int right = std::min(src - 1, int(std::ceil(centre + width)));
        // Rounding outwards on both sides can give one position more than the window. With reach 1
        // and centre 1.5 the range is 0 to 3, four positions against a window of 3; input 0 is
        // dropped, and at distance 1.5 its weight would be 0 anyway.
        if (right - left + 1 > window) {
            if (left < src)
                ++left;
            else
                --right;
        }
        Contribution& entry = table[std::size_t(i)];
        entry.left = left;
        entry.weights.resize(std::size_t(std::max(0, right - left + 1)));
        float sum = 0.0f;
        for (int j = left; j <= right; ++j) {
            const float weight = fs * std::max(0.0f, 1.0f - std::fabs(fs * (centre - float(j))));
            entry.weights[std::size_t(j - left)] = weight;
            sum += weight;
        }
        // At the picture's edges part of the triangle falls outside, so the weights are scaled
        // back to a sum of 1; otherwise the borders would darken. Enlarging 2 to 4, output 3 has
        // centre 1.5 and raw weights 0 and 0.5, which become 0 and 1.
        if (sum > 0.0f) {
            for (float& weight : entry.weights) weight /= sum;
        }
    }
    return table;
}

namespace {

// Clamps after rounding, because float sums can stray slightly past the ends, and a result above
// 255 would spill into the neighbouring channel when the caller shifts and combines the three. By
// ties to even, 2.5 gives 2 and 3.5 gives 4.
std::uint32_t toChannel(float value) {
    const long rounded = std::lrint(value);  // default rounding mode: ties to even
    return std::uint32_t(std::clamp(rounded, 0L, 255L));
}

// Memory for source rows held as floats while the output rows that need them are made.
constexpr std::size_t kRowCacheBytes = 16u * 1024 * 1024;

#if defined(__SSE2__)
// Sixteen bytes as sixteen floats, in four lanes of four.
void widenBytes(const std::uint8_t* in, __m128 (&lanes)[4]) {
    // Interleaving with zero bytes widens 8 bits to 16 and then to 32 without sign extension,
    // keeping the input order across the lanes. The load needs no alignment but reads a full 16
    // bytes, so callers must have that many left in the row.
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    lanes[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero));
    lanes[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero));
    lanes[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero));
    lanes[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero));
}
#endif

// Weighted sums over input rows: out[i] = 0 + w0 * row0[i] + w1 * row1[i] + ..., in that order
// for every i, so vector lanes give exactly the floats of a plain loop.
void sumRows(const float* const* rows, const float* weights, std::size_t taps, std::size_t count,
             float* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Each block of 16 is summed over all rows in registers and stored once. The multiply and the
    // add stay separate operations in the same order as in the loop below, which is what keeps
    // both results equal.
    for (; i + 16 <= count; i += 16) {
        __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (std::size_t k = 0; k < taps; ++k) {
            const __m128 w = _mm_set1_ps(weights[k]);
            const float* row = rows[k] + i;
            a0 = _mm_add_ps(a0, _mm_mul_ps(w, _mm_loadu_ps(row)));
            a1 = _mm_add_ps(a1, _mm_mul_ps(w, _mm_loadu_ps(row + 4)));
            a2 = _mm_add_ps(a2, _mm_mul_ps(w, _mm_loadu_ps(row + 8)));
            a3 = _mm_add_ps(a3, _mm_mul_ps(w, _mm_loadu_ps(row + 12)));
        }
        _mm_storeu_ps(out + i, a0);
        _mm_storeu_ps(out + i + 4, a1);
        _mm_storeu_ps(out + i + 8, a2);
        _mm_storeu_ps(out + i + 12, a3);
    }
#endif
    // Handles the last count % 16 values, or all of them without SSE2. With no taps the result is
    // 0.
    for (; i < count; ++i) {
        float sum = 0.0f;
        for (std::size_t k = 0; k < taps; ++k) sum += weights[k] * rows[k][i];
        out[i] = sum;
    }
}

// The same straight from the bytes, for windows too tall to cache as floats.
void sumByteRows(const std::uint8_t* const* rows, const float* weights, std::size_t taps,
                 std::size_t count, float* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Mirrors sumRows operation for operation. Bytes convert to float exactly, so both functions
    // return the same values, and a change to the arithmetic of one must be made in the other too.
    for (; i + 16 <= count; i += 16) {
        __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (std::size_t k = 0; k < taps; ++k) {
            const __m128 w = _mm_set1_ps(weights[k]);
            __m128 values[4];
            widenBytes(rows[k] + i, values);
            a0 = _mm_add_ps(a0, _mm_mul_ps(w, values[0]));
            a1 = _mm_add_ps(a1, _mm_mul_ps(w, values[1]));
            a2 = _mm_add_ps(a2, _mm_mul_ps(w, values[2]));
            a3 = _mm_add_ps(a3, _mm_mul_ps(w, values[3]));
        }
        _mm_storeu_ps(out + i, a0);
        _mm_storeu_ps(out + i + 4, a1);
        _mm_storeu_ps(out + i + 8, a2);
        _mm_storeu_ps(out + i + 12, a3);
    }
#endif
    for (; i < count; ++i) {
        float sum = 0.0f;
        for (std::size_t k = 0; k < taps; ++k) sum += weights[k] * float(rows[k][i]);
        out[i] = sum;
    }
}

// Source rows converted to floats once each; slots >= the tallest window, so the consecutive
// rows one output row needs never share a slot.
class RowCache {
public:
    // Keeps only a pointer to the source, which must outlive the cache. The step may be negative,
    // with first still pointing at the top row. A row number of -1 marks a slot as empty.
    RowCache(const std::uint8_t* first, std::ptrdiff_t step, std::size_t values, std::size_t slots)
        : m_first(first),
          m_step(step),
          m_values(values),
          m_slots(slots),
          m_rowOf(slots, -1),
          m_floats(slots * values) {}

    // Row r lives in slot r % m_slots: with 3 slots, rows 4, 5 and 6 take slots 1, 2 and 0, and
    // row 7 later replaces row 4. The returned pointer is therefore good only until another row
    // with the same remainder is asked for.
    const float* row(int r) {
        const std::size_t slot = std::size_t(r) % m_slots;
        float* out = m_floats.data() + slot * m_values;
        if (m_rowOf[slot] != r) {
            const std::uint8_t* in = m_first + std::ptrdiff_t(r) * m_step;
            std::size_t i = 0;
#if defined(__SSE2__)
            for (; i + 16 <= m_values; i += 16) {
                __m128 values[4];
                widenBytes(in + i, values);
                for (int lane = 0; lane < 4; ++lane)
                    _mm_storeu_ps(out + i + 4 * lane, values[lane]);
            }
#endif
            for (; i < m_values; ++i) out[i] = float(in[i]);
            m_rowOf[slot] = r;
        }
        return out;
    }

private:
    const std::uint8_t* m_first;
    std::ptrdiff_t m_step;
    std::size_t m_values;
    std::size_t m_slots;
    std::vector<int> m_rowOf;
    std::vector<float> m_floats;
};

// channels values per input column in tmp (3, or 4 with an unused fourth); tmp holds one
// float more than its columns so four lanes can always be loaded.
void horizontalPass(const std::vector<Contribution>& columns, const float* tmp, int channels,
                    std::uint32_t* out) {
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const Contribution& horizontal = columns[x];
        // The weights start at input column left, so reading starts at that column's first channel
        // and moves on by one column per weight.
        const float* values = tmp + std::size_t(horizontal.left) * std::size_t(channels);
        float blue = 0.0f, green = 0.0f, red = 0.0f;
#if defined(__SSE2__)
        // Loads four floats even for three channels. The fourth lane then holds the next column's
        // blue, or the spare float after the last column, and is ignored below.
        __m128 sum = _mm_setzero_ps();
        for (std::size_t k = 0; k < horizontal.weights.size(); ++k, values += channels)
            sum = _mm_add_ps(sum,
                             _mm_mul_ps(_mm_set1_ps(horizontal.weights[k]), _mm_loadu_ps(values)));
        float lanes[4];
        _mm_storeu_ps(lanes, sum);
        blue = lanes[0];
        green = lanes[1];
        red = lanes[2];
#else
        for (std::size_t k = 0; k < horizontal.weights.size(); ++k, values += channels) {
            const float weight = horizontal.weights[k];
            blue += weight * values[0];
            green += weight * values[1];
            red += weight * values[2];
        }
#endif
        // Blue goes to the lowest byte and the top byte stays 0, whatever the fourth input channel
        // held.
        out[x] = toChannel(blue) | toChannel(green) << 8 | toChannel(red) << 16;
    }
}

// Runs both passes for one picture with kChannels bytes per input pixel. Output rows are written
// top-down and without gaps, dw words each.
template <int kChannels>
void resampleRows(const std::uint8_t* rows, std::ptrdiff_t rowStep, int sw, int sh,
                  std::uint32_t* destination, int dw, int dh) {
    const std::vector<Contribution> columns = buildContributions(dw, sw);
    const std::vector<Contribution> verticals = buildContributions(dh, sh);
    const std::size_t rowValues = std::size_t(sw) * kChannels;
    // Starts at 1 because this becomes the slot count, by which RowCache divides.
    std::size_t tallest = 1;
    for (const Contribution& entry : verticals) tallest = std::max(tallest, entry.weights.size());
    std::vector<float> temporary(rowValues + 1);
    // The cache must hold the tallest window of whole rows. At 4000 pixels of four channels a row
    // takes 64000 bytes, so windows of up to 262 rows are cached; taller ones convert the bytes
    // again for each output row. The choice affects speed and memory, not the pixels.
    const bool cached = tallest * rowValues * sizeof(float) <= kRowCacheBytes;
    std::optional<RowCache> cache;
    if (cached) cache.emplace(rows, rowStep, rowValues, tallest);
    std::vector<const float*> floatRows(tallest);
    std::vector<const std::uint8_t*> byteRows(tallest);
    for (int y = 0; y < dh; ++y) {
        const Contribution& vertical = verticals[std::size_t(y)];
        const std::size_t taps = vertical.weights.size();
        for (std::size_t k = 0; k < taps; ++k) {
            const int r = vertical.left + int(k);
            if (cached)
                floatRows[k] = cache->row(r);
            else
                byteRows[k] = rows + std::ptrdiff_t(r) * rowStep;
        }
        if (cached)
            sumRows(floatRows.data(), vertical.weights.data(), taps, rowValues, temporary.data());
        else
            sumByteRows(byteRows.data(), vertical.weights.data(), taps, rowValues,
                        temporary.data());
        horizontalPass(columns, temporary.data(), kChannels,
                       destination + std::size_t(y) * std::size_t(dw));
    }
}

}  // namespace

void resampleBilinear(const std::uint32_t* source, int sw, int sh, std::uint32_t* destination,
                      int dw, int dh) {
    // The fourth byte of every pixel is 0 and is carried along unread.
    resampleRows<4>(reinterpret_cast<const std::uint8_t*>(source), std::ptrdiff_t(sw) * 4, sw, sh,
                    destination, dw, dh);
}

// Three channels per column, read in place. The vector loops take 16 bytes only while that many
// remain in the row, so nothing past the last pixel of a row is touched.
void resampleBilinear24(const std::uint8_t* rows, std::ptrdiff_t rowStep, int sw, int sh,
                        std::uint32_t* destination, int dw, int dh) {
    resampleRows<3>(rows, rowStep, sw, sh, destination, dw, dh);
}

namespace {

// Input spans of one output position in thousandths of coverage.
struct Span {
    int first = 0;
    std::vector<int> weights;
};

// Cuts the input axis into dst equal stretches and records how much of each input a stretch
// covers. With src 3 and dst 2 each stretch is 1.5 long: output 0 gets inputs 0 and 1 with 1000
// and 500, output 1 gets inputs 1 and 2 with 500 and 1000.
std::vector<Span> areaSpans(int dst, int src) {
    const float ratio = float(src) / float(dst);
    std::vector<Span> spans(static_cast<std::size_t>(dst));
    for (int i = 0; i < dst; ++i) {
        const float start = float(i) * ratio;
        const float end = std::min(float(src), float(i + 1) * ratio);
        const int first = std::min(src - 1, int(std::floor(start)));
        // An end that falls exactly on a boundary leaves the next input out, since ceil(2.0) - 1
        // is 1. The clamp keeps at least one input in the span.
        const int last = std::clamp(int(std::ceil(end)) - 1, first, src - 1);
        Span& span = spans[std::size_t(i)];
        span.first = first;
        for (int j = first; j <= last; ++j) {
            const float covered = std::min(end, float(j + 1)) - std::max(start, float(j));
            span.weights.push_back(std::max(0, int(std::lround(covered * 1000.0f))));
        }
        // Very thin stretches can round to 0 throughout. One weight of 1 keeps the total that
        // resampleAreaAverage divides by above zero.
        if (std::all_of(span.weights.begin(), span.weights.end(), [](int w) { return w == 0; }))
            span.weights.front() = 1;
    }
    return spans;
}

}  // namespace

// The weight of a pixel is its row coverage times its column coverage, so full coverage counts
// 1000000.
void resampleAreaAverage(const std::uint32_t* source, int sw, int sh, std::uint32_t* destination,
                         int nw, int nh) {
    const std::vector<Span> columns = areaSpans(nw, sw);
    const std::vector<Span> rows = areaSpans(nh, sh);
    for (int y = 0; y < nh; ++y) {
        const Span& rowSpan = rows[std::size_t(y)];
        for (int x = 0; x < nw; ++x) {
            const Span& columnSpan = columns[std::size_t(x)];
            // 64 bits are needed: at full coverage a channel of 255 adds 255000000, and the
            // seventeenth such pixel would overflow 32 bits.
            std::uint64_t sums[3] = {0, 0, 0};
            std::uint64_t total = 0;
            for (std::size_t r = 0; r < rowSpan.weights.size(); ++r) {
                const std::uint32_t* row = source +
                                           (std::size_t(rowSpan.first) + r) * std::size_t(sw) +
                                           std::size_t(columnSpan.first);
                for (std::size_t c = 0; c < columnSpan.weights.size(); ++c) {
                    const std::uint64_t weight =
                        std::uint64_t(rowSpan.weights[r]) * std::uint64_t(columnSpan.weights[c]);
                    const std::uint32_t pixel = row[c];
                    sums[0] += weight * (pixel & 0xff);
                    sums[1] += weight * (pixel >> 8 & 0xff);
                    sums[2] += weight * (pixel >> 16 & 0xff);
                    total += weight;
                }
            }
            std::uint32_t out = 0;
            for (int channel = 0; channel < 3; ++channel) {
                // Adding half the total rounds to nearest. Values 30 and 60 with weights 1000 and
                // 500 give 60000 / 1500 = 40.
                const std::uint64_t value = (sums[channel] + total / 2) / total;
                out |= std::uint32_t(std::min<std::uint64_t>(value, 255)) << (8 * channel);
            }
            destination[std::size_t(y) * std::size_t(nw) + std::size_t(x)] = out;
        }
    }
}

// Looks at no more than two columns and two rows per output pixel, so reductions beyond one half
// skip input pixels entirely.
void resampleFourPoint(const std::uint32_t* source, int sw, int sh, std::uint32_t* destination,
                       int nw, int nh) {
    const float ratioX = float(sw) / float(nw);
    const float ratioY = float(sh) / float(nh);
    for (int y = 0; y < nh; ++y) {
        const float fy = float(y) * ratioY;
        const int y0 = std::min(sh - 1, int(fy));
        // On the last row both neighbours are the same row, so the fraction has no effect there;
        // the columns below work alike.
        const int y1 = std::min(sh - 1, y0 + 1);
        const float ay = fy - float(y0);
        const std::uint32_t* row0 = source + std::size_t(y0) * std::size_t(sw);
        const std::uint32_t* row1 = source + std::size_t(y1) * std::size_t(sw);
        for (int x = 0; x < nw; ++x) {
            // Reducing 5 columns to 2 gives a ratio of 2.5, so output 1 lies halfway between
            // columns 2 and 3. Channel values 10 and 21 there give 15.5, stored as 15.
            const float fx = float(x) * ratioX;
            const int x0 = std::min(sw - 1, int(fx));
            const int x1 = std::min(sw - 1, x0 + 1);
            const float ax = fx - float(x0);
            std::uint32_t out = 0;
            for (int channel = 0; channel < 3; ++channel) {
                const int shift = 8 * channel;
                const float p00 = float(row0[x0] >> shift & 0xff);
                const float p10 = float(row0[x1] >> shift & 0xff);
                const float p01 = float(row1[x0] >> shift & 0xff);
                const float p11 = float(row1[x1] >> shift & 0xff);
                const float top = p00 + (p10 - p00) * ax;
                const float bottom = p01 + (p11 - p01) * ax;
                const float value = top + (bottom - top) * ay;
                out |= std::uint32_t(std::clamp(int(value), 0, 255)) << shift;
            }
            destination[std::size_t(y) * std::size_t(nw) + std::size_t(x)] = out;
        }
    }
}

}  // namespace tavrel::menu
