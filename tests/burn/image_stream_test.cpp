// SPDX-License-Identifier: GPL-3.0-or-later
// The UDF bridge image of VIDEO_TS folders, judged by isoinfo, 7-Zip, udfinfo and libdvdread:
// same files and sizes on both sides, the same extents, DVD-Video order without holes except the
// blank sectors before a BUP, and the authoring run's end-of-set fields agreeing with where the
// image put the files.
#include "burn/image_stream.h"

#include <dvdread/ifo_read.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "authored_disc.h"
#include "base/disc_layout.h"
#include "burn/file_list.h"
#include "burn/image_file.h"
#include "burn/udf_tables.h"
#include "image_readers.h"
#include "verify/disc_navigator.h"
#include "support/temp_folder.h"

namespace tavrel::burn {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

constexpr std::time_t kMadeAt = 1766016000;  // 2025-12-18 00:00:00 UTC

// The mark at the start of every sector of a hand-made file: its name and the sector's number,
// so that a reader pointed at the wrong sector shows it.
std::string sectorMark(const std::string& name, std::uint64_t sector) {
    return name + " sector " + std::to_string(sector);
}

// A file of sectors whole sectors and tailBytes more, marked; sparse when sparse is set (only
// the first and last sector are written).
void writeMarkedFile(const std::string& path, std::uint64_t sectors, int tailBytes = 0,
                     bool sparse = false) {
    const std::string name = fs::path(path).filename().string();
    const std::uint64_t bytes = sectors * 2048 + tailBytes;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes)), 0);
    const std::uint64_t count = (bytes + 2047) / 2048;
    for (std::uint64_t s = 0; s < count; ++s) {
        if (sparse && s != 0 && s != count - 1) continue;
        std::string mark = sectorMark(name, s);
        mark.resize(std::min<std::uint64_t>(mark.size(), bytes - s * 2048));
        ASSERT_EQ(::pwrite(fd, mark.data(), mark.size(), static_cast<off_t>(s * 2048)),
                  static_cast<ssize_t>(mark.size()));
    }
    ::close(fd);
}

std::string readAt(const std::string& path, std::uint64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    const ssize_t n = ::pread(fd, bytes.data(), count, static_cast<off_t>(offset));
    ::close(fd);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

void makeImage(const std::string& folder, const std::string& image, const std::string& label) {
    BurnFileList list = listDiscFolder(folder);
    ASSERT_EQ(list.result, FileListResult::Complete) << list.message;
    ImageStream stream(list.files, {label, kMadeAt});
    const ImageWriteResult written = writeImageFile(stream, image, false, {});
    ASSERT_TRUE(written.written) << written.message;
    EXPECT_EQ(fs::file_size(image), stream.size());
}

std::vector<std::string> namesIn(const std::string& videoTs) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(videoTs))
        names.push_back(entry.path().filename());
    return names;
}

// The files of a folder's VIDEO_TS in DVD-Video order, as its own names say.
bool dvdOrderBefore(const std::string& a, const std::string& b) {
    auto key = [](const std::string& n) {
        // VIDEO_TS.IFO, .VOB, .BUP, then per titleset _0.IFO, _0.VOB, _1.VOB ... _9.VOB, _0.BUP.
        const int set = n.rfind("VTS_", 0) == 0 ? std::stoi(n.substr(4, 2)) : 0;
        const bool bup = n.size() > 4 && n.substr(n.size() - 4) == ".BUP";
        const bool ifo = n.size() > 4 && n.substr(n.size() - 4) == ".IFO";
        const int part = set ? n[7] - '0' : 1;
        return std::tuple(set, bup ? 2 : 1, ifo ? -1 : part);
    };
    return key(a) < key(b);
}

