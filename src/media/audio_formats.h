// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio files the program takes: the containers the probe and the conversion open, and the
// file-name extensions that stand for them. One table, so a folder scan, the command line and a
// file dialog's "all support files" filter accept the same files. Nothing here throws.
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::media {

// Every extension of the table, lower case with its dot (".mp3", ".flac", ...), in table order.
const std::vector<std::string>& audioFileExtensions();

// True when the name ends in one of audioFileExtensions(), in any case.
bool isAudioFileName(std::string_view name);

// The audio files directly inside folder (regular files only), in name order.
std::vector<std::string> audioFilesIn(const std::string& folder);
// What a drop of files and folders adds: files as they are, a folder as its audio files.
std::vector<std::string> expandDroppedPaths(const std::vector<std::string>& paths);

// FFmpeg's names of the containers, comma-separated: the demuxers an outside file may reach.
const char* acceptedContainers();

}  // namespace tavrel::media
