/*
 * Checks CTGA loading, saving and drawing against ImageMagick. The fixture makes a temporary
 * folder with the log inside it; images are produced by running convert through CommandOutput, and
 * MagickPixels decodes a file back to 0xAARRGGBB values in stored row order for comparison. Loads
 * go either into owned memory or into the shared TgaPixelScratch buffer, and a refused load leaves
 * width, height and pixels zero and logs an "Unsupported TGA format" assertion. Later tests build
 * headers by hand, read the same bytes from a mounted data file, and run crop, line, rectangle and
 * blit tables on small canvases.
 */
#include "engine/C_Config.h"
#include "engine/C_DataFileWriter.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_TGA.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace test_C_TGA
{

// A temporary folder with logging into it.
class TgaTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char dir[] = "/tmp/vornk_tga_XXXXXX";
        folder = mkdtemp(dir);
        savedLogging = Config.Logging;
        Config.Logging = 1;
        TheLog.Create(Path("log.txt").c_str());
    }
    void TearDown() override
    {
        Config.Logging = savedLogging;
        // The folder and everything in it are removed through the shell.
        CommandOutput("rm -rf '" + folder + "'");
    }
    std::string Path(const char* name) const { return folder + "/" + name; }
    std::string Log() const { return ReadText(Path("log.txt")); }

    // The pixels as 0xAARRGGBB from ImageMagick's own decode of the file (stored row order).
    std::vector<uint32_t> MagickPixels(const std::string& file, int expectedCount)
    {
        // convert writes raw RGBA bytes to stdout; a size other than four bytes per expected pixel
        // returns an empty vector, which the callers' size assertion catches.
        std::string rgba = CommandOutput("convert '" + file + "' rgba:-");
        std::vector<uint32_t> out;
        if (static_cast<int>(rgba.size()) != expectedCount * 4) return out;
        for (int i = 0; i < expectedCount; ++i)
        {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(rgba.data()) + i * 4;
            // Bytes R, G, B, A become A << 24 | R << 16 | G << 8 | B, the layout CTGA pixels are
            // compared in.
            out.push_back(static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                          static_cast<uint32_t>(p[1]) << 8 | p[2]);
        }
        return out;
    }

    std::string folder;
    uint8_t savedLogging = 0;
};

// A plasma with a fixed seed gives the same 37 x 23 picture on every run.
const char* const PlasmaSource = "-size 37x23 -seed 5 plasma:";
} // namespace test_C_TGA
using namespace test_C_TGA;

