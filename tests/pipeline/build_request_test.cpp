// SPDX-License-Identifier: GPL-3.0-or-later
// The build page's choices as the driver's request: the build mode and what the burn step needs
// for each destination, the same for the program and tavrel-cli.
#include "pipeline/build_request.h"

#include <gtest/gtest.h>

namespace tavrel::pipeline {
namespace {

using project::DestinationType;
using project::SourceType;

project::BuildSettings choices(SourceType source, DestinationType destination) {
    project::BuildSettings s;
    s.sourceType = source;
    s.destinationType = destination;
    s.sourceFolder = "/media/old disc/";
    s.outputFolder = "/srv/dvd/";
    s.temporaryFolder = "/scratch/t/";
    s.imageFile = "/srv/summer.iso";
    s.dvdLabel = "Summer 2026";
    s.deleteTemporaryFiles = true;
    s.tvMode = TvMode::Pal;
    s.audioFormat = AudioFormat::Mp2;
    return s;
}

TEST(BuildRequestFrom, EachDestinationGetsItsModeAndTarget) {
    struct Case {
        SourceType source;
        DestinationType destination;
        bool recorderFound;
        BuildMode mode;
        bool available;  // what the driver's "No DVD writer available!" check sees
        const char* imagePath;
    };
    const Case cases[] = {
        {SourceType::AudioList, DestinationType::DvdFolder, false, BuildMode::ListToFolder, false,
         ""},
        {SourceType::AudioList, DestinationType::Recorder, true, BuildMode::ListToRecorder, true,
         ""},
        {SourceType::AudioList, DestinationType::Recorder, false, BuildMode::ListToRecorder, false,
         ""},
        {SourceType::DvdFolder, DestinationType::Recorder, true, BuildMode::FolderToRecorder, true,
         ""},
        // An image needs no recorder.
        {SourceType::AudioList, DestinationType::ImageFile, false, BuildMode::ListToRecorder, true,
         "/srv/summer.iso"},
        {SourceType::DvdFolder, DestinationType::ImageFile, false, BuildMode::FolderToRecorder,
         true, "/srv/summer.iso"},
        {SourceType::DvdFolder, DestinationType::DvdFolder, true, BuildMode::FolderToFolder, true,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        const BuildRequest r = buildRequestFrom(choices(c.source, c.destination), c.recorderFound);
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.recorderAvailable, c.available);
        EXPECT_EQ(r.burn.imagePath, c.imagePath);
        // The label and the source folder go along whatever the destination; the kit and the
        // recorder are the front end's.
        EXPECT_EQ(r.burn.discLabel, "Summer 2026");
        EXPECT_EQ(r.burn.sourceFolder, "/media/old disc/");
        EXPECT_EQ(r.burn.kit, nullptr);
        EXPECT_EQ(r.burn.recorder, "");
        EXPECT_EQ(r.outputFolder, "/srv/dvd/");
        EXPECT_EQ(r.temporaryFolder, "/scratch/t/");
        EXPECT_TRUE(r.deleteTemporaryFiles);
        EXPECT_EQ(r.tvMode, TvMode::Pal);
        EXPECT_EQ(r.audioFormat, AudioFormat::Mp2);
    }
}

}  // namespace
}  // namespace tavrel::pipeline