// Everything the independent readers can say about the image of a folder.
void checkImageOfFolder(const std::string& folder, const std::string& image,
                        const std::string& label) {
    const std::string videoTs = folder + "VIDEO_TS/";
    std::vector<std::string> names = namesIn(videoTs);
    std::sort(names.begin(), names.end(), dvdOrderBefore);

    Listing expected = {{"/AUDIO_TS/", {}}, {"/VIDEO_TS/", {}}};
    for (const std::string& name : names)
        expected["/VIDEO_TS/" + name] = {fs::file_size(videoTs + name), 0};
    Listing iso = isoinfoListing(image);
    Listing sevenZip = sevenZipListing(image);
    Listing sizesOnly = iso;
    for (auto& [path, file] : sizesOnly) file.sector = 0;
    EXPECT_EQ(sizesOnly, expected);
    EXPECT_EQ(sevenZip, expected);

    // libdvdread's UDF reader finds each file where the ISO 9660 side says it is.
    const Listing udf = udfListing(image, names);
    ASSERT_EQ(udf.size(), names.size());
    for (const auto& [path, file] : udf) {
        SCOPED_TRACE(path);
        EXPECT_EQ(file, iso[path]);
    }

    // In DVD-Video order, each file begins where the one before it ends, except that at least
    // one error-correction block of blank sectors lies between an IFO and its BUP.
    std::uint64_t next = 0;
    std::map<std::string, std::uint64_t> ifoEnd;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const ListedFile& file = iso["/VIDEO_TS/" + name];
        const std::uint64_t sectors = (file.size + 2047) / 2048;
        if (next) {
            if (name.substr(name.size() - 4) == ".BUP") {
                const std::uint64_t end = ifoEnd[name.substr(0, name.size() - 4) + ".IFO"];
                EXPECT_GE(file.sector - end, 16u);
                EXPECT_TRUE(file.sector == next || file.sector - end == 16u);
            } else {
                EXPECT_EQ(file.sector, next);
            }
        }
        next = file.sector + sectors;
        ifoEnd[name] = next;
        // The bytes at that place are the file's (first and last sector).
        const std::uint64_t start = std::uint64_t(file.sector) * 2048;
        const std::uint64_t last = (sectors - 1) * 2048;
        const std::size_t tail = static_cast<std::size_t>(file.size - last);
        EXPECT_EQ(readAt(image, start, 2048), readAt(videoTs + name, 0, 2048));
        EXPECT_EQ(readAt(image, start + last, tail), readAt(videoTs + name, last, tail));
    }

    const auto info = udfinfo(image);
    EXPECT_EQ(info.at("status"), "0") << info.at("errors");
    EXPECT_EQ(info.at("udfrev"), "1.02");
    EXPECT_EQ(info.at("integrity"), "closed");
    EXPECT_EQ(info.at("label"), label);
    EXPECT_EQ(info.at("numfiles"), std::to_string(names.size()));
    EXPECT_EQ(info.at("numdirs"), "3");
    EXPECT_EQ(info.at("blocks"), std::to_string(fs::file_size(image) / 2048));

    dvd_reader_t* dvd = DVDOpen(image.c_str());
    ASSERT_NE(dvd, nullptr);
    char volume[33] = {};
    ASSERT_EQ(DVDUDFVolumeInfo(dvd, volume, sizeof volume, nullptr, 0), 0);
    EXPECT_EQ(std::string(volume), label);
    DVDClose(dvd);
}

// What a viewer meets playing the disc from the start: at the first still (a menu, when the
// disc has one) the last button is taken, then program after program.
std::vector<std::string> walk(const std::string& disc) {
    verify::DvdNavigator nav;
    EXPECT_TRUE(nav.open(disc)) << nav.error();
    std::vector<std::string> seen;
    auto note = [&](verify::NavEvent event) {
        const verify::NavLocation at = nav.location();
        seen.push_back(verify::toString(event) + " " + verify::toString(at.domain) + " title " +
                       std::to_string(at.title) + " program " + std::to_string(at.program) +
                       " buttons " + std::to_string(nav.buttons().size()));
    };
    verify::NavEvent event = nav.playUntil(verify::NavEvent::NavPack);
    note(event);
    if (!nav.buttons().empty()) nav.activateButton(static_cast<int>(nav.buttons().size()));
    for (int step = 0; step < 12; ++step) {
        event = nav.playToNextProgram(20000);
        note(event);
        if (event == verify::NavEvent::Still)
            nav.skipStill();
        else if (event != verify::NavEvent::CellChange)
            break;
    }
    return seen;
}

