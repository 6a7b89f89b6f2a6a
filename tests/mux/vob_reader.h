// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program-stream reader written for the tests from ISO/IEC 13818-1 alone, so the
// multiplexer's output is judged by code that shares nothing with it: packs, their SCR, the
// system header's buffer bounds, and every packet with its PES fields and payload.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavrel::mux::testing {

struct VobPacket {
    uint8_t streamId = 0;
    uint8_t substream = 0;  // private stream 1: the first payload byte
    size_t offset = 0;      // of the start code inside the pack
    size_t length = 0;      // whole packet, start code included
    bool hasPts = false, hasDts = false, hasBuffer = false;
    int64_t pts = 0, dts = 0;  // 90 kHz
    uint32_t bufferBytes = 0;
    size_t payloadOffset = 0;  // inside the pack: first byte after the PES header
    size_t payloadLength = 0;
};

struct VobPack {
    int64_t scr = 0;  // 27 MHz
    uint32_t muxRate = 0;
    bool systemHeader = false;
    std::vector<VobPacket> packets;
    bool endCode = false;  // 00 00 01 B9 right after the last packet
    bool valid = false;    // the packets fill the 2048 bytes exactly (end code included)
};

struct Vob {
    std::string bytes;
    std::vector<VobPack> packs;
    std::map<uint8_t, uint32_t> bounds;  // system header: stream id -> bytes

    const uint8_t* pack(size_t i) const {
        return reinterpret_cast<const uint8_t*>(bytes.data()) + i * 2048;
    }
    bool isNavigation(size_t i) const {
        const auto& p = packs[i];
        return p.systemHeader && p.packets.size() == 2 && p.packets[0].streamId == 0xBF &&
               p.packets[0].offset == 38 && p.packets[1].offset == 1024;
    }
};

inline int64_t readTimeStamp(const uint8_t* p) {
    return (int64_t{p[0] & 0x0E} << 29) | (int64_t{p[1]} << 22) | (int64_t{p[2] & 0xFE} << 14) |
           (int64_t{p[3]} << 7) | (p[4] >> 1);
}

inline Vob parseVob(const std::string& bytes) {
    Vob vob;
    vob.bytes = bytes;
    const auto* all = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t base = 0; base + 2048 <= bytes.size(); base += 2048) {
        const uint8_t* b = all + base;
        VobPack pack;
        if (!(b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA)) {
            vob.packs.push_back(pack);
            continue;
        }
        int64_t scrBase = (int64_t{b[4] & 0x38} << 27) | (int64_t{b[4] & 0x03} << 28) |
                          (int64_t{b[5]} << 20) | (int64_t{b[6] & 0xF8} << 12) |
                          (int64_t{b[6] & 0x03} << 13) | (int64_t{b[7]} << 5) | (b[8] >> 3);
        int64_t ext = ((b[8] & 0x03) << 7) | (b[9] >> 1);
        pack.scr = scrBase * 300 + ext;
        pack.muxRate = (uint32_t{b[10]} << 14) | (b[11] << 6) | (b[12] >> 2);
        size_t at = 14 + (b[13] & 7);
        if (b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 1 && b[at + 3] == 0xBB) {
            pack.systemHeader = true;
            size_t length = (b[at + 4] << 8) | b[at + 5];
            for (size_t e = at + 12; e + 3 <= at + 6 + length; e += 3) {
                bool scale = (b[e + 1] & 0x20) != 0;
                uint32_t size = ((b[e + 1] & 0x1F) << 8) | b[e + 2];
                vob.bounds[b[e]] = size * (scale ? 1024 : 128);
            }
            at += 6 + length;
        }
        while (at + 4 <= 2048 && b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 1) {
            if (b[at + 3] == 0xB9) {
                pack.endCode = true;
                at += 4;
                break;
            }
            if (at + 6 > 2048) break;
            VobPacket packet;
            packet.streamId = b[at + 3];
            packet.offset = at;
            packet.length = 6 + ((b[at + 4] << 8) | b[at + 5]);
            if (at + packet.length > 2048) break;
            size_t payload = at + 6;
            const uint8_t id = packet.streamId;
            if (id == 0xBD || (id >= 0xC0 && id <= 0xEF)) {
                const uint8_t flags = b[at + 7];
                const size_t headerLength = b[at + 8];
                const uint8_t* o = b + at + 9;
                if (flags & 0x80) {
                    packet.hasPts = true;
                    packet.pts = readTimeStamp(o);
                    o += 5;
                }
                if (flags & 0x40) {
                    packet.hasDts = true;
                    packet.dts = readTimeStamp(o);
                    o += 5;
                }
                if (flags & 0x01) {
                    const uint8_t ext = *o++;
                    if (ext & 0x10) {
                        packet.hasBuffer = true;
                        bool scale = (o[0] & 0x20) != 0;
                        packet.bufferBytes = (((o[0] & 0x1F) << 8) | o[1]) * (scale ? 1024 : 128);
                    }
                }
                payload = at + 9 + headerLength;
                if (id == 0xBD) packet.substream = b[payload];
            }
            packet.payloadOffset = payload;
            packet.payloadLength = at + packet.length - payload;
            pack.packets.push_back(packet);
            at += packet.length;
        }
        pack.valid = at == 2048;
        vob.packs.push_back(pack);
    }
    return vob;
}

}  // namespace tavrel::mux::testing
