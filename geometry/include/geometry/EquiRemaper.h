#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

class Projection;

// Maps one normalised output position to the normalised source position:
// crop, inverse projection of the output frame (`first`), rotation, forward
// projection of the source frame (`second`).
//
// Rotation convention: yaw turns about X (the down axis), pitch about Y
// (right), roll about Z (view centre), and R = Rz(roll)*Ry(pitch)*Rx(yaw),
// built as the quaternion product (qZ*qY)*qX. The Euler getters use Eigen's
// eulerAngles(0, 1, 2), i.e. the REVERSE order Rx*Ry*Rz: they do not give
// back the angles passed to setYPR.
//
// The remapper owns its projections: they are allocated with new by the
// caller and deleted here, each distinct one once.
class EquiRemaper {
public:
    EquiRemaper();
    // One projection serves both sides.
    explicit EquiRemaper(Projection* p);
    EquiRemaper(Projection* first, Projection* second);
    // Deletes `first`, then `second` unless null or the same object.
    ~EquiRemaper();

    // A copy would delete the projections twice.
    EquiRemaper(const EquiRemaper&) = delete;
    EquiRemaper& operator=(const EquiRemaper&) = delete;

    // Per-pixel mapping, in place. Allocates nothing; reads the matrix that
    // setYPR built once. A direction on the down axis gives NaN.
    void remap(double& x, double& y) const;

    // rotation = Rz(roll)*Ry(pitch)*Rx(yaw), radians.
    void setYPR(double& yaw, double& pitch, double& roll);
    void SetCrop(double x, double y, double width, double height);
    // The matrix setYPR would store; reads and writes no field.
    Eigen::Matrix3d getRotationFromEulerAngles(const double& yaw, const double& pitch,
                                               const double& roll) const;

    // Step 1 of remap alone: maps 0..1 onto the crop rectangle.
    void ToCrop(double& x, double& y) const;
    // v = (-sin phi, sin theta*cos phi, cos theta*cos phi). Note the order:
    // latitude first.
    void ThetaPhiToCartesian(const double& phi, const double& theta, Eigen::Vector3d& v) const;
    // Latitude and longitude of v (latitude first), as remap computes them.
    void CartesianToThetaPhi(const Eigen::Vector3d& v, double& phi, double& theta) const;
    // v = m*v.
    void TransformEqui(const Eigen::Matrix3d& m, Eigen::Vector3d& v) const;
    void PixelCoordToNormalization(double& x, double& y, double width, double height) const;
    void NormalizationToPixelCoord(double& x, double& y, double width, double height) const;
    // (qZ(roll)*qY(pitch))*qX(yaw), not turned into a matrix.
    Eigen::Quaterniond getRotQuatFromEulerAngles(const double& yaw, const double& pitch,
                                                 const double& roll) const;
    // A copy of `rotation`.
    Eigen::Matrix3d getYPR() const;
    // eulerAngles(0, 1, 2) of `rotation`: (a0, a1, a2) with
    // m = Rx(a0)*Ry(a1)*Rz(a2), a0 in 0..pi.
    Eigen::Vector3d getEulerAngles() const;
    Eigen::Vector3d getEulerAnglesFromRotation(const Eigen::Matrix3d& m) const;
    Eigen::Vector3d getEulerAnglesFromRotQuat(const Eigen::Quaterniond& q) const;

    Eigen::Matrix3d rotation;  // identity until setYPR
    Projection* first;         // output frame: its inverse is applied first
    Projection* second;        // source frame: its forward mapping comes last
    double cropx;              // crop rectangle in normalised output coordinates
    double cropy;
    double cropWidth;
    double cropHeight;
};