std::uint32_t be32At(const std::string& image, std::uint64_t offset) {
    const std::string b = readAt(image, offset, 4);
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[2])) << 8 |
           static_cast<unsigned char>(b[3]);
}

// The sets' own end fields (VMG and VTS 0x0C: last sector of the set, counted from its IFO)
// and the title search table's titleset sectors agree with where the image put the files.
void checkSetFieldsAgree(const std::string& image) {
    Listing iso = isoinfoListing(image);
    auto setEnd = [&](const std::string& ifo, const std::string& bup) {
        SCOPED_TRACE(ifo);
        const ListedFile& i = iso["/VIDEO_TS/" + ifo];
        const ListedFile& b = iso["/VIDEO_TS/" + bup];
        ASSERT_NE(i.sector, 0u);
        const std::uint32_t lastSector =
            b.sector + static_cast<std::uint32_t>((b.size + 2047) / 2048) - 1;
        EXPECT_EQ(be32At(image, std::uint64_t(i.sector) * 2048 + 0x0C), lastSector - i.sector);
    };
    setEnd("VIDEO_TS.IFO", "VIDEO_TS.BUP");
    setEnd("VTS_01_0.IFO", "VTS_01_0.BUP");

    dvd_reader_t* dvd = DVDOpen(image.c_str());
    ASSERT_NE(dvd, nullptr);
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    ASSERT_NE(vmg, nullptr);
    for (int t = 0; t < vmg->tt_srpt->nr_of_srpts; ++t)
        EXPECT_EQ(vmg->tt_srpt->title[t].title_set_sector,
                  iso["/VIDEO_TS/VTS_01_0.IFO"].sector - iso["/VIDEO_TS/VIDEO_TS.IFO"].sector);
    ifoClose(vmg);
    DVDClose(dvd);
}

TEST(UdfCrc, GivesTheStandardsExample) {
    // ECMA-167 1/7.2.6: the CRC of the bytes #70 #6A #77 is #3299.
    const std::uint8_t bytes[] = {0x70, 0x6A, 0x77};
    EXPECT_EQ(udfCrc(bytes, 3), 0x3299);
}

TEST(UdfDString, EightBitWhereItCanSixteenWhereItMust) {
    std::uint8_t field[8];
    putDString(field, sizeof field, "Mü");
    const std::uint8_t latin[8] = {8, 'M', 0xFC, 0, 0, 0, 0, 3};
    EXPECT_EQ(std::memcmp(field, latin, 8), 0);
    putDString(field, sizeof field, "Ωmega");  // 16 bits, three characters fit
    const std::uint8_t wide[8] = {16, 0x03, 0xA9, 0, 'm', 0, 'e', 7};
    EXPECT_EQ(std::memcmp(field, wide, 8), 0);
    putDString(field, sizeof field, "");
    EXPECT_EQ(field[0] | field[7], 0);
}

