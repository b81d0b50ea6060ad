#pragma once

#include <geometry/Projection.h>

// General perspective (azimuthal) projection onto the plane that touches the
// sphere at the view centre, seen from a point `distance` sphere radii
// behind the centre: 0 is gnomonic (rectilinear), 1 stereographic. One
// parameter p (the reframe effects' FOV / 100) sets both `distance` and the
// `scale` that brings the frame edge to the longitude p*pi on the horizon.
class ProjectionAzimutal : public Projection {
public:
    // distance 1 and scale 2.0000000874227823: what the parameter 0.5 gives.
    // The limits are those of the whole sphere; no mapping reads them.
    ProjectionAzimutal();
    explicit ProjectionAzimutal(double p);
    // Copies the limits, scale and distance of `other`.
    explicit ProjectionAzimutal(ProjectionAzimutal* other);
    ~ProjectionAzimutal() override;

    // Recomputes distance and scale from p as the constructor does. The index
    // is not used (callers pass 0).
    void SetParameter(int index, double p);

    // No clamp and no domain test: a direction with
    // cos(theta)*cos(phi) + distance == 0 gives infinite positions.
    void ThetaPhiToXY(double theta, double phi, double& x, double& y) const override;
    // Gives kOutZone for both angles when the ray misses the sphere (never
    // for distance in 0..1).
    void XYToThetaPhi(double x, double y, double& theta, double& phi) const override;

    double scale;     // projected distance from the centre at the frame edge
    double distance;  // perspective point behind the sphere centre, 0..1
};