TEST_F(TgaTest, ImageMagickFixturesMatchPixelForPixel)
{
    // alphaZero marks depths whose loaded pixels carry alpha 0, so the ImageMagick values are
    // masked to their low 24 bits before comparing.
    struct Fixture
    {
        const char* name;
        std::string options;
        int depth;
        bool alphaZero;
    } fixtures[] = {
        {"p8.tga", std::string(PlasmaSource) + " -colors 200 -type Palette", 8, true},
        {"p24.tga", std::string(PlasmaSource) + " -type TrueColor", 24, true},
        {"p32.tga",
         std::string(PlasmaSource) +
             " \\( -size 23x37 gradient: -rotate 90 \\) -alpha off -compose CopyOpacity -composite "
             "-type TrueColorAlpha",
         32, false},
    };
    for (const Fixture& f : fixtures)
    {
        std::string file = Path(f.name);
        CommandOutput("convert " + f.options + " -compress none '" + file + "'");
        std::string bytes = ReadText(file);
        // Header byte 16 is the pixel depth; checking it shows convert produced the intended
        // format.
        ASSERT_GE(bytes.size(), 18u) << f.name;
        ASSERT_EQ(static_cast<unsigned char>(bytes[16]), f.depth) << f.name;
        std::vector<uint32_t> expected = MagickPixels(file, 37 * 23);
        ASSERT_EQ(expected.size(), 37u * 23u) << f.name;

        // Each file is loaded once into owned memory and once into the scratch buffer.
        for (bool own : {true, false})
        {
            CTGA tga;
            ASSERT_TRUE(tga.Load(file.c_str(), own)) << f.name;
            ASSERT_EQ(tga.width, 37);
            ASSERT_EQ(tga.height, 23);
            EXPECT_EQ(tga.ownsPixels, own ? 1 : 0);
            if (!own)
            {
                EXPECT_EQ(tga.pixels, TgaPixelScratch);
            }
            int alphaSeen = 0;
            for (int i = 0; i < 37 * 23; ++i)
            {
                uint32_t want = f.alphaZero ? expected[static_cast<size_t>(i)] & 0xFFFFFF
                                            : expected[static_cast<size_t>(i)];
                ASSERT_EQ(tga.pixels[i], want) << f.name << " pixel " << i;
                // Bit 0 records an alpha up to 128 and bit 1 one above it; alpha 200 gives 1 << 1
                // = 2, so 3 means both halves occurred.
                alphaSeen |= 1 << ((tga.pixels[i] >> 24) > 128);
            }
            if (!f.alphaZero)
            {
                EXPECT_EQ(alphaSeen, 3) << "the fixture should vary its alpha";
            }
        }

        // The descriptor is ignored: origin bit set or clear loads the same rows.
        for (unsigned char descriptor : {0x00, 0x20})
        {
            std::string patched = bytes;
            // Byte 17 is the descriptor; 32-bit files keep 8 alpha bits in its low nibble while
            // the 0x20 origin bit is set or cleared.
            patched[17] = static_cast<char>(descriptor | (f.depth == 32 ? 8 : 0));
            WriteText(Path("patched.tga"), patched);
            CTGA a, b;
            ASSERT_TRUE(a.Load(file.c_str(), true));
            ASSERT_TRUE(b.Load(Path("patched.tga").c_str(), true));
            EXPECT_EQ(std::memcmp(a.pixels, b.pixels, 37 * 23 * 4), 0);
        }
    }
    // None of the loads wrote an assertion.
    EXPECT_EQ(Log().find("#DEBUG"), std::string::npos) << Log();
}

TEST_F(TgaTest, SaveIsTheDesignedFormatAndReadsBack)
{
    CTGA tga;
    ASSERT_TRUE(tga.Create(5, 3));
    for (int i = 0; i < 15; ++i)
        tga.pixels[i] = static_cast<uint32_t>(i * 0x11) << 24 | 0x00A05000u | static_cast<uint32_t>(i);
    std::string file = Path("saved.tga");
    ASSERT_TRUE(tga.Save(file.c_str()));
    std::string bytes = ReadText(file);
    ASSERT_EQ(bytes.size(), 18u + 15u * 4u);
    // Width 5 and height 3 sit little-endian in bytes 12 to 15, depth 32 in byte 16 and descriptor
    // 0x20 in byte 17; pixels follow as B, G, R, A.
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 1, 0x20, 0, 0, 0, 0, 5, 0, 3, 0, 0x20, 0x20};
    EXPECT_EQ(std::memcmp(bytes.data(), header, 18), 0);
    EXPECT_EQ(static_cast<unsigned char>(bytes[18]), 0x00);         // blue of pixel 0
    EXPECT_EQ(static_cast<unsigned char>(bytes[18 + 4 + 1]), 0x50); // green of pixel 1
    // Alpha of pixel 2 is 2 * 0x11 = 0x22.
    EXPECT_EQ(static_cast<unsigned char>(bytes[18 + 4 * 2 + 3]), 0x22);

    // ImageMagick decodes the saved file to the same pixel values in the same order.
    std::vector<uint32_t> magick = MagickPixels(file, 15);
    ASSERT_EQ(magick.size(), 15u);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(magick[static_cast<size_t>(i)], tga.pixels[i]) << i;

    CTGA back;
    ASSERT_TRUE(back.Load(file.c_str(), true));
    ASSERT_EQ(back.width, 5);
    ASSERT_EQ(back.height, 3);
    EXPECT_EQ(std::memcmp(back.pixels, tga.pixels, 15 * 4), 0);
}

