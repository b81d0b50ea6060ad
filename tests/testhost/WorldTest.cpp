// Frames of the test host: file round trips and the test pattern.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

#include "testhost/World.h"

namespace {

bool Same(const PF_Pixel& a, const PF_Pixel& b)
{
    return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST(World, PngRoundTripKeepsEveryChannelAndRowPaddingIsInvisible)
{
    testhost::World w(5, 3, 12);
    EXPECT_EQ(w.rowbytes(), 5 * 4 + 12);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            w.at(x, y) = PF_Pixel{static_cast<A_u_char>(50 * y + 5), static_cast<A_u_char>(40 * x),
                                  static_cast<A_u_char>(x + y), static_cast<A_u_char>(255 - x)};
    const std::string path = std::string(EQUI_TEST_OUTPUT_DIR) + "/roundtrip.png";
    w.save(path);
    const testhost::World back = testhost::World::load(path);
    ASSERT_EQ(back.width(), 5);
    ASSERT_EQ(back.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_TRUE(Same(back.at(x, y), w.at(x, y))) << x << ", " << y;
    std::remove(path.c_str());
}

TEST(World, JpegIsReadAndWritten)
{
    testhost::World w(16, 8);
    w.fill(PF_Pixel{255, 200, 100, 50});
    const std::string path = std::string(EQUI_TEST_OUTPUT_DIR) + "/flat.jpg";
    w.save(path);
    const testhost::World back = testhost::World::load(path);
    EXPECT_NEAR(back.at(8, 4).red, 200, 4);
    EXPECT_NEAR(back.at(8, 4).green, 100, 4);
    EXPECT_NEAR(back.at(8, 4).blue, 50, 4);
    std::remove(path.c_str());
}

TEST(World, UnreadableFilesAreReported)
{
    EXPECT_THROW(testhost::World::load("/nonexistent/none.png"), std::runtime_error);
    EXPECT_THROW(testhost::World(0, 0).save(std::string(EQUI_TEST_OUTPUT_DIR) + "/empty.png"), std::runtime_error);
}

TEST(World, CopiesOwnTheirPixels)
{
    testhost::World a(2, 2);
    a.fill(PF_Pixel{1, 1, 1, 1});
    testhost::World b = a;
    b.at(0, 0).red = 99;
    EXPECT_EQ(a.at(0, 0).red, 1);
    EXPECT_NE(a.def()->data, b.def()->data);
}

// CRC-32 of PNG chunks (polynomial 0xEDB88320).
uint32_t Crc32(const unsigned char* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

void PutBig32(std::vector<unsigned char>& v, uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<unsigned char>(x >> s));
}

void PutChunk(std::vector<unsigned char>& f, const char* type, const std::vector<unsigned char>& data)
{
    std::vector<unsigned char> chunk(type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    PutBig32(f, static_cast<uint32_t>(data.size()));
    f.insert(f.end(), chunk.begin(), chunk.end());
    PutBig32(f, Crc32(chunk.data(), chunk.size()));
}

// A PNG whose header claims width x height RGBA pixels, followed by a few
// bytes of compressed data instead of the pixels it claims.
std::string WritePngHeader(const std::string& name, uint32_t width, uint32_t height)
{
    std::vector<unsigned char> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    PutBig32(header, width);
    PutBig32(header, height);
    for (unsigned char b : {8, 6, 0, 0, 0}) header.push_back(b);  // 8 bits, RGBA, deflate, no interlace
    PutChunk(f, "IHDR", header);
    PutChunk(f, "IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    PutChunk(f, "IEND", {});
    const std::string path = std::string(EQUI_TEST_OUTPUT_DIR) + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    return path;
}

// A real JPEG whose frame header is rewritten to claim width x height.
std::string WriteJpegClaiming(const std::string& name, uint16_t width, uint16_t height)
{
    const std::string path = std::string(EQUI_TEST_OUTPUT_DIR) + "/" + name;
    testhost::World(16, 8).save(path);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 2; i + 9 < f.size(); ++i) {
        if (f[i] == 0xFF && (f[i + 1] == 0xC0 || f[i + 1] == 0xC2)) {  // start of frame: length, precision, height, width
            f[i + 5] = height >> 8;
            f[i + 6] = height & 0xFF;
            f[i + 7] = width >> 8;
            f[i + 8] = width & 0xFF;
            break;
        }
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    return path;
}

// The size is read from the header and a frame too large to hold is refused
// before any pixel is decoded (decoding 100000 x 100000 would need 40 GB).
TEST(World, ImagesTooLargeToHoldAreRefusedFromTheirHeader)
{
    struct Case {
        std::string path;
        bool refused;
    };
    const Case cases[] = {
        {WritePngHeader("huge.png", 100000, 100000), true},
        {WritePngHeader("long.png", 40000, 10), true},         // one side too long
        {WritePngHeader("many.png", 20000, 20000), true},      // too many pixels
        {WriteJpegClaiming("huge.jpg", 60000, 60000), true},
        {WriteJpegClaiming("wide.jpg", 65500, 1), true},
    };
    for (const Case& c : cases) {
        try {
            testhost::World::load(c.path);
            ADD_FAILURE() << c.path << " was loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << c.path << ": " << e.what();
        }
        std::remove(c.path.c_str());
    }
    // A header within the bound passes the check; its missing pixels then
    // make the file unreadable.
    const std::string small = WritePngHeader("small.png", 64, 32);
    try {
        testhost::World::load(small);
        ADD_FAILURE() << "a header alone was loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot read"), std::string::npos) << e.what();
    }
    std::remove(small.c_str());
}

// A GIF made by hand (Qt reads GIF but does not write it): a 256-colour
// palette and uncompressed LZW, every pixel a 9-bit literal code, with a
// clear code every 254 codes so that the code size never grows.
std::string HandMadeGif(int width, int height)
{
    std::string f = "GIF89a";
    auto little16 = [&](int v) {
        f += static_cast<char>(v & 0xFF);
        f += static_cast<char>(v >> 8);
    };
    little16(width);
    little16(height);
    f += {'\xF7', '\0', '\0'};  // a global table of 256 colours
    for (int i = 0; i < 256; ++i) f += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i * 7)};
    f += '\x2C';  // the image: at 0, 0, the whole screen, no table of its own
    little16(0);
    little16(0);
    little16(width);
    little16(height);
    f += '\0';
    f += '\x08';  // 8-bit pixels: 9-bit codes, 256 clears, 257 ends
    std::string codes;
    unsigned bits = 0;
    int count = 0;
    auto put = [&](unsigned code) {
        bits |= code << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8) codes += static_cast<char>(bits & 0xFF);
    };
    put(256);
    for (int i = 0, run = 0; i < width * height; ++i, ++run) {
        if (run == 254) {
            put(256);
            run = 0;
        }
        put((i * 13) & 0xFF);
    }
    put(257);
    if (count > 0) codes += static_cast<char>(bits & 0xFF);
    for (size_t i = 0; i < codes.size(); i += 255) {
        const std::string block = codes.substr(i, 255);
        f += static_cast<char>(block.size());
        f += block;
    }
    f += {'\0', '\x3B'};
    return f;
}

