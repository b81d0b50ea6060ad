#pragma once

#include <geometry/Projection.h>

// Equidistant fisheye: the circle of diameter 1 centred at (0.5, 0.5) covers
// the directions up to fov*pi/2 from the view centre, the distance from the
// centre of the circle being linear in the angle from the view centre.
class ProjectionFishEye : public Projection {
public:
    // fov 0.5: a circle of 90 degrees.
    ProjectionFishEye();
    explicit ProjectionFishEye(double fov);
    ~ProjectionFishEye() override;

    // No domain test: directions beyond fov*pi/2 land outside the circle.
    void ThetaPhiToXY(double theta, double phi, double& x, double& y) const override;
    // Positions outside the circle (radius > 0.5) give kOutZone for both.
    void XYToThetaPhi(double x, double y, double& theta, double& phi) const override;

    double fov;  // full angle of the circle as a fraction of pi
};
