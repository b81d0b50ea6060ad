#pragma once

// Abstract mapping between normalised image positions and sphere angles.
//
// Conventions of the whole geometry:
//   theta: longitude in radians, -pi..pi, 0 at the frame centre, growing to
//          the right; phi: latitude in radians, -pi/2..pi/2, +pi/2 at the top.
//   x, y:  normalised image position 0..1, x to the right, y DOWNWARDS.
//   The direction of (theta, phi) is X = -sin(phi) (down),
//   Y = sin(theta)*cos(phi) (right), Z = cos(theta)*cos(phi) (view centre).
class Projection {
public:
    // Sets the limits of the whole sphere; a subclass with narrower limits
    // overwrites them in its own constructor.
    Projection();
    // Copies the four limits of `other`.
    explicit Projection(Projection* other);

    // Pure, with an empty body, so that the class stays abstract while every
    // subclass is still destroyed through it (the remapper deletes through a
    // Projection*). Keep the virtual order: destructor, ThetaPhiToXY,
    // XYToThetaPhi.
    virtual ~Projection() = 0;
    // Angles to normalised position.
    virtual void ThetaPhiToXY(double theta, double phi, double& x, double& y) const = 0;
    // Normalised position to angles.
    virtual void XYToThetaPhi(double x, double y, double& theta, double& phi) const = 0;

    // Kept for interface compatibility; deliberately does nothing.
    void ClampThetaPhi(double, double, double, double);

    double phiMin;    // latitude limits
    double phiMax;
    double thetaMin;  // longitude limits
    double thetaMax;
};