// A file cut short is refused, naming it, in each format Qt reads here: many
// decoders would fill in what is missing (grey for JPEG, black for BMP, GIF
// and others) and call it a success. The whole file loads as Qt decodes it,
// whatever its suffix.
TEST(World, ImagesCutShortAreRefused)
{
    QImage picture(160, 96, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgba(x * 5, y * 8, (x * y) & 0xFF, 255));
    std::vector<std::pair<std::string, std::string>> files;  // suffix, whole file
    for (const char* format : {"png", "jpg", "bmp", "ppm", "pgm", "pbm", "xbm", "ico"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buffer, format).write(picture)) << format;
        files.emplace_back(format, bytes.toStdString());
    }
    files.emplace_back("gif", HandMadeGif(160, 96));
    // A PNG under a JPEG's suffix: read by its content, as Qt reads a file.
    files.emplace_back("jpg", files.front().second);

    const std::string dir = std::string(EQUI_TEST_OUTPUT_DIR) + "/";
    for (const auto& [suffix, bytes] : files) {
        const std::string whole = dir + "whole." + suffix, cut = dir + "cut." + suffix;
        std::ofstream(whole, std::ios::binary) << bytes;
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 6 / 10);
        try {
            const QImage expected = QImage(QString::fromStdString(whole)).convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(expected.isNull()) << whole;
            EXPECT_EQ(testhost::World::load(whole).toImage(), expected) << whole;
        } catch (const std::runtime_error& e) {
            ADD_FAILURE() << e.what();
        }
        try {
            testhost::World::load(cut);
            ADD_FAILURE() << cut << " was loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("cannot read image " + cut), std::string::npos) << e.what();
        }
        std::remove(whole.c_str());
        std::remove(cut.c_str());
    }
}

// The pattern's octants sit where longitude and latitude say.
TEST(TestPattern, OctantColoursAtKnownDirections)
{
    const testhost::World p = testhost::makeTestPattern(720, 360);
    struct Case {
        double lon, lat;
    };
    for (const Case& c : {Case{-160, 50}, Case{-100, -50}, Case{-20, 45}, Case{40, -40}, Case{100, 50},
                          Case{170, -50}}) {
        const int x = static_cast<int>((c.lon + 180) / 360 * 720);
        const int y = static_cast<int>((90 - c.lat) / 180 * 360);
        EXPECT_TRUE(Same(p.at(x, y), testhost::patternOctantColour(c.lon, c.lat))) << c.lon << ", " << c.lat;
    }
    // Eight distinct colours.
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b)
            EXPECT_FALSE(Same(testhost::patternOctantColour(-135 + 90 * (a % 4), a < 4 ? 45 : -45),
                              testhost::patternOctantColour(-135 + 90 * (b % 4), b < 4 ? 45 : -45)));
}

}  // namespace
