#include <geometry/ProjectionPlanar.h>

#include <cmath>

#include <geometry/SphereConstants.h>

#include "SphereMath.h"

using namespace geometry;
using geometry::detail::RaiseThenLower;

ProjectionPlanar::ProjectionPlanar()
    : ProjectionPlanar(1.0)
{
}

ProjectionPlanar::ProjectionPlanar(double fov_)
    : fov(fov_)
{
    phiMin = -kHalfPi * fov;
    thetaMin = -kHalfPi * fov;
    phiMax = kHalfPi * fov;
    thetaMax = kHalfPi * fov;
}

ProjectionPlanar::~ProjectionPlanar() = default;

void ProjectionPlanar::ThetaPhiToXY(double theta, double phi, double& x, double& y) const
{
    // Directions outside the picture's angles are pulled onto its border;
    // the caller decides what the border shows.
    RaiseThenLower(theta, thetaMin, thetaMax);
    RaiseThenLower(phi, phiMin, phiMax);
    x = std::tan(theta) * (0.5 / std::tan(thetaMax)) + 0.5;
    // Height on the picture plane is tan(phi)/cos(theta): y is not clamped.
    y = 0.5 - (0.5 / std::tan(phiMax)) * std::tan(phi) / std::cos(theta);
}

void ProjectionPlanar::XYToThetaPhi(double x, double y, double& theta, double& phi) const
{
    theta = std::atan((2.0 * x - 1.0) * std::tan(thetaMax));
    phi = std::atan(std::cos(theta) * (1.0 - 2.0 * y) * std::tan(phiMax));
}
