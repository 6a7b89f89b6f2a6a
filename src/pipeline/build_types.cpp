#include "pipeline/build_types.h"

namespace tavrel::pipeline {

int BuildDisc::songCount() const {
    int count = 0;
    for (const BuildAlbum& album : albums) count += static_cast<int>(album.songs.size());
    return count;
}

double BuildDisc::totalDuration() const {
    double total = 0.0;
    for (const BuildAlbum& album : albums)
        for (const BuildSong& song : album.songs) total += song.duration;
    return total;
}

const char* audioFormatName(AudioFormat format) {
    switch (format) {
        case AudioFormat::Lpcm:
            return "LPCM";
        case AudioFormat::Ac3:
            return "AC3";
        case AudioFormat::Mp2:
            return "MP2";
    }
    return "MP2";
}

const char* audioExtension(AudioFormat format) {
    switch (format) {
        case AudioFormat::Lpcm:
            return ".wav";
        case AudioFormat::Ac3:
            return ".ac3";
        case AudioFormat::Mp2:
            return ".mp2";
    }
    return ".mp2";
}

}  // namespace tavrel::pipeline