TEST_F(TgaTest, DamagedAndUnsupportedFilesAreRefused)
{
    CommandOutput(std::string("convert ") + PlasmaSource + " -colors 16 -type Palette -compress none '" +
          Path("p8.tga") + "'");
    CommandOutput(std::string("convert ") + PlasmaSource + " -type TrueColor -compress none '" + Path("p24.tga") +
          "'");
    std::string p8 = ReadText(Path("p8.tga")), p24 = ReadText(Path("p24.tga"));
    ASSERT_GT(p8.size(), 18u + 48u);

    // Builds an 18-byte header with little-endian palette count, width and height and the depth
    // byte; the image type byte stays 0, and the big.tga load below still succeeds with such a
    // header.
    auto header = [](int paletteCount, int w, int h, int depth)
    {
        std::string b(18, '\0');
        b[5] = static_cast<char>(paletteCount & 0xFF);
        b[6] = static_cast<char>(paletteCount >> 8);
        b[12] = static_cast<char>(w & 0xFF);
        b[13] = static_cast<char>(w >> 8);
        b[14] = static_cast<char>(h & 0xFF);
        b[15] = static_cast<char>(h >> 8);
        b[16] = static_cast<char>(depth);
        return b;
    };
    struct Case
    {
        // Every case must be refused: truncated headers, palettes or pixel data, a palette above
        // 256 entries, oversized dimensions, and a picture too large for the scratch buffer when
        // not owned.
        const char* what;
        std::string bytes;
        bool own;
    } cases[] = {
        {"empty file", "", true},
        {"short header", p24.substr(0, 10), true},
        {"palette cut", p8.substr(0, 18 + 20), true},
        {"pixels cut 8", p8.substr(0, p8.size() - 5), true},
        {"pixels cut 24", p24.substr(0, p24.size() - 1), false},
        {"palette too long", header(300, 2, 2, 8) + std::string(900 + 4, '\x01'), true},
        {"too wide", header(0, 5000, 1, 24) + std::string(15000, '\x01'), true},
        {"too tall", header(0, 1, 65535, 32), true},
        {"past the scratch", header(0, 1024, 769, 24), false},
        {"huge 32", header(0, 65535, 65535, 32), true},
    };
    for (const Case& c : cases)
    {
        WriteText(Path("bad.tga"), c.bytes);
        CTGA tga;
        // Whatever the failure, width, height and pixels must end up zero.
        EXPECT_FALSE(tga.Load(Path("bad.tga").c_str(), c.own)) << c.what;
        EXPECT_EQ(tga.width, 0) << c.what;
        EXPECT_EQ(tga.height, 0) << c.what;
        EXPECT_EQ(tga.pixels, nullptr) << c.what;
    }
    EXPECT_NE(Log().find("#DEBUG: Unsupported TGA format\r\n#DEBUG: breakpoint reached\r\n55 in "),
              std::string::npos);

    // An owned load may exceed the scratch size.
    std::string big = header(0, 1024, 769, 24) + std::string(1024 * 769 * 3, '\x10');
    WriteText(Path("big.tga"), big);
    CTGA owned;
    EXPECT_TRUE(owned.Load(Path("big.tga").c_str(), true));
    EXPECT_EQ(owned.pixels[1024 * 769 - 1], 0x101010u);

    // 16-bit keeps its size with zero pixels.
    WriteText(Path("p16.tga"), header(0, 3, 2, 16) + std::string(12, '\x7F'));
    CTGA p16;
    EXPECT_FALSE(p16.Load(Path("p16.tga").c_str(), true));
    EXPECT_EQ(p16.width, 3);
    EXPECT_EQ(p16.height, 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p16.pixels[i], 0u);

    // Palette indices past the palette read 0.
    std::string small =
        header(2, 3, 1, 8) + std::string("\x01\x02\x03\x04\x05\x06", 6) + std::string("\x01\x00\xFF", 3);
    WriteText(Path("small.tga"), small);
    CTGA pal;
    ASSERT_TRUE(pal.Load(Path("small.tga").c_str(), true));
    EXPECT_EQ(pal.pixels[0], 0x060504u);
    EXPECT_EQ(pal.pixels[1], 0x030201u);
    EXPECT_EQ(pal.pixels[2], 0u);

    // Run-length files are read as raw data, never out of bounds.
    for (const char* type : {"Palette", "TrueColor", "TrueColorAlpha"})
    {
        CommandOutput(std::string("convert ") + PlasmaSource + " -type " + type + " -compress RLE '" +
              Path("rle.tga") + "'");
        CTGA rle;
        // The result is not checked; the load only has to finish.
        rle.Load(Path("rle.tga").c_str(), false);
    }
}

