// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/wmf_decoder.h"

// clang-format off
#include <libwmf/api.h>
#include <libwmf/gd.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "menu/image.h"
#include "menu/image_reader.h"

namespace tavrel::menu {

namespace {

// Decodes a Windows metafile by rewriting it and letting libwmf draw it into memory. prepare()
// checks the records and builds a plain metafile with a magenta fill; the Input functions serve
// those bytes to libwmf, while the budget functions count its allocations. decodeWmf() then scans
// for the bounding box, settles the size in pixels, plays the records and copies the canvas into
// the image. The scan has to come before the play, which needs its box, and the budget must
// outlive the libwmf handle, whose destruction still frees through it.
constexpr std::uint32_t kPlaceableKey = 0x9ac6cdd7;
constexpr double kScreenDpi = 96.0;
constexpr int kMaxSide = 4000;
// libwmf's own allocations (object tables, the canvas) for one file.
constexpr std::size_t kMaxWmfMemory = 512u * 1024 * 1024;

// Record function numbers: prepare() steps over the mapping and background ones at the start,
// stops at kEof, and writes the others itself for the fill.
enum Record : std::uint16_t {
    kEof = 0x0000,
    kSaveDc = 0x001e,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSelectObject = 0x012d,
    kRestoreDc = 0x0127,
    kDeleteObject = 0x01f0,
    kSetBkColor = 0x0201,
    kSetWindowOrg = 0x020b,
    kSetWindowExt = 0x020c,
    kSetViewportOrg = 0x020d,
    kSetViewportExt = 0x020e,
    kCreatePen = 0x02fa,
    kCreateBrush = 0x02fc,
    kRectangle = 0x041b,
};

// Returns false so that a caller can set the error and leave in one statement.
bool fail(Image& image, const char* text) {
    image.setLastError(text);
    return false;
}

// Low byte first, as metafiles store words; a negative value keeps its low 16 bits, so -2 becomes
// FE FF.
void put16(std::vector<std::uint8_t>& out, int value) {
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, int(value & 0xffff));
    put16(out, int(value >> 16));
}

// Window origin plus extent can reach 65534, beyond a 16-bit coordinate; clamping keeps such a
// corner at the edge instead of wrapping it to the other side.
std::int16_t clamp16(int value) { return std::int16_t(std::clamp(value, -32768, 32767)); }

// The metafile again, checked record by record and cut after its end record, with a magenta
// rectangle over the picture's frame drawn before anything else: libwmf's canvas starts with a
// colour of its own choosing, and the transparent colour must be the background.
struct Prepared {
    std::vector<std::uint8_t> bytes;
    // When false, the two sizes below stay 0 and decodeWmf() takes the size from the scanned box.
    bool placeable = false;
    int widthPixels = 0;
    int heightPixels = 0;
};

// The result is a new header, the leading mapping records, the fill, then the rest through the end
// record. A placeable header is used for its size and frame but not copied, so libwmf is given a
// plain metafile either way.
bool prepare(std::span<const std::uint8_t> bytes, Prepared& out, Image& image) {
    ImageReader in(bytes);
    std::size_t headerStart = 0;
    int frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
    bool haveFrame = false;
    if (in.le32() == kPlaceableKey) {
        in.le16();
        frameLeft = std::int16_t(in.le16());
        frameTop = std::int16_t(in.le16());
        frameRight = std::int16_t(in.le16());
        frameBottom = std::int16_t(in.le16());
        const int inch = in.le16();
        if (in.overrun()) return fail(image, "corrupted WMF");
        // inch is a divisor below, and a frame with two equal edges has no area to show.
        if (inch == 0 || frameLeft == frameRight || frameTop == frameBottom)
            return fail(image, "corrupted WMF");
        out.placeable = true;
        haveFrame = true;
        // A frame 1440 units wide at 1440 units per inch gives 96 pixels. The edges may be stored
        // in either order, hence the absolute value.
        out.widthPixels = int(std::abs(frameRight - frameLeft) * kScreenDpi / inch);
        out.heightPixels = int(std::abs(frameBottom - frameTop) * kScreenDpi / inch);
        headerStart = 22;
    }
    // The key test has already used four bytes, so reading starts again at the plain header: at 0,
    // or at 22 behind the placeable one.
    in.seek(headerStart);
    const int type = in.le16();
    const int headerWords = in.le16();
    in.le16();
    in.le32();
    const int objects = in.le16();
    const std::uint32_t maxRecord = in.le32();
    in.le16();
    // Nine words are the 18 bytes skipped to reach the first record.
    if (in.overrun() || (type != 1 && type != 2) || headerWords != 9)
        return fail(image, "Not a WMF");

    // Walk the records; the fill goes after the leading mapping records, so it covers the
    // window the picture sets up for itself.
    const std::size_t recordsStart = headerStart + 18;
    // 0 means not found yet; it cannot be a real place, as records start at 18 or later.
    std::size_t insertAt = 0;
    std::size_t end = 0;
    int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
    bool haveWindow = false;
    in.seek(recordsStart);
    for (;;) {
        const std::size_t start = in.position();
        const std::uint32_t words = in.le32();
        const int function = in.le16();
        // A record's size counts 16-bit words, including the three for size and function. Fewer
        // than three could keep the loop from moving on. Halving the bytes left, rather than
        // doubling words, avoids overflow, and the overrun test comes first so that the
        // subtraction cannot wrap.
        if (in.overrun() || words < 3 || words > (bytes.size() - start) / 2)
            return fail(image, "corrupted WMF");
        const std::size_t next = start + std::size_t(words) * 2;
        if (insertAt == 0) {
            switch (function) {
                case kSetWindowOrg:
                case kSetWindowExt: {
                    // Metafile parameters are stored last one first, so y precedes x.
                    const int y = std::int16_t(in.le16());
                    const int x = std::int16_t(in.le16());
                    // Three words of record head and two parameters; in a shorter record, the
                    // values just read would belong to the next one.
                    if (in.overrun() || words < 5) return fail(image, "corrupted WMF");
                    if (function == kSetWindowOrg) {
                        windowX = x;
                        windowY = y;
                    } else {
                        windowWidth = x;
                        windowHeight = y;
                        haveWindow = true;
                    }
                    break;
                }
                case kSetMapMode:
                case kSetViewportOrg:
                case kSetViewportExt:
                case kSetBkMode:
                case kSetBkColor:
                    break;
                // The first record that is not plain setup fixes the place of the fill; window
                // records after it no longer affect the frame.
                default:
                    insertAt = start;
            }
        }
        // Moves on by the declared size, however many parameters were read above.
        in.seek(next);
        // The only way out of the loop without failing: a file that has no end record runs into
        // the size check above.
        if (function == kEof) {
            end = next;
            if (insertAt == 0) insertAt = start;
            break;
        }
    }

    // The fill is drawn in the window's coordinates, so the window replaces the placeable frame.
    // With neither, no fill is written.
    if (haveWindow) {
        frameLeft = windowX;
        frameTop = windowY;
        frameRight = windowX + windowWidth;
        frameBottom = windowY + windowHeight;
        haveFrame = true;
    }
    std::vector<std::uint8_t>& result = out.bytes;
    result.assign(bytes.begin() + std::ptrdiff_t(recordsStart),
                  bytes.begin() + std::ptrdiff_t(insertAt));
    if (haveFrame) {
        // Saves the drawing state, so that the fill's brush and pen do not stay selected for the
        // picture.
        put32(result, 3);
        put16(result, kSaveDc);
        put32(result, 7);  // solid magenta brush
        // New objects take the lowest free slot, and the file's own have not been created yet: the
        // brush gets 0 and the pen 1, the numbers used by the select and delete records below.
        put16(result, kCreateBrush);
        put16(result, 0);
        put32(result, kMagenta);
        put16(result, 0);
        put32(result, 4);
        put16(result, kSelectObject);
        put16(result, 0);
        put32(result, 8);  // null pen
        // Without an outline pen, the rectangle is magenta up to its edge.
        put16(result, kCreatePen);
        put16(result, 5);
        put32(result, 0);
        put32(result, 0);
        put32(result, 4);
        put16(result, kSelectObject);
        put16(result, 1);
        put32(result, 7);
        put16(result, kRectangle);
        // Parameters again run backwards: bottom, right, top, left. Bottom and right get 1 more
        // because a rectangle leaves out those edges; min and max put the corners in order when an
        // extent is negative.
        put16(result, clamp16(std::max(frameTop, frameBottom) + 1));
        put16(result, clamp16(std::max(frameLeft, frameRight) + 1));
        put16(result, clamp16(std::min(frameTop, frameBottom)));
        put16(result, clamp16(std::min(frameLeft, frameRight)));
        put32(result, 4);
        put16(result, kRestoreDc);
        // -1 as a 16-bit value: the state saved last. Restoring comes before deleting, so neither
        // object is still selected when it goes.
        put16(result, 0xffff);
        put32(result, 4);
        // Frees slots 0 and 1, so the file's objects get the numbers its own select records
        // expect.
        put16(result, kDeleteObject);
        put16(result, 0);
        put32(result, 4);
        put16(result, kDeleteObject);
        put16(result, 1);
    }
    result.insert(result.end(), bytes.begin() + std::ptrdiff_t(insertAt),
                  bytes.begin() + std::ptrdiff_t(end));

    // A fresh plain header: the fill's two objects come before the file's own.
    std::vector<std::uint8_t> header;
    put16(header, 1);
    put16(header, 9);
    put16(header, 0x0300);
    // The whole metafile in words, which is why the header is built last: 100 bytes of records
    // give (100 + 18) / 2 = 59.
    put32(header, std::uint32_t((result.size() + 18) / 2));
    // Room for the fill's brush and pen on top of the file's count, held to what the 16-bit field
    // can store.
    put16(header, std::min(objects + 2, 65535));
    // The pen record, at 8 words, is the longest one added.
    put32(header, std::max<std::uint32_t>(maxRecord, 8));
    put16(header, 0);
    result.insert(result.begin(), header.begin(), header.end());
    return true;
}

// A read position over bytes owned by someone else; they must stay alive and unchanged while
// libwmf reads.
struct Input {
    const std::vector<std::uint8_t>* bytes;
    long position;
};

int readByte(void* context) {
    auto* input = static_cast<Input*>(context);
    if (input->position >= long(input->bytes->size())) return EOF;
    // The unsigned byte becomes an int from 0 to 255, so 0xFF is not mistaken for EOF.
    return (*input->bytes)[std::size_t(input->position++)];
}

int seekTo(void* context, long position) {
    auto* input = static_cast<Input*>(context);
    // The position just past the last byte is allowed, and the next read there gives EOF. A
    // refused seek leaves the position alone.
    if (position < 0 || position > long(input->bytes->size())) return -1;
    input->position = position;
    return 0;
}

long tellPosition(void* context) { return static_cast<Input*>(context)->position; }

// Allocations carry their size in front so the total can be held below kMaxWmfMemory.
struct Budget {
    // Sum of the sizes asked for, without the prefixes; it stays at or below kMaxWmfMemory, so the
    // subtractions from that limit cannot wrap.
    std::size_t used = 0;
};
// More than a size_t needs, so that the pointer handed out keeps the 16-byte alignment malloc
// gives on common 64-bit platforms.
constexpr std::size_t kPrefix = 16;

void* budgetMalloc(void* context, std::size_t size) {
    auto* budget = static_cast<Budget*>(context);
    // Comparing with what is left avoids an overflowing sum, and bounds size before the prefix is
    // added.
    if (size > kMaxWmfMemory - budget->used) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kPrefix));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    budget->used += size;
    return block + kPrefix;
}

