#pragma once
// An 8-bit ARGB frame owned by the test host, with the PF_LayerDef a host
// hands to an effect, and conversions to and from image files.

#include <string>
#include <vector>

#include <QImage>

#include "AE_Effect.h"

namespace testhost {

class World {
public:
    // A zeroed (transparent black) world; `rowPadding` extra bytes per row
    // make rowbytes larger than width·4, as hosts often do.
    World(int width, int height, int rowPadding = 0);
    World(const World& other);
    World& operator=(const World& other);
    World(World&& other) noexcept;
    World& operator=(World&& other) noexcept;

    static World fromImage(const QImage& image, int rowPadding = 0);
    // Loads a PNG or JPEG file (or another format Qt reads); throws
    // std::runtime_error, naming the file, when it cannot, when the file
    // ends before the picture does (however the decoder would fill the
    // rest), and when its header gives a side longer than kMaxLoadSide or
    // more than kMaxLoadPixels pixels (a 16K equirectangular frame is the
    // largest taken: 512 MiB as 8-bit ARGB).
    static constexpr int kMaxLoadSide = 32768;
    static constexpr long long kMaxLoadPixels = 16384LL * 8192;
    static World load(const std::string& path);
    QImage toImage() const;
    // Writes PNG or JPEG (or another format Qt writes) by the file's suffix,
    // whole or not at all (saveImageAtomically); throws std::runtime_error
    // on failure.
    void save(const std::string& path) const;

    int width() const { return def_.width; }
    int height() const { return def_.height; }
    int rowbytes() const { return def_.rowbytes; }
    PF_LayerDef* def() { return &def_; }
    const PF_LayerDef* def() const { return &def_; }
    PF_Pixel& at(int x, int y);
    const PF_Pixel& at(int x, int y) const;
    void fill(const PF_Pixel& pixel);

private:
    void attach();

    std::vector<unsigned char> storage_;
    PF_LayerDef def_;
};

// The built-in equirectangular test pattern: one colour per octant of the
// sphere (four longitude quadrants, upper and lower hemisphere, the upper one
// lighter), a dark grid every 30 degrees, a bright equator and prime meridian,
// and the labels FRONT (longitude 0), RIGHT (90), BACK (180), LEFT (-90),
// UP and DOWN near the poles.
World makeTestPattern(int width, int height);

// A 256 x 128 frame whose pixels encode their own position: red is the
// column, green twice the row, alpha opaque. Bilinear sampling of it returns
// the (scaled) sampled position itself, so a render tells where each of its
// pixels was read from.
World makePositionCodedWorld();

// The octant colour of the pattern at a direction (degrees; longitude grows
// to the right, latitude upwards), without grid or labels.
PF_Pixel patternOctantColour(double longitudeDeg, double latitudeDeg);

// A flat, opaque card to place into a panorama: four coloured quadrants
// (cardQuadrantColour), a white band across the upper part with `label` in
// black capitals, and a thin black cross at the centre.
World makeLabelledCard(int width, int height, const std::string& label);

// The colour of a quadrant of the card.
PF_Pixel cardQuadrantColour(bool right, bool lower);

}  // namespace testhost