TEST(UdfTables, FileEntriesAreSingleDirectEntries) {
    // ECMA-167 4/14.6: the ICB tag at byte 16 of a file entry holds the prior recorded number of
    // direct entries (Uint32 at 16), the strategy type (Uint16 at 20) and the maximum number of
    // entries (Uint16 at 24); UDF 1.02 2.3.5.1 asks for strategy 4 with one entry, and Linux
    // refuses to read any other strategy.
    const ImageLayout layout = layOutImage({{"VIDEO_TS.IFO", 2048}, {"VIDEO_TS.BUP", 2048}});
    std::vector<std::uint8_t> tables(std::size_t(layout.dataStart) * 2048, 0);
    writeUdfTables(layout, {"LABEL", kMadeAt}, tables.data());
    int entries = 0;
    for (std::uint32_t s = ImageLayout::kPartitionStart; s < layout.dataStart; ++s) {
        const std::uint8_t* d = tables.data() + std::size_t(s) * 2048;
        if ((d[0] | d[1] << 8) != 261) continue;  // tag identifier of a file entry
        SCOPED_TRACE(s);
        ++entries;
        EXPECT_EQ(d[16] | d[17] << 8 | d[18] << 16 | d[19] << 24, 0);
        EXPECT_EQ(d[20] | d[21] << 8, 4);
        EXPECT_EQ(d[22] | d[23] << 8, 0);
        EXPECT_EQ(d[24] | d[25] << 8, 1);
    }
    EXPECT_EQ(entries, 3 + 2);  // root, VIDEO_TS, AUDIO_TS and the two files
}

TEST(ImageLayout, BlankSectorsOnlyWhereAnIfoAndItsBupWouldShareABlock) {
    struct Case {
        std::uint64_t vobSectors;  // between the IFO and its BUP
        std::uint32_t gap;
    };
    for (const Case c :
         {Case{0, 16}, Case{1, 15}, Case{10, 6}, Case{15, 1}, Case{16, 0}, Case{300, 0}}) {
        SCOPED_TRACE(c.vobSectors);
        std::vector<ImageFileEntry> files = {{"VTS_01_0.IFO", 3 * 2048}};
        if (c.vobSectors) files.push_back({"VTS_01_1.VOB", c.vobSectors * 2048});
        files.push_back({"VTS_01_0.BUP", 3 * 2048});
        const ImageLayout layout = layOutImage(files);
        const PlacedFile& ifo = layout.files.front();
        const PlacedFile& bup = layout.files.back();
        EXPECT_EQ(bup.sector - (ifo.sector + 3), c.vobSectors + c.gap);
        EXPECT_EQ(bup.sector - (ifo.sector + 3) - c.vobSectors,
                  static_cast<std::uint32_t>(
                      base::backupGapSectors(static_cast<long long>(c.vobSectors))));
        EXPECT_EQ(layout.totalSectors, bup.sector + 3 + 1);  // and the closing anchor
    }
}

TEST(ImageStream, HandMadeFolderReadsAlikeEverywhere) {
    TempFolder t;
    const std::string v = t.file("Music/VIDEO_TS/");
    fs::create_directories(v);
    // Lower-case names, as another program may write them; a VOB whose end is no whole sector.
    writeMarkedFile(v + "video_ts.ifo", 3);
    writeMarkedFile(v + "VIDEO_TS.VOB", 20);
    writeMarkedFile(v + "video_ts.bup", 3);
    writeMarkedFile(v + "VTS_01_0.IFO", 5);
    writeMarkedFile(v + "VTS_01_1.VOB", 40, 100);
    writeMarkedFile(v + "VTS_01_2.VOB", 2);
    writeMarkedFile(v + "VTS_01_0.BUP", 5);
    writeMarkedFile(v + "VTS_02_0.IFO", 2);
    writeMarkedFile(v + "VTS_02_0.VOB", 4);
    writeMarkedFile(v + "VTS_02_1.VOB", 3);
    writeMarkedFile(v + "VTS_02_0.BUP", 2);
    const std::string image = t.file("music.iso");
    makeImage(t.file("Music/"), image, "Music");
    for (const char* name : {"video_ts.ifo", "video_ts.bup"})
        fs::rename(v + name, v + std::string(name == std::string("video_ts.ifo") ? "VIDEO_TS.IFO"
                                                                                 : "VIDEO_TS.BUP"));
    checkImageOfFolder(t.file("Music/"), image, "Music");

    const testing::ProcessResult d = testing::runProcess({"isoinfo", "-d", "-i", image});
    EXPECT_NE(d.output.find("Volume id: MUSIC\n"), std::string::npos) << d.output;

    // 7-Zip takes the files out again byte for byte.
    const testing::ProcessResult x = testing::runProcess({"7z", "x", "-o" + t.file("out"), image});
    ASSERT_EQ(x.exitStatus, 0) << x.output;
    for (const std::string& name : namesIn(v))
        EXPECT_EQ(testing::readFile(t.file("out/VIDEO_TS/") + name), testing::readFile(v + name))
            << name;
    EXPECT_TRUE(fs::is_empty(t.file("out/AUDIO_TS")));
}