TEST_F(TgaTest, LargeImagesReadEveryRowInPlace)
{
    // Several reads' worth of rows, the last read partial; a cut anywhere is refused.
    struct Case
    {
        int w, h, depth;
    } cases[] = {{1000, 50, 24}, {300, 121, 32}, {700, 200, 8}, {3, 7, 24}};
    for (const Case& c : cases)
    {
        std::string bytes(18, '\0');
        // Byte 6 is the high byte of the palette count, so 1 there with 0 in byte 5 means 0x0100 =
        // 256 entries.
        bytes[6] = c.depth == 8 ? 1 : 0; // 256 palette entries
        bytes[12] = static_cast<char>(c.w & 0xFF);
        bytes[13] = static_cast<char>(c.w >> 8);
        bytes[14] = static_cast<char>(c.h & 0xFF);
        bytes[15] = static_cast<char>(c.h >> 8);
        bytes[16] = static_cast<char>(c.depth);
        std::vector<uint32_t> expected;
        if (c.depth == 8)
            for (int i = 0; i < 256; ++i)
                bytes += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i * 7)};
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                // The value mixes x, y and x * y so swapped or shifted rows change it: x = 1, y =
                // 2 gives 262 + 7 + 2 = 271.
                const uint32_t v = static_cast<uint32_t>(y * 131 + x * 7 + (x * y) % 251);
                if (c.depth == 8)
                {
                    const uint32_t i = v & 0xFF;
                    bytes += static_cast<char>(i);
                    expected.push_back(((i * 7) & 0xFF) << 16 | (255 - i) << 8 | i);
                }
                else
                {
                    // Only 32-bit pixels carry an alpha, (v >> 3) & 0xFF; 24-bit ones expect 0.
                    const uint32_t a = c.depth == 32 ? (v >> 3) & 0xFF : 0;
                    bytes += {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16)};
                    if (c.depth == 32)
                        bytes += static_cast<char>(a);
                    expected.push_back(a << 24 | (v & 0xFFFFFF));
                }
            }
        WriteText(Path("rows.tga"), bytes);
        CTGA tga;
        ASSERT_TRUE(tga.Load(Path("rows.tga").c_str(), true)) << c.w;
        ASSERT_EQ(tga.width, c.w);
        ASSERT_EQ(tga.height, c.h);
        EXPECT_EQ(std::vector<uint32_t>(tga.pixels, tga.pixels + c.w * c.h), expected) << c.w;

        // Dropping the last byte leaves the image one byte short, which must be refused with no
        // pixels.
        WriteText(Path("cut.tga"), bytes.substr(0, bytes.size() - 1));
        CTGA cut;
        EXPECT_FALSE(cut.Load(Path("cut.tga").c_str(), true)) << c.w;
        EXPECT_EQ(cut.pixels, nullptr) << c.w;

        // The same from a mounted data file, whose members are read in place.
        CDataFileWriter writer;
        ASSERT_TRUE(writer.AddMember("ROWS.TGA", bytes.data(), bytes.size()));
        ASSERT_TRUE(writer.AddMember("CUT.TGA", bytes.data(), bytes.size() - 1));
        // NEXT follows CUT.TGA in the data file, so bytes exist past the cut member; refusing it
        // shows reads are bounded by the member's own size.
        ASSERT_TRUE(writer.AddMember("NEXT", "after", 5));
        ASSERT_TRUE(writer.Write(Path("pictures.med").c_str()));
        MountDataFile(Path("pictures.med").c_str(), 1);
        CTGA member, cutMember;
        // The lower-case name finds the upper-case member.
        ASSERT_TRUE(member.Load("rows.tga", true)) << c.w;
        EXPECT_EQ(std::vector<uint32_t>(member.pixels, member.pixels + c.w * c.h), expected) << c.w;
        EXPECT_FALSE(cutMember.Load("cut.tga", true)) << c.w;
        EXPECT_EQ(cutMember.pixels, nullptr) << c.w;
        // Unmounting before the next case lets it rewrite pictures.med.
        ShutdownFileSystem();
    }
}

