#include <geometry/ProjectionEqui.h>

#include <geometry/SphereConstants.h>

#include "SphereMath.h"

using namespace geometry;
using geometry::detail::RaiseThenLower;

// The limits are the base class's full sphere.
ProjectionEqui::ProjectionEqui() = default;

ProjectionEqui::~ProjectionEqui() = default;

void ProjectionEqui::ThetaPhiToXY(double theta, double phi, double& x, double& y) const
{
    // One turn at most in each direction: an angle more than a turn outside
    // the limits is not brought into range, and the clamp below catches it.
    if (theta < thetaMin)
        theta += kTwoPi;
    if (theta > thetaMax)
        theta -= kTwoPi;
    x = ((theta * kInvPi) + 1.0) * 0.5;
    RaiseThenLower(x, 0.0, 1.0);

    RaiseThenLower(phi, phiMin, phiMax);
    y = (kHalfPi - phi) * kInvPi;
    RaiseThenLower(y, 0.0, 1.0);
}

void ProjectionEqui::XYToThetaPhi(double x, double y, double& theta, double& phi) const
{
    theta = (2.0 * x - 1.0) * kPi;
    phi = kHalfPi - kPi * y;
}
