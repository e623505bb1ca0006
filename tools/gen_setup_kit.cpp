// Builds the installer kit: setup, setup.lst, setup.cab, setup.bmp, readme.txt and license.txt,
// from data/setup/ and the built game.
// gen_setup_kit <kit folder> <data/setup folder> <game program> <vornk.med> <setup program>
#include "installer/Setup.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
// Appends v big-endian, most significant byte first, as PNG fields need; 64 becomes the bytes 00
// 00 00 40.
void Put32(std::string& s, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        s += (char)(v >> (8 * i));
}

// One PNG chunk: a length that counts only the data, then type and data, then a CRC-32 over type
// plus data but not the length.
void Chunk(std::string& png, const char* type, const std::string& data)
{
    Put32(png, (uint32_t)data.size());
    std::string body = std::string(type, 4) + data;
    png += body;
    Put32(png, (uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
}

// ARGB of one pixel of an n×n icon: transparent outside a circle of radius n/2-1 about the centre,
// a bar colour on a vertical bar and on a crossbar below centre, background colour elsewhere. For
// n = 64 the vertical bar is |dx| < 6.4 over rows 13..50 and the crossbar centres 8 rows below the
// middle, half-height about 4.6, |dx| < 16.
uint32_t IconPixel(int x, int y, int n)
{
    double dx = x - (n - 1) / 2.0, dy = y - (n - 1) / 2.0, r = std::sqrt(dx * dx + dy * dy);
    if (r > n / 2.0 - 1)
        return 0;
    if (std::abs(dx) < n / 10.0 && y > n / 5 && y < n * 4 / 5)
        return 0xFFFFD040;
    if (std::abs(dy - n / 8.0) < n / 14.0 && std::abs(dx) < n / 4.0)
        return 0xFFFFD040;
    return 0xFF3366CC;
}

// Builds an n×n RGBA PNG: each row starts with filter byte 0, then four bytes per pixel, taken
// from the ARGB value with alpha moved last; all rows go zlib-compressed into a single IDAT.
std::string MakePng(int n)
{
    std::string raw;
    for (int y = 0; y < n; ++y)
    {
        raw += '\0';
        for (int x = 0; x < n; ++x)
        {
            uint32_t c = IconPixel(x, y, n);
            raw += (char)(c >> 16);
            raw += (char)(c >> 8);
            raw += (char)c;
            raw += (char)(c >> 24);
        }
    }
    // compressBound gives the worst-case output size; compress rewrites size to the length it
    // produced, which the resize then keeps.
    uLongf size = compressBound(raw.size());
    std::string z(size, '\0');
    compress((Bytef*)z.data(), &size, (const Bytef*)raw.data(), raw.size());
    z.resize(size);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32(ihdr, (uint32_t)n);
    Put32(ihdr, (uint32_t)n);
    // IHDR after width and height: bit depth 8, colour type 6 (RGBA), then compression, filter and
    // interlace all 0.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", "");
    return png;
}

// The picture shown before the wizard: 24-bit, uncompressed.
std::string MakeBmp(int w, int h)
{
    // Appends the low n bytes of v little-endian, as BMP header fields need.
    auto le = [](std::string& s, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            s += (char)(v >> (8 * i));
    };
    // BMP rows are padded to a multiple of four bytes: 480 pixels give 1440 bytes, already
    // aligned, while 5 pixels give 15, rounded up to 16.
    int stride = (w * 3 + 3) & ~3;
    std::string b = "BM";
    // File size is 54 header bytes (a 14-byte file header plus a 40-byte info header) plus the
    // padded pixel rows; the pixel data starts at offset 54.
    le(b, 54 + stride * h, 4);
    le(b, 0, 4);
    le(b, 54, 4);
    le(b, 40, 4);
    le(b, (uint32_t)w, 4);
    le(b, (uint32_t)h, 4);
    // One plane, 24 bits per pixel, no compression, the pixel data size, 2835 pixels per metre
    // both ways, and no palette.
    le(b, 1, 2);
    le(b, 24, 2);
    le(b, 0, 4);
    le(b, stride * h, 4);
    le(b, 2835, 4);
    le(b, 2835, 4);
    le(b, 0, 4);
    le(b, 0, 4);
    // With a positive height the first row written is the bottom of the picture, so y counts from
    // the top: the gradient brightens toward the bottom and the wavy band fills the lower quarter.
    for (int y = h - 1; y >= 0; --y)
    {
        std::string row;
        for (int x = 0; x < w; ++x)
        {
            double t = (double)y / h;
            int r = (int)(20 + 40 * t), gg = (int)(40 + 60 * t), bl = (int)(110 + 120 * t);
            double dx = x - w * 0.7, dy = y - h * 0.35;
            if (dx * dx + dy * dy < (h * 0.12) * (h * 0.12))
                r = 255, gg = 210, bl = 90;
            if (y > h * 0.75 - 30 * std::sin(x * 0.02))
                r = 30, gg = 70, bl = 40;
            // BMP pixels are stored blue, green, red.
            row += (char)bl;
            row += (char)gg;
            row += (char)r;
        }
        row.resize(stride, '\0');
        b += row;
    }
    return b;
}

// Writes to p.tmp and renames it over p; false means the stream reported a failed write or close.
// The rename has no error_code, so a failing rename throws.
bool WriteFile(const fs::path& p, const std::string& bytes)
{
    fs::path tmp = p;
    tmp += ".tmp";
    std::ofstream o(tmp, std::ios::binary);
    o.write(bytes.data(), (std::streamsize)bytes.size());
    o.close();
    if (!o)
        return false;
    fs::rename(tmp, p);
    return true;
}

std::string ReadFile(const fs::path& p)
{
    std::ifstream i(p, std::ios::binary);
    std::stringstream s;
    s << i.rdbuf();
    return s.str();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf(stderr, "usage: gen_setup_kit <kit> <data/setup> <vornk> <vornk.med> <setup>\n");
        return 1;
    }
    fs::path kit = argv[1], data = argv[2], game = argv[3], med = argv[4], setupProgram = argv[5];
    std::error_code ec;
    fs::create_directories(kit, ec);
    // The staging tree sits beside the kit as "<kit>.src" and is removed first, so only files
    // copied in this run can reach the archive.
    fs::path staging = kit.string() + ".src";
    fs::remove_all(staging, ec);
    fs::create_directories(staging / "Game", ec);
    fs::create_directories(staging / "Documentation" / "Docs", ec);
    fs::copy_file(game, staging / "Game" / "vornk", fs::copy_options::overwrite_existing, ec);
    fs::copy_file(med, staging / "Game" / "vornk.med", fs::copy_options::overwrite_existing, ec);
    WriteFile(staging / "Game" / "vornk.png", MakePng(64));
    fs::copy_file(data / "readme.txt", staging / "Documentation" / "Docs" / "readme.txt", fs::copy_options::overwrite_existing, ec);
    fs::copy_file(data / "license.txt", staging / "Documentation" / "Docs" / "license.txt", fs::copy_options::overwrite_existing, ec);

    // texts.txt holds key=value lines; a trailing CR is dropped so CRLF files read the same, and
    // blank and '#' lines are skipped.
    std::vector<std::pair<std::string, std::string>> texts;
    std::istringstream in(ReadFile(data / "texts.txt"));
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        size_t eq = line.find('=');
        // line.size() - eq counts the '=' plus the value, so values of up to 259 characters pass;
        // a line without '=' also stops the run.
        if (eq == std::string::npos || line.size() - eq > 260)
        {
            std::fprintf(stderr, "gen_setup_kit: bad text line: %s\n", line.c_str());
            return 1;
        }
        texts.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    // Order: reset, fill the script from the texts, serialise it against the staging folder, then
    // free it; the returned bytes no longer need the script.
    setup::ResetRunState();
    setup::TSetupScript s;
    setup::MakeKitScript(s, texts);
    std::vector<uint8_t> list = setup::WriteSetupScript(s, staging.c_str());
    setup::FreeSetupScript(s);
    if (!WriteFile(kit / "setup.lst", std::string(list.begin(), list.end())))
        return 1;
    std::vector<std::pair<std::string, std::string>> members;
    // Archive member names use forward slashes and must match the five files staged above; each is
    // read from its staging path.
    for (const char* m : {"Game/vornk", "Game/vornk.med", "Game/vornk.png", "Documentation/Docs/readme.txt",
                          "Documentation/Docs/license.txt"})
        members.emplace_back(m, (staging / m).string());
    // The archive is written under a .tmp name and renamed to setup.cab only when WriteZipArchive
    // reports success.
    std::string cabTmp = (kit / "setup.cab.tmp").string();
    if (!setup::WriteZipArchive(cabTmp, members))
    {
        std::fprintf(stderr, "gen_setup_kit: cannot write the archive\n");
        return 1;
    }
    fs::rename(cabTmp, kit / "setup.cab");
    WriteFile(kit / "setup.bmp", MakeBmp(480, 300));
    fs::copy_file(data / "readme.txt", kit / "readme.txt", fs::copy_options::overwrite_existing, ec);
    fs::copy_file(data / "license.txt", kit / "license.txt", fs::copy_options::overwrite_existing, ec);
    fs::copy_file(setupProgram, kit / "setup", fs::copy_options::overwrite_existing, ec);
    if (ec)
    {
        std::fprintf(stderr, "gen_setup_kit: %s\n", ec.message().c_str());
        return 1;
    }
    // The staging tree is removed only on this path; an early return leaves it in place.
    fs::remove_all(staging, ec);
    return 0;
}
