#pragma once

#include <geometry/Projection.h>

// Rectilinear (gnomonic) projection of a flat picture spanning the angles
// -fov*pi/2..fov*pi/2 across its width and across its height.
class ProjectionPlanar : public Projection {
public:
    // fov 1: limits -pi/2..pi/2 for both angles.
    ProjectionPlanar();
    // Limits -fov*pi/2..fov*pi/2. fov 0 makes every forward position NaN.
    explicit ProjectionPlanar(double fov);
    ~ProjectionPlanar() override;

    // Clamps the angles to the limits (directions outside the picture land
    // on its border); y is not clamped and leaves 0..1 away from the centre
    // column.
    void ThetaPhiToXY(double theta, double phi, double& x, double& y) const override;
    // Inverse of the forward mapping for angles within the limits; no clamp.
    void XYToThetaPhi(double x, double y, double& theta, double& phi) const override;

    double fov;  // half field of view as a fraction of pi/2
};
