#pragma once

#include <geometry/Projection.h>

// Equirectangular projection: x is linear in the longitude, y in the
// latitude, over the whole sphere.
class ProjectionEqui : public Projection {
public:
    // Limits -pi/2..pi/2 (latitude) and -pi..pi (longitude).
    ProjectionEqui();
    ~ProjectionEqui() override;

    // Wraps theta by one turn at most, then clamps x, y to 0..1 (a NaN
    // passes through the clamps unchanged).
    void ThetaPhiToXY(double theta, double phi, double& x, double& y) const override;
    // theta = (2x - 1)*pi, phi = pi/2 - pi*y; no clamp, no wrap.
    void XYToThetaPhi(double x, double y, double& theta, double& phi) const override;
};
