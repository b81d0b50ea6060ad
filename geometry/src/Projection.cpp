/*
 * Default limits span the full sphere: latitude phi within ±pi/2 and longitude theta within ±pi.
 * The copying constructor takes another projection's limits.
 */
#include <geometry/Projection.h>

#include <geometry/SphereConstants.h>

using namespace geometry;

Projection::Projection()
    : phiMin(-kHalfPi), phiMax(kHalfPi), thetaMin(-kPi), thetaMax(kPi)
{
}

Projection::Projection(Projection* other)
    : phiMin(other->phiMin), phiMax(other->phiMax),
      thetaMin(other->thetaMin), thetaMax(other->thetaMax)
{
}

Projection::~Projection() = default;

void Projection::ClampThetaPhi(double, double, double, double)
{
}
