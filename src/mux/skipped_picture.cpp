// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux/skipped_picture.h"

namespace tavrel::mux {
namespace {

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            m_byte = static_cast<uint8_t>(m_byte << 1 | ((value >> i) & 1));
            if (++m_count == 8) flushByte();
        }
    }
    // Zero bits up to the next byte, as next_start_code() has them.
    void align() {
        while (m_count != 0) put(0, 1);
    }
    void startCode(uint8_t code) {
        align();
        // Byte by byte: GCC 12 at -O3 misreads a vector insert of a list as an overflow.
        for (uint8_t byte : {uint8_t(0x00), uint8_t(0x00), uint8_t(0x01), code})
            m_out.push_back(byte);
    }

private:
    void flushByte() {
        m_out.push_back(m_byte);
        m_byte = 0;
        m_count = 0;
    }

    std::vector<uint8_t>& m_out;
    uint8_t m_byte = 0;
    int m_count = 0;
};

// macroblock_address_increment, table B-1, with macroblock_escape for each 33 beyond.
void putAddressIncrement(BitWriter& bits, int increment) {
    struct Code {
        uint32_t bits;
        int length;
    };
    static const Code kCodes[34] = {
        {0, 0},       {0x1, 1},     {0x3, 3},     {0x2, 3},     {0x3, 4},     {0x2, 4},
        {0x3, 5},     {0x2, 5},     {0x7, 7},     {0x6, 7},     {0xB, 8},     {0xA, 8},
        {0x9, 8},     {0x8, 8},     {0x7, 8},     {0x6, 8},     {0x17, 10},   {0x16, 10},
        {0x15, 10},   {0x14, 10},   {0x13, 10},   {0x12, 10},   {0x23, 11},   {0x22, 11},
        {0x21, 11},   {0x20, 11},   {0x1F, 11},   {0x1E, 11},   {0x1D, 11},   {0x1C, 11},
        {0x1B, 11},   {0x1A, 11},   {0x19, 11},   {0x18, 11},
    };
    for (; increment > 33; increment -= 33) bits.put(0x8, 11);  // 0000 0001 000
    bits.put(kCodes[increment].bits, kCodes[increment].length);
}

// A P macroblock "MC, not coded" (macroblock_type 001) with a zero forward motion vector
// (motion_code 0 is the single bit 1, horizontally and vertically).
void putRepeatedMacroblock(BitWriter& bits, int increment) {
    putAddressIncrement(bits, increment);
    bits.put(0x1, 3);
    bits.put(0x3, 2);
}

}  // namespace

std::vector<uint8_t> skippedPicture(const SkippedPictureFormat& format, int temporalReference) {
    std::vector<uint8_t> out;
    BitWriter bits(out);
    const int mbWidth = (format.width + 15) / 16;
    // An interlaced MPEG-2 frame counts its macroblock rows in pairs of fields.
    const int mbHeight = format.mpeg2 && !format.progressiveSequence
                             ? 2 * ((format.height + 31) / 32)
                             : (format.height + 15) / 16;

    bits.startCode(0x00);
    bits.put(static_cast<uint32_t>(temporalReference) & 0x3FF, 10);
    bits.put(2, 3);       // P picture
    bits.put(0xFFFF, 16);  // vbv_delay unused
    bits.put(0, 1);        // full_pel_forward_vector
    // MPEG-2 keeps its f_codes in the extension and asks for 111 here.
    bits.put(format.mpeg2 ? 7 : 1, 3);
    bits.put(0, 1);  // extra_bit_picture
    if (format.mpeg2) {
        bits.startCode(0xB5);
        bits.put(8, 4);           // picture coding extension
        bits.put(0x11FF, 16);     // forward f_codes 1, 1; backward unused (15, 15)
        bits.put(0, 2);           // intra_dc_precision
        bits.put(3, 2);           // frame picture
        bits.put(0, 1);           // top_field_first
        bits.put(1, 1);           // frame_pred_frame_dct: no motion type or DCT type to code
        bits.put(0, 5);           // concealment, q_scale_type, intra_vlc, alternate_scan, rff
        bits.put(1, 1);           // chroma_420_type, equal to progressive_frame
        bits.put(1, 1);           // progressive_frame
        bits.put(0, 1);           // composite_display_flag
    }
    for (int row = 0; row < mbHeight; ++row) {
        bits.startCode(static_cast<uint8_t>(row + 1));
        bits.put(1, 5);  // quantiser scale, unused without coefficients
        bits.put(0, 1);  // extra_bit_slice
        // A slice cannot start or end with a skipped macroblock: code the first and the last.
        putRepeatedMacroblock(bits, 1);
        if (mbWidth > 1) putRepeatedMacroblock(bits, mbWidth - 1);
    }
    bits.align();
    return out;
}

}  // namespace tavrel::mux