TEST(ImageStream, ManyTitlesetsRunTheDirectoriesOverSeveralSectors) {
    // 40 titlesets: 162 files, so the UDF directory's entries run across block boundaries and
    // the ISO 9660 directory fills four sectors.
    TempFolder t;
    const std::string v = t.file("many/VIDEO_TS/");
    fs::create_directories(v);
    writeMarkedFile(v + "VIDEO_TS.IFO", 1);
    writeMarkedFile(v + "VIDEO_TS.BUP", 1);
    for (int n = 1; n <= 40; ++n) {
        const std::string base = v + (n < 10 ? "VTS_0" : "VTS_") + std::to_string(n) + "_";
        writeMarkedFile(base + "0.IFO", 1);
        writeMarkedFile(base + "1.VOB", n % 3 + 1);
        writeMarkedFile(base + "2.VOB", 1);
        writeMarkedFile(base + "0.BUP", 1);
    }
    const std::string image = t.file("many.iso");
    makeImage(t.file("many/"), image, "Many");
    checkImageOfFolder(t.file("many/"), image, "Many");
}

// An authored disc's image: read back like its folder, played like it, its sets' fields right.
void checkAuthoredDisc(const std::vector<int>& albums, bool pal, author::Audio audio,
                       const std::string& label) {
    TempFolder t;
    author::DiscMedia media(t, pal, audio);
    const std::string folder = t.file("disc/");
    authorDisc(media, folder, albums);
    const std::string image = t.file("disc.iso");
    makeImage(folder + "VIDEO_TS/", image, label);
    checkImageOfFolder(folder, image, label);
    checkSetFieldsAgree(image);
    const std::vector<std::string> fromFolder = walk(folder);
    EXPECT_GE(fromFolder.size(), 5u);
    EXPECT_EQ(walk(image), fromFolder);
}

TEST(ImageStream, AuthoredDemoDiscPlaysLikeItsFolder) {
    checkAuthoredDisc({7, 3}, false, author::Audio::Ac3, "demo");
}

TEST(ImageStream, NinetyNineSongDisc) {
    checkAuthoredDisc({99}, true, author::Audio::Mp2, "99 songs");
}

TEST(ImageStream, DiscOverOneGigabyteWithTwoTitleVobs) {
    TempFolder t;
    const std::string v = t.file("big/VIDEO_TS/");
    fs::create_directories(v);
    writeMarkedFile(v + "VIDEO_TS.IFO", 3);
    writeMarkedFile(v + "VIDEO_TS.BUP", 3);
    writeMarkedFile(v + "VTS_01_0.IFO", 9);
    writeMarkedFile(v + "VTS_01_1.VOB", kMaxImageFileBytes / 2048, 0, true);
    writeMarkedFile(v + "VTS_01_2.VOB", 5000, 0, true);
    writeMarkedFile(v + "VTS_01_0.BUP", 9);
    const std::string image = t.file("big.iso");
    makeImage(t.file("big/"), image, "Big");
    EXPECT_GT(fs::file_size(image), 1ull << 30);
    checkImageOfFolder(t.file("big/"), image, "Big");
}

}  // namespace
}  // namespace tavrel::burn