void budgetFree(void* context, void* memory) {
    if (!memory) return;
    // Steps back to the start of the real block, the only address free() accepts.
    auto* block = static_cast<unsigned char*>(memory) - kPrefix;
    std::size_t size;
    std::memcpy(&size, block, sizeof size);
    static_cast<Budget*>(context)->used -= size;
    std::free(block);
}

void* budgetRealloc(void* context, void* memory, std::size_t size) {
    if (!memory) return budgetMalloc(context, size);
    auto* budget = static_cast<Budget*>(context);
    auto* block = static_cast<unsigned char*>(memory) - kPrefix;
    std::size_t old;
    // Read before realloc, which may move the block and release the old one.
    std::memcpy(&old, block, sizeof old);
    // Only growth is charged: with 450 MiB in use, going from 300 to 400 needs 100 and is refused,
    // as 62 are left. The old block then remains valid and counted.
    if (size > old && size - old > kMaxWmfMemory - budget->used) return nullptr;
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kPrefix));
    if (!grown) return nullptr;
    std::memcpy(grown, &size, sizeof size);
    budget->used = budget->used - old + size;
    return grown + kPrefix;
}

#define TAVREL_FONT_DIR "/usr/share/fonts/truetype/liberation2/"
// Writable arrays, because libwmf's structures take plain char pointers.
char kTimes[] = "Times-Roman", kTimesI[] = "Times-Italic", kTimesB[] = "Times-Bold",
     kTimesBI[] = "Times-BoldItalic", kHelv[] = "Helvetica", kHelvI[] = "Helvetica-Oblique",
     kHelvB[] = "Helvetica-Bold", kHelvBI[] = "Helvetica-BoldOblique", kCour[] = "Courier",
     kCourI[] = "Courier-Oblique", kCourB[] = "Courier-Bold", kCourBI[] = "Courier-BoldOblique";
