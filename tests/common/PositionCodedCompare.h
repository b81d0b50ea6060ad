#pragma once
// Compares two renders of the position-coded frame (testhost::
// makePositionCodedWorld) by the sphere directions their pixels were read
// from, so that two roads that sample differently (nearest pixel against
// bilinear, pixel centres against corners) are compared by where they look
// rather than by colour.

#include <algorithm>
#include <cmath>
#include <string>

#include <Eigen/Core>

#include "testhost/World.h"

namespace positioncoded {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;

// The direction (down, right, forward) a position-coded pixel shows.
inline Eigen::Vector3d DecodedDirection(const PF_Pixel& p, const testhost::World& input)
{
    const double theta = (p.red / double(input.width() - 1) * 2 - 1) * kPi;
    const double phi = kPi / 2 - kPi * (p.green / 2.0) / (input.height() - 1);
    return {-std::sin(phi), std::sin(theta) * std::cos(phi), std::cos(theta) * std::cos(phi)};
}

struct Difference {
    double worst = 0;  // radians
    std::string where;  // the worst pixel with both codes
    int opaqueMismatches = 0;  // pixels of `got` that are not opaque
};

// The largest angle between the directions of `got` and `reference` over
// the frame. The seam is left out, where a bilinear sample of `reference`
// blends the column codes 255 and 0.
inline Difference CompareDirections(const testhost::World& got, const testhost::World& reference,
                                    const testhost::World& input)
{
    Difference d;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const PF_Pixel& g = got.at(x, y);
            const PF_Pixel& r = reference.at(x, y);
            if (g.alpha != 255) ++d.opaqueMismatches;
            if (r.red < 4 || r.red > 251) continue;
            const double a =
                std::acos(std::min(1.0, DecodedDirection(g, input).dot(DecodedDirection(r, input))));
            if (a > d.worst) {
                d.worst = a;
                d.where = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): got " +
                          std::to_string(g.red) + "/" + std::to_string(g.green) + ", reference " +
                          std::to_string(r.red) + "/" + std::to_string(r.green);
            }
        }
    }
    return d;
}

// The tolerance between the GPU road (nearest pixel at pixel centres,
// (i + 0.5) / n) and the CPU road (bilinear between corner pixels,
// i / (n - 1)) of the reframe effect, for the 256 x 128 position-coded
// input: the two place a view pixel up to half a view pixel apart toward
// the edges, and read the input up to one input pixel apart on
// each axis (the nearest read, and the two conventions drifting up to half a
// pixel apart toward the input's edges): 2 degrees, the diagonal of one
// input pixel. A wrong rotation, projection parameter or crop is off by far
// more.
inline double ReframeRoadTolerance(double fovPercent, int width, int height)
{
    const double p = std::max(0.05, std::min(0.95, fovPercent / 100));
    const double viewPixel = 2 * p * 180 / (std::min(width, height) - 1);
    const double inputPixelDiagonal = std::sqrt(2.0) * 360.0 / 256;
    return (0.5 * viewPixel + inputPixelDiagonal) * kDeg;
}

}  // namespace positioncoded
