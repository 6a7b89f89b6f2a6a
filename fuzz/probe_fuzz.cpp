// Probing outside audio and video files: any bytes must come back as a length or as "no play
// length", without a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>

#include "media/probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tavrel::media::ProbeResult result = tavrel::media::probeMemory({data, size});
    // Either both are set or neither is.
    if ((result.sampleCount > 0) != (result.sampleRate > 0)) __builtin_trap();
    if (result.sampleCount < 0 || result.sampleRate < 0) __builtin_trap();
    return 0;
}