char kSerif[] = TAVREL_FONT_DIR "LiberationSerif-Regular.ttf",
     kSerifI[] = TAVREL_FONT_DIR "LiberationSerif-Italic.ttf",
     kSerifB[] = TAVREL_FONT_DIR "LiberationSerif-Bold.ttf",
     kSerifBI[] = TAVREL_FONT_DIR "LiberationSerif-BoldItalic.ttf",
     kSans[] = TAVREL_FONT_DIR "LiberationSans-Regular.ttf",
     kSansI[] = TAVREL_FONT_DIR "LiberationSans-Italic.ttf",
     kSansB[] = TAVREL_FONT_DIR "LiberationSans-Bold.ttf",
     kSansBI[] = TAVREL_FONT_DIR "LiberationSans-BoldItalic.ttf",
     kMono[] = TAVREL_FONT_DIR "LiberationMono-Regular.ttf",
     kMonoI[] = TAVREL_FONT_DIR "LiberationMono-Italic.ttf",
     kMonoB[] = TAVREL_FONT_DIR "LiberationMono-Bold.ttf",
     kMonoBI[] = TAVREL_FONT_DIR "LiberationMono-BoldItalic.ttf";
char kFontDir[] = TAVREL_FONT_DIR;
// The null entry ends the list, as the row of nulls does in the table below.
char* kFontDirs[] = {kFontDir, nullptr};
// libwmf maps every face name to one of the PostScript base fonts; these are their files.
wmfMapping kPostScriptFiles[] = {
    {kTimes, kSerif, FT_ENCODING_NONE},   {kTimesI, kSerifI, FT_ENCODING_NONE},
    {kTimesB, kSerifB, FT_ENCODING_NONE}, {kTimesBI, kSerifBI, FT_ENCODING_NONE},
    {kHelv, kSans, FT_ENCODING_NONE},     {kHelvI, kSansI, FT_ENCODING_NONE},
    {kHelvB, kSansB, FT_ENCODING_NONE},   {kHelvBI, kSansBI, FT_ENCODING_NONE},
    {kCour, kMono, FT_ENCODING_NONE},     {kCourI, kMonoI, FT_ENCODING_NONE},
    {kCourB, kMonoB, FT_ENCODING_NONE},   {kCourBI, kMonoBI, FT_ENCODING_NONE},
    {nullptr, nullptr, FT_ENCODING_NONE}};

