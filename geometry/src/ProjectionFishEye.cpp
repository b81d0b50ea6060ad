#include <geometry/ProjectionFishEye.h>

#include <cmath>

#include <geometry/SphereConstants.h>

#include "SphereMath.h"

using namespace geometry;

// The limits are the base class's full sphere; the mappings do not read them.
ProjectionFishEye::ProjectionFishEye()
    : fov(0.5)
{
}

ProjectionFishEye::ProjectionFishEye(double fov_)
    : fov(fov_)
{
}

ProjectionFishEye::~ProjectionFishEye() = default;

void ProjectionFishEye::ThetaPhiToXY(double theta, double phi, double& x, double& y) const
{
    const Eigen::Vector3d d = detail::DirectionOf(theta, phi);
    // Angle from the view centre, scaled so that fov*pi/2 lands on the circle.
    const double r = std::atan2(std::sqrt(d.x() * d.x() + d.y() * d.y()), d.z()) / (kPi * fov);
    // Direction around the centre, from the right towards the bottom.
    const double p = std::atan2(d.x(), d.y());
    x = r * std::cos(p) + 0.5;
    y = r * std::sin(p) + 0.5;
}

void ProjectionFishEye::XYToThetaPhi(double x, double y, double& theta, double& phi) const
{
    const double dx = x - 0.5;
    const double dy = y - 0.5;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r > 0.5) {  // outside the circle; the rim itself is still mapped
        theta = kOutZone;
        phi = kOutZone;
        return;
    }
    const double t = (r * kPi) * fov;
    const double p = std::atan2(dy, dx);
    const double sinT = std::sin(t);
    detail::LatLongOfDirection(sinT * std::sin(p), sinT * std::cos(p), std::cos(t), theta, phi);
}
