#pragma once
// The rotation a Premiere Pro effect's software render uses, frame by frame,
// and a plot of it. The rotation is computed by the effect layer's own code
// (SoftwareRenderRotation, the same function the bundle's render calls)
// over the test host's Premiere sequence, with the parameter list the host
// hands a render at that frame; the angles shown are the render's: the
// Euler angles of that rotation (R = Rz(roll)·Ry(pitch)·Rx(yaw)), taken in
// the equivalent form nearest the previous frame and unwrapped, so that the
// curves are continuous.

#include <string>
#include <vector>

#include <Eigen/Core>

#include "testhost/Host.h"

namespace equi_host {

// What the software render of a bundle gives the smoothing: the parameter
// ids of Yaw, Pitch and Roll, the index of "Smooth transition", and whether
// the road drops a first key time whose angles equal the next key's
// (equi_horizon and equi_mapping2d do; equi_reframe's software render
// keeps it). Known by the bundle's file name; throws std::invalid_argument
// for any other bundle.
struct SoftwareRoad {
    std::vector<int> angleIds;
    int smoothIndex = 0;
    bool dropIdenticalFirstKey = true;
};
SoftwareRoad SoftwareRoadOf(const testhost::Host& host);

// Yaw, pitch and roll in degrees of the rotation the software render uses at
// the host's current time with "Smooth transition" `smooth`, as the render
// takes them (Eigen's eulerAngles(2, 1, 0) of the rotation matrix).
Eigen::Vector3d RenderRotationDegrees(testhost::Host& host, const SoftwareRoad& road, double smooth);

// The same rotation in the Euler form (one of two) nearest `reference`, each
// angle shifted by whole turns to lie within 180 degrees of it.
Eigen::Vector3d NearestEulerForm(const Eigen::Vector3d& yawPitchRoll, const Eigen::Vector3d& reference);

// One frame of the plot: the host's own (linear) interpolation of the keyed
// angles, and the render's rotation at "Smooth transition" 0 and 100.
struct RotationSample {
    long long frame = 0;
    Eigen::Vector3d host, smooth0, smooth100;  // yaw, pitch, roll in degrees
};

// Samples the frames first to last, putting the host at each (setFrame and
// the keyed parameter values); leaves the host at the last frame.
std::vector<RotationSample> SampleRotations(testhost::Host& host, long long first, long long last);

// Draws yaw, pitch and roll against the frame number, one panel each, with
// the keys of each angle marked, into a PNG file, whole or not at all.
// Throws std::runtime_error when the file cannot be written.
void DrawRotationPlot(const testhost::Host& host, const std::vector<RotationSample>& samples,
                      const std::string& title, const std::string& path);

}  // namespace equi_host
