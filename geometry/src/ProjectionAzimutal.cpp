#include <geometry/ProjectionAzimutal.h>

#include <algorithm>
#include <cmath>

#include <geometry/SphereConstants.h>

using namespace geometry;

namespace {
// What the parameter 0.5 gives: the default view.
constexpr double kDefaultDistance = 1.0;
constexpr double kDefaultScale = 2.0000000874227823;  // bits 0x400000000BBBD2ED
}  // namespace

ProjectionAzimutal::ProjectionAzimutal()
    : scale(kDefaultScale), distance(kDefaultDistance)
{
}

ProjectionAzimutal::ProjectionAzimutal(double p)
{
    SetParameter(0, p);
}

ProjectionAzimutal::ProjectionAzimutal(ProjectionAzimutal* other)
    : Projection(other), scale(other->scale), distance(other->distance)
{
}

ProjectionAzimutal::~ProjectionAzimutal() = default;

void ProjectionAzimutal::SetParameter(int /*index*/, double p)
{
    // Keep the view between 0.05*pi and 0.95*pi wide so that scale stays
    // positive and finite.
    const double pc = std::max(0.05, std::min(0.95, p));
    // Gnomonic up to 0.25, stereographic from 0.5 on, linear in between.
    distance = (std::max(0.25, std::min(0.5, pc)) - 0.25) * 4.0;
    // The half view angle goes through single precision on purpose: the GPU
    // path receives it that way and both paths must frame the same view.
    const double a = static_cast<double>(static_cast<float>(pc * kPi));
    // scale is the projected X of the longitude a on the horizon. The
    // denominator is written with -cos(pi - a), not cos(a): the two differ in
    // the last bit, and this form makes p = 0.5 give exactly the default.
    scale = ((1.0 + distance) * std::sin(a)) / (distance - std::cos(kPi - a));
}

void ProjectionAzimutal::ThetaPhiToXY(double theta, double phi, double& x, double& y) const
{
    const double f = std::cos(theta) * std::cos(phi) + distance;
    const double X = std::sin(theta) * std::cos(phi) * (1.0 + distance) / f;
    const double Y = -std::sin(phi) * (1.0 + distance) / f;
    x = (X / scale + 1.0) * 0.5;
    y = (1.0 + Y / scale) * 0.5;
}

void ProjectionAzimutal::XYToThetaPhi(double x, double y, double& theta, double& phi) const
{
    // Point (X, Y) on the plane touching the sphere at the view centre
    // (Y downwards, like the image).
    const double X = (2.0 * x - 1.0) * scale;
    const double Y = (2.0 * y - 1.0) * scale;
    const double r2 = X * X + Y * Y;
    const double D = (1.0 + distance) * (1.0 + distance);

    // Intersection of the ray from the perspective point through (X, Y) with
    // the unit sphere: a quadratic in the view-axis coordinate z.
    const double disc = 4.0 * (distance * distance * (r2 * r2)
                               - (distance * r2 * distance - D) * (r2 + D));
    if (disc < 0.0) {
        theta = kOutZone;
        phi = kOutZone;
        return;
    }
    // The larger root: the intersection on the side of the view centre.
    const double z = -(2.0 * distance * r2 - std::sqrt(disc)) / (2.0 * (r2 + D));

    const double k = (distance + z) / (distance + 1.0);
    const double Xs = X * k;
    const double Ys = Y * k;
    const double n = std::sqrt(z * z + Ys * Ys + Xs * Xs);
    const double u = Xs / n;
    const double w = z / n;
    const double v = Ys / n;

    theta = (u == 0.0 && w == 0.0) ? 0.0 : std::atan2(u, w);
    phi = -std::asin(v);
}
