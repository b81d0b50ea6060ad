/*
 * Maps a normalised position on one projection's image to the matching position on another's,
 * through a rotation of the sphere. remap first moves the point into the crop rectangle, then
 * turns it into longitude and latitude with the first projection. It then rotates that direction
 * with the matrix from setYPR and maps the result with the second projection. The remapper owns
 * both projections and deletes them when destroyed; the single-projection constructor uses one
 * object for both sides.
 */
#include <geometry/EquiRemaper.h>

#include <geometry/Projection.h>

#include "SphereMath.h"

EquiRemaper::EquiRemaper()
    : EquiRemaper(nullptr, nullptr)
{
}

EquiRemaper::EquiRemaper(Projection* p)
    : EquiRemaper(p, p)
{
}

EquiRemaper::EquiRemaper(Projection* first_, Projection* second_)
    : rotation(Eigen::Matrix3d::Identity()),
      first(first_),
      second(second_),
      cropx(0.0),
      cropy(0.0),
      cropWidth(1.0),
      cropHeight(1.0)
{
}

EquiRemaper::~EquiRemaper()
{
    delete first;
    // The single-projection constructor stores one object in both fields, and deleting it again
    // would free it twice.
    if (second != first)
        delete second;
}

void EquiRemaper::remap(double& x, double& y) const
{
    // Scales and offsets x and y into the crop rectangle. The defaults (0, 0, 1, 1) leave them
    // unchanged; with cropx 0.25 and cropWidth 0.5, x = 1 becomes 0.75.
    ToCrop(x, y);
    double theta;
    double phi;
    first->XYToThetaPhi(x, y, theta, phi);
    const Eigen::Vector3d q = rotation * geometry::detail::DirectionOf(theta, phi);
    geometry::detail::LatLongOfDirection(q(0), q(1), q(2), theta, phi);
    second->ThetaPhiToXY(theta, phi, x, y);
}

void EquiRemaper::setYPR(double& yaw, double& pitch, double& roll)
{
    // Replaces the rotation outright. The angles are radians, combined as
    // (qZ(roll)*qY(pitch))*qX(yaw).
    rotation = getRotationFromEulerAngles(yaw, pitch, roll);
}

void EquiRemaper::SetCrop(double x, double y, double width, double height)
{
    cropx = x;
    cropy = y;
    cropWidth = width;
    cropHeight = height;
}

Eigen::Matrix3d EquiRemaper::getRotationFromEulerAngles(const double& yaw, const double& pitch,
                                                        const double& roll) const
{
    return getRotQuatFromEulerAngles(yaw, pitch, roll).toRotationMatrix();
}

void EquiRemaper::ToCrop(double& x, double& y) const
{
    x = x * cropWidth + cropx;
    y = y * cropHeight + cropy;
}

// Takes phi before theta, the reverse of the helper's argument order.
void EquiRemaper::ThetaPhiToCartesian(const double& phi, const double& theta,
                                      Eigen::Vector3d& v) const
{
    v = geometry::detail::DirectionOf(theta, phi);
}

void EquiRemaper::CartesianToThetaPhi(const Eigen::Vector3d& v, double& phi, double& theta) const
{
    geometry::detail::LatLongOfDirection(v(0), v(1), v(2), theta, phi);
}

void EquiRemaper::TransformEqui(const Eigen::Matrix3d& m, Eigen::Vector3d& v) const
{
    v = m * v;  // Eigen evaluates into a temporary: no aliasing
}

void EquiRemaper::PixelCoordToNormalization(double& x, double& y, double width,
                                            double height) const
{
    x = x / width;
    y = y / height;
}

void EquiRemaper::NormalizationToPixelCoord(double& x, double& y, double width,
                                            double height) const
{
    x = width * x;
    y = height * y;
}

Eigen::Quaterniond EquiRemaper::getRotQuatFromEulerAngles(const double& yaw, const double& pitch,
                                                          const double& roll) const
{
    return geometry::detail::YawPitchRollQuaternion(yaw, pitch, roll);
}

Eigen::Matrix3d EquiRemaper::getYPR() const
{
    return rotation;
}

Eigen::Vector3d EquiRemaper::getEulerAngles() const
{
    return getEulerAnglesFromRotation(rotation);
}

Eigen::Vector3d EquiRemaper::getEulerAnglesFromRotation(const Eigen::Matrix3d& m) const
{
    // Eigen's X-Y-Z decomposition gives m = Rx(a0)*Ry(a1)*Rz(a2), with a0 in [0, pi].
    return m.eulerAngles(0, 1, 2);
}

Eigen::Vector3d EquiRemaper::getEulerAnglesFromRotQuat(const Eigen::Quaterniond& q) const
{
    return getEulerAnglesFromRotation(q.toRotationMatrix());
}