struct ApiCloser {
    void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};

// An enhanced metafile starts with a record of type 1 and has " EMF" at byte 40, so 44 bytes are
// needed to tell.
bool isEnhancedMetafile(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 44 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0 &&
           std::memcmp(bytes.data() + 40, " EMF", 4) == 0;
}

}  // namespace

bool decodeWmf(std::span<const std::uint8_t> bytes, Image& image) {
    // Tested first to give a helpful message: prepare() would find 0 where it wants 9 header words
    // and say only that this is no WMF.
    if (isEnhancedMetafile(bytes))
        return fail(image, "Enhanced metafiles (EMF) are not supported; save the picture as WMF");
    Prepared prepared;
    if (!prepare(bytes, prepared, image)) return false;

    Budget budget;
    wmfAPI_Options options;
    // Fields not set below are then null rather than indeterminate.
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    options.context = &budget;
    options.malloc = budgetMalloc;
    options.realloc = budgetRealloc;
    options.free = budgetFree;
    options.fontdirs = kFontDirs;
    options.font.ps = kPostScriptFiles;
    // libwmf looks at an option field only when its flag is given, so a new field above needs its
    // flag here.
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_ALLOC | WMF_OPT_IGNORE_NONFATAL |
                                WMF_OPT_FONTDIRS | WMF_OPT_FONTMAP | WMF_OPT_NO_ERROR |
                                WMF_OPT_NO_DEBUG;
    wmfAPI* raw = nullptr;
    if (wmf_api_create(&raw, flags, &options) != wmf_E_None) {
        // A failed create can still leave a handle, which nothing owns yet.
        if (raw) wmf_api_destroy(raw);
        return fail(image, "libwmf could not start");
    }
    // From here on, each return destroys the handle. It is declared after budget, so it goes first
    // and can still free through it.
    std::unique_ptr<wmfAPI, ApiCloser> api(raw);
    Input input{&prepared.bytes, 0};
    if (wmf_bbuf_input(api.get(), readByte, seekTo, tellPosition, &input) != wmf_E_None)
        return fail(image, "corrupted WMF");
    wmfD_Rect bbox;
    // Runs through the records without drawing, to find the box they cover.
    if (wmf_scan(api.get(), 0, &bbox) != wmf_E_None) return fail(image, "corrupted WMF");
    // libwmf divides by the box's sides when it maps coordinates.
    if (!(bbox.BR.x - bbox.TL.x > 0.0f) || !(bbox.BR.y - bbox.TL.y > 0.0f) ||
        !std::isfinite(bbox.BR.x - bbox.TL.x) || !std::isfinite(bbox.BR.y - bbox.TL.y))
        return fail(image, "corrupted WMF");
    double width = prepared.widthPixels;
    double height = prepared.heightPixels;
    if (!prepared.placeable) {
        // Scan boxes are in points.
        width = double(bbox.BR.x - bbox.TL.x) * kScreenDpi / 72.0;
        height = double(bbox.BR.y - bbox.TL.y) * kScreenDpi / 72.0;
    }
    // Written as a negation so that NaN fails too. This also refuses a placeable frame that came
    // out at 0 pixels.
    if (!(width >= 1.0 && height >= 1.0) || !std::isfinite(width) || !std::isfinite(height))
        return fail(image, "corrupted WMF");
    // A float box can be far larger than an int holds; the cap makes the conversion defined.
    int pixelsWide = int(std::min(width, 1e9));
    int pixelsHigh = int(std::min(height, 1e9));
    // 8000 x 3000 becomes 4000 x 1500. For 10000 x 1 the short side would round down to 0, so it
    // is raised to 1.
    if (pixelsWide > kMaxSide || pixelsHigh > kMaxSide) {
        const int larger = std::max(pixelsWide, pixelsHigh);
        if (pixelsWide >= pixelsHigh) {
            pixelsHigh = int(std::int64_t(pixelsHigh) * kMaxSide / larger);
            pixelsWide = kMaxSide;
        } else {
            pixelsWide = int(std::int64_t(pixelsWide) * kMaxSide / larger);
            pixelsHigh = kMaxSide;
        }
        pixelsWide = std::max(pixelsWide, 1);
        pixelsHigh = std::max(pixelsHigh, 1);
    }

    wmf_gd_t* device = WMF_GD_GetData(api.get());
    // Draws to a canvas in memory instead of writing an image file; type, size and box have to be
    // set before the play.
    device->type = wmf_gd_image;
    device->width = unsigned(pixelsWide);
    device->height = unsigned(pixelsHigh);
    device->bbox = bbox;
    if (wmf_play(api.get(), 0, &bbox) != wmf_E_None || !device->gd_image)
        return fail(image, "corrupted WMF");
    // With wmf_gd_image libwmf hands the canvas over and never frees it, and its gd functions
    // are not exported: putting the canvas back into the device data (whose first member is
    // the canvas) lets wmf_api_destroy free it with the rest.
    struct CanvasReturn {
        wmf_gd_t* device;
        // Runs before the handle is destroyed, because canvasReturn is declared after api; the
        // canvas is thus back in place in time, on the failing returns below as well.
        ~CanvasReturn() {
            if (device->gd_data && device->gd_image) {
                *static_cast<void**>(device->gd_data) = device->gd_image;
                device->gd_image = nullptr;
            }
        }
    } canvasReturn{device};
    // One int per pixel, row after row from the top. The array belongs to the canvas, so it is
    // copied before this function returns.
    const int* pixels = wmf_gd_image_pixels(device->gd_image);
    if (!pixels) return fail(image, "corrupted WMF");
    if (!image.create(pixelsWide, pixelsHigh, 24)) return false;
    for (int y = 0; y < pixelsHigh; ++y) {
        std::uint8_t* row = image.rowFromTop(y);
        const int* in = pixels + std::size_t(y) * std::size_t(pixelsWide);
        for (int x = 0; x < pixelsWide; ++x) {
            const auto value = std::uint32_t(in[x]);  // 0x00RRGGBB under 7 bits of alpha
            // Blue, green, red: 0x00FF8000 is stored as 00, 80, FF. The casts drop the alpha bits.
            row[3 * x] = std::uint8_t(value);
            row[3 * x + 1] = std::uint8_t(value >> 8);
            row[3 * x + 2] = std::uint8_t(value >> 16);
        }
    }
    // Whatever the picture left uncovered still has the fill's colour and becomes transparent, as
    // does anything drawn in exactly that colour.
    image.setTransparentColour(kMagenta);
    return true;
}

}  // namespace tavrel::menu
