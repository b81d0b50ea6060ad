/*
 * Builds deterministic test images in World frames: a position-coded gradient, an equirectangular
 * panorama pattern and a quadrant card. The panorama is coloured by longitude quadrant and
 * hemisphere, then overlaid with a 30-degree grid and wrapping direction labels. The card has four
 * coloured quadrants, a white label band and a centre cross. Labels come from a small built-in 5x7
 * bitmap font that DrawLabel scales up by pixel replication and paints in black after all other
 * drawing, so text sits on top.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "testhost/World.h"

namespace testhost {
namespace {

// 5x7 glyphs for the pattern's labels, one byte per row, bit 4 leftmost.
struct Glyph {
    char c;
    unsigned char rows[7];
};

// Only the letters and digits the labels use have entries; lookup is a linear scan, and any other
// character maps to no glyph.
const Glyph kGlyphs[] = {
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x1B, 0x11}}, {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
};

const unsigned char* GlyphRows(char c)
{
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return g.rows;
    return nullptr;
}

// PF_Pixel fields are ordered alpha, red, green, blue, so these are opaque dark grey, near-white
// and black.
const PF_Pixel kGrid = {255, 30, 30, 30};
const PF_Pixel kAxis = {255, 245, 245, 245};
const PF_Pixel kInk = {255, 0, 0, 0};

// Draws `text` centred at pixel (cx, cy), wrapping around horizontally as
// the panorama does. Characters without a glyph leave a gap.
void DrawLabel(World& w, const char* text, int cx, int cy, int scale)
{
    const int n = static_cast<int>(std::strlen(text));
    const int advance = 6 * scale;
    // The text block is n*advance minus the one blank column (scaled) after the last glyph: for
    // "UP" at scale 2, advance is 12, width is 22 and x0 is cx - 11.
    const int x0 = cx - (n * advance - scale) / 2;
    // Vertical placement is clipped row by row below, while horizontal placement wraps.
    const int y0 = cy - 7 * scale / 2;
    for (int i = 0; i < n; ++i) {
        const unsigned char* rows = GlyphRows(text[i]);
        if (!rows) continue;
        for (int gy = 0; gy < 7 * scale; ++gy) {
            for (int gx = 0; gx < 5 * scale; ++gx) {
                // Font pixel (gx/scale, gy/scale) is tested against the row byte, with bit 4 as
                // column 0, so each font pixel becomes a scale x scale block.
                if (!(rows[gy / scale] & (0x10 >> (gx / scale)))) continue;
                const int y = y0 + gy;
                if (y < 0 || y >= w.height()) continue;
                // The double modulo folds negative positions too: with width 100, x = -3 gives -3
                // % 100 = -3, then 97.
                const int x = ((x0 + i * advance + gx) % w.width() + w.width()) % w.width();
                w.at(x, y) = kInk;
            }
        }
    }
}

}  // namespace

PF_Pixel patternOctantColour(double longitudeDeg, double latitudeDeg)
{
    // Quadrants from the left edge: [-180,-90) red, [-90,0) green, [0,90)
    // blue, [90,180] yellow; the lower hemisphere is darker.
    static const PF_Pixel upper[4] = {{255, 200, 60, 60}, {255, 60, 180, 60}, {255, 60, 90, 220}, {255, 220, 200, 50}};
    static const PF_Pixel lower[4] = {{255, 120, 30, 30}, {255, 30, 100, 30}, {255, 30, 45, 130}, {255, 130, 115, 25}};
    // Longitude 45 gives floor(225/90) = 2 (blue); longitude 180 gives 4, which the clamp turns
    // into 3 (yellow).
    int q = static_cast<int>(std::floor((longitudeDeg + 180.0) / 90.0));
    q = std::max(0, std::min(3, q));
    // Latitude 0 counts as the upper hemisphere.
    return latitudeDeg >= 0 ? upper[q] : lower[q];
}

World makePositionCodedWorld()
{
    // Red carries x (0..255) and green carries 2y (0..254), so every pixel's colour encodes its
    // own position.
    World w(256, 128);
    for (int y = 0; y < w.height(); ++y)
        for (int x = 0; x < w.width(); ++x)
            w.at(x, y) = PF_Pixel{255, static_cast<A_u_char>(x), static_cast<A_u_char>(2 * y), 0};
    return w;
}

World makeTestPattern(int width, int height)
{
    World w(width, height);
    // An empty frame returns early, so the drawing below never takes a modulo by a zero width.
    if (width == 0 || height == 0) return w;
    const int line = std::max(1, height / 512);
    for (int y = 0; y < height; ++y) {
        // Pixel centres: longitude -180..180 over the width, latitude 90..-90 over the height.
        const double lat = 90.0 - 180.0 * (y + 0.5) / height;
        for (int x = 0; x < width; ++x) {
            const double lon = -180.0 + 360.0 * (x + 0.5) / width;
            w.at(x, y) = patternOctantColour(lon, lat);
        }
    }
    // Grid every 30 degrees; the equator and the prime meridian brighter and wider.
    for (int k = 0; k <= 12; ++k) {
        // k = 12 lands on x = width, so it is clamped to the last column; columns near either edge
        // wrap through the modulo below.
        const int x = std::min(width - 1, static_cast<int>(std::lround(k * width / 12.0)));
        const bool axis = k == 6;
        const int half = axis ? 2 * line : line / 2;
        for (int dx = -half; dx <= half; ++dx)
            for (int y = 0; y < height; ++y) w.at((x + dx + width) % width, y) = axis ? kAxis : kGrid;
    }
    for (int k = 1; k < 6; ++k) {
        // The five rows between the poles are at 30-degree latitude steps, with k = 3 as the
        // equator; unlike columns, they clamp at the top and bottom instead of wrapping.
        const int y = static_cast<int>(std::lround(k * height / 6.0));
        const bool axis = k == 3;
        const int half = axis ? 2 * line : line / 2;
        for (int dy = -half; dy <= half; ++dy) {
            const int yy = std::max(0, std::min(height - 1, y + dy));
            for (int x = 0; x < width; ++x) w.at(x, yy) = axis ? kAxis : kGrid;
        }
    }
    // Height 512 gives scale 4, so the 7-row glyphs are 28 pixels tall.
    const int scale = std::max(1, height / 128);
    // Side labels are centred at latitude +12; UP and DOWN sit at latitudes +72 and -72.
    const int labelY = static_cast<int>(height * (90.0 - 12.0) / 180.0);
    const auto xOf = [&](double lon) { return static_cast<int>(std::lround((lon + 180.0) / 360.0 * width)); };
    DrawLabel(w, "FRONT", xOf(0), labelY, scale);
    DrawLabel(w, "RIGHT", xOf(90), labelY, scale);
    DrawLabel(w, "LEFT", xOf(-90), labelY, scale);
    // xOf(180) equals width, so the text centre is off the right edge and DrawLabel's wrap splits
    // the label across both edges.
    DrawLabel(w, "BACK", xOf(180), labelY, scale);  // wraps across the seam
    DrawLabel(w, "UP", xOf(0), static_cast<int>(height * (90.0 - 72.0) / 180.0), scale);
    DrawLabel(w, "DOWN", xOf(0), static_cast<int>(height * (90.0 + 72.0) / 180.0), scale);
    return w;
}

PF_Pixel cardQuadrantColour(bool right, bool lower)
{
    static const PF_Pixel colours[2][2] = {{{255, 220, 60, 60}, {255, 60, 90, 220}},    // upper: left, right
                                           {{255, 60, 170, 60}, {255, 230, 190, 40}}};  // lower: left, right
    return colours[lower ? 1 : 0][right ? 1 : 0];
}

World makeLabelledCard(int width, int height, const std::string& label)
{
    World w(width, height);
    if (width == 0 || height == 0) return w;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) w.at(x, y) = cardQuadrantColour(2 * x >= width, 2 * y >= height);

    // A white band across the upper part carries the label.
    const int bandTop = height / 10, bandBottom = height * 3 / 10;
    const PF_Pixel white = {255, 250, 250, 250};
    for (int y = bandTop; y < bandBottom; ++y)
        for (int x = 0; x < width; ++x) w.at(x, y) = white;
    // Height 100 gives band rows 10..29 and scale 2, so the 14-row glyphs fit inside the 20-row
    // band.
    const int scale = std::max(1, (bandBottom - bandTop) / 10);
    DrawLabel(w, label.c_str(), width / 2, (bandTop + bandBottom) / 2, scale);

    // A thin black cross marks the centre.
    const int line = std::max(1, height / 200);
    for (int d = -line / 2; d <= line / 2; ++d) {
        const int cx = std::min(width - 1, std::max(0, width / 2 + d));
        const int cy = std::min(height - 1, std::max(0, height / 2 + d));
        for (int y = height * 2 / 5; y < height * 3 / 5; ++y) w.at(cx, y) = kInk;
        // Both arms use height/10 as their half-length, so they have equal length, and columns
        // outside the frame are skipped.
        for (int x = width / 2 - height / 10; x < width / 2 + height / 10; ++x)
            if (x >= 0 && x < width) w.at(x, cy) = kInk;
    }
    return w;
}

}  // namespace testhost
