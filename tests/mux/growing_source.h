// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A byte source that behaves as a song still being converted: it makes its bytes in small
// irregular pieces only when a read or sizeUpTo needs them, keeps only the kMaxReadBehind bytes
// before the furthest point it was asked for, and fails the test when asked its size() or for
// bytes it has let go (then it also throws FatalError, as a real one would refuse).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "mux/byte_source.h"

namespace tavrel::mux::testing {

class GrowingSource : public ByteSource {
public:
    // What the test can look at once the multiplexer has destroyed the source.
    struct Record {
        uint64_t letGo = 0;  // bytes dropped from the front of the window
    };

    // Pieces of 1 to `largestPiece` bytes.
    GrowingSource(std::vector<uint8_t> bytes, std::string name, Record& record,
                  uint32_t largestPiece = 3001)
        : m_all(std::move(bytes)),
          m_name(std::move(name)),
          m_record(record),
          m_largestPiece(largestPiece) {}

    uint64_t size() const override {
        ADD_FAILURE() << m_name << ": size() asked of a source still being produced";
        return 0;
    }
    const std::string& name() const override { return m_name; }

    uint64_t sizeUpTo(uint64_t limit) override {
        produce(limit);
        reach(limit);
        return std::min(m_produced, limit);
    }

    size_t readAt(uint64_t offset, uint8_t* out, size_t count) override {
        if (offset + kMaxReadBehind < m_furthest) {
            ADD_FAILURE() << m_name << ": read at byte " << offset << ", " << m_furthest - offset
                          << " bytes behind the furthest point asked for";
            base::fatal("ERR:  %s: byte %llu is gone\n", m_name.c_str(),
                        static_cast<unsigned long long>(offset));
        }
        produce(offset + count);
        size_t n = 0;
        if (offset < m_produced) {
            n = static_cast<size_t>(std::min<uint64_t>(count, m_produced - offset));
            std::memcpy(out, m_window.data() + (offset - m_windowStart), n);
        }
        reach(offset + count);
        return n;
    }

private:
    static constexpr uint64_t kDropStep = 256 * 1024;  // erasing a vector's front is not free

    void produce(uint64_t end) {
        while (m_produced < end && m_produced < m_all.size()) {
            m_seed = m_seed * 1103515245u + 12345u;
            const uint64_t piece =
                std::min<uint64_t>(1 + (m_seed >> 16) % m_largestPiece, m_all.size() - m_produced);
            m_window.insert(m_window.end(), m_all.begin() + m_produced,
                            m_all.begin() + m_produced + piece);
            m_produced += piece;
        }
    }

    // Lets go of what lies more than kMaxReadBehind before the furthest point.
    void reach(uint64_t end) {
        m_furthest = std::max(m_furthest, end);
        const uint64_t keepFrom =
            std::min(m_produced, m_furthest > kMaxReadBehind ? m_furthest - kMaxReadBehind : 0);
        if (keepFrom < m_windowStart + kDropStep) return;
        const uint64_t drop = keepFrom - m_windowStart;
        m_window.erase(m_window.begin(), m_window.begin() + static_cast<ptrdiff_t>(drop));
        m_windowStart += drop;
        m_record.letGo += drop;
    }

    std::vector<uint8_t> m_all;  // what the conversion will have made
    std::string m_name;
    Record& m_record;
    uint32_t m_largestPiece;
    std::vector<uint8_t> m_window;  // bytes [m_windowStart, m_produced)
    uint64_t m_windowStart = 0;
    uint64_t m_produced = 0;
    uint64_t m_furthest = 0;
    uint32_t m_seed = 2024;
};

}  // namespace tavrel::mux::testing