TEST_F(TgaTest, MissingFile)
{
    CTGA tga;
    // An image is created first so the failed load can be seen releasing it.
    tga.Create(4, 4);
    std::string missing = Path("nothing.tga");
    EXPECT_FALSE(tga.Load(missing.c_str(), true));
    EXPECT_EQ(tga.width, 0);
    EXPECT_EQ(tga.pixels, nullptr);
    // The log begins with the not-found line, followed by the assertion.
    EXPECT_EQ(Log().rfind("File not found:" + missing + "\r\n#DEBUG: Unsupported TGA format\r\n", 0), 0u)
        << Log();
}

TEST(Tga, CropTable)
{
    CTGA src;
    src.Create(3, 2);
    // The source is 3 x 2 with values 1 to 6, rows 1 2 3 and 4 5 6.
    for (int i = 0; i < 6; ++i)
        src.pixels[i] = static_cast<uint32_t>(i + 1);
    struct Case
    {
        int x, y, w, h;
        // fill is written where the crop leaves the source, but 0xFFFFFFFF clamps to the nearest
        // edge pixel instead: cropping (1, 1, 3, 2) reads x = 1, 2 and then 3 clamped to 2, with
        // row 2 clamped to row 1, giving 5 6 6 twice.
        uint32_t fill;
        std::vector<uint32_t> expected;
    } cases[] = {
        {1, 0, 2, 2, 0x99, {2, 3, 5, 6}},
        {2, 1, 2, 2, 0x99, {6, 0x99, 0x99, 0x99}},
        {2, 1, 2, 2, 0xFFFFFFFFu, {6, 6, 6, 6}},
        {1, 1, 3, 2, 0xFFFFFFFFu, {5, 6, 6, 5, 6, 6}},
    };
    for (const Case& c : cases)
    {
        // Crop returns a new image that the caller owns, hence the unique_ptr.
        std::unique_ptr<CTGA> out(src.Crop(c.x, c.y, c.w, c.h, c.fill));
        ASSERT_EQ(out->width, c.w);
        ASSERT_TRUE(out->ownsPixels);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(out->pixels[i], c.expected[i]) << c.x << "," << c.y << " #" << i;
    }
    CTGA empty;
    // Cropping an empty image gives zero pixels even with the clamping fill.
    std::unique_ptr<CTGA> out(empty.Crop(0, 0, 2, 2, 0xFFFFFFFFu));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out->pixels[i], 0u);
}

TEST(Tga, DrawingTable)
{
    CTGA t;
    t.Create(10, 8);
    // A zero-length line sets exactly one pixel; GetPixel returns 0 outside the canvas.
    t.DrawLine(5, 5, 5, 5, 1);
    int set = 0;
    for (int i = 0; i < 80; ++i)
        set += t.pixels[i] != 0;
    EXPECT_EQ(set, 1);
    EXPECT_EQ(t.GetPixel(5, 5), 1u);
    EXPECT_EQ(t.GetPixel(-1, 5), 0u);
    EXPECT_EQ(t.GetPixel(10, 0), 0u);

    t.Create(10, 8);
    t.DrawLine(0, 0, 9, 3, 2); // x major: y = trunc(0.5 + k/3)
    const int ys[10] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(t.GetPixel(x, ys[x]), 2u) << x;
    // Both ends lie far off the canvas and are clipped, and the diagonal still passes through (4,
    // 4).
    t.DrawLine(-50, -50, 50, 50, 3); // leaves the canvas on both ends
    EXPECT_EQ(t.GetPixel(4, 4), 3u);

    t.Create(10, 8);
    t.FillRect(5, 5, 2, 2, 4); // x2 < x1
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(t.pixels[i], 0u);
    // The rectangle is clipped to rows 6 and 7, 2 rows of 10 = 20 pixels.
    t.FillRect(-5, 6, 100, 100, 4);
    int filled = 0;
    for (int i = 0; i < 80; ++i)
        filled += t.pixels[i] == 4;
    EXPECT_EQ(filled, 20);
    t.Create(10, 8);
    t.DrawDot(0, 0, 4, 5); // (-2,-2)..(1,1)
    EXPECT_EQ(t.GetPixel(1, 1), 5u);
    EXPECT_EQ(t.GetPixel(2, 2), 0u);
    // The line of width 3 reaches one pixel past each end and one row either side, so (9, 5) and
    // (1, 3) are set.
    t.DrawThickLine(2, 4, 8, 4, 3, 6);
    EXPECT_EQ(t.GetPixel(9, 5), 6u);
    EXPECT_EQ(t.GetPixel(1, 3), 6u);
}

TEST(Tga, BlitTable)
{
    CTGA dst, src;
    dst.Create(4, 4);
    src.Create(2, 2);
    for (int i = 0; i < 16; ++i)
        dst.pixels[i] = 0xFFFFFFFFu;
    src.pixels[0] = 0x80FFFFFFu; // alpha 128 white
    src.pixels[1] = 0x00123456u; // alpha 0
    src.pixels[2] = 0xFF123456u; // opaque
    src.pixels[3] = 0x80000000u; // alpha 128 black
    // Blending gives a result alpha byte of 0: white at alpha 128 over white gives (255 * 128 +
    // 255 * 127) >> 8 = 0xFE; alpha 0 leaves the destination untouched, and alpha 255 copies the
    // pixel with its alpha.
    dst.Blit(1, 1, src, true);
    EXPECT_EQ(dst.GetPixel(1, 1), 0x00FEFEFEu);
    EXPECT_EQ(dst.GetPixel(2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(dst.GetPixel(1, 2), 0xFF123456u);
    EXPECT_EQ(dst.GetPixel(2, 2), 0x007E7E7Eu); // 255 * 127 >> 8
    // Without blending pixels are copied raw, alpha 0 included.
    dst.Blit(-1, 3, src, false);                // clipped: only source (1, 0) lands at (0, 3)
    EXPECT_EQ(dst.GetPixel(0, 3), 0x00123456u);
    EXPECT_EQ(dst.GetPixel(1, 3), 0xFFFFFFFFu);
    dst.Blit(3, 3, src, false);
    // At (3, 3) only source pixel 0 fits the canvas.
    EXPECT_EQ(dst.GetPixel(3, 3), 0x80FFFFFFu);
    // Extreme offsets must be clipped away entirely; the calls must finish without writing
    // anything.
    dst.Blit(INT32_MIN, INT32_MAX, src, false);
    dst.Blit(100, -100, src, true);
}
