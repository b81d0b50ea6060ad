/*
 * Works out, frame by frame, the rotation the software render of an equi effect uses and draws it
 * against the host's own keyed angles. SampleRotations moves the host's Premiere sequence to each
 * frame and reads the host's linear angles. It then asks RenderRotationDegrees for the render's
 * rotation twice, at "Smooth transition" 0 and 100. NearestEulerForm unwraps each result against
 * the previous sample of the same curve. DrawRotationPlot needs a QGuiApplication for its text,
 * made once by EnsureGuiApplication, and lays out three panels that share one frame axis before
 * saving the PNG.
 */
#include "RotationPlot.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>

#include <Eigen/Geometry>

#include "SoftwareRotation.h"
#include "testhost/Files.h"
#include "testhost/PremiereSequence.h"

namespace equi_host {

namespace {

constexpr double kPi = 3.141592653589793;
// The order Yaw, Pitch, Roll is the order of the components 0, 1 and 2 of every Vector3d here, and
// these are also the parameter and keyframe names looked up in the host.
const char* const kAngles[3] = {"Yaw", "Pitch", "Roll"};

// Text needs a GUI application; the offscreen platform needs no display.
// It lives until the process ends.
void EnsureGuiApplication()
{
    if (QCoreApplication::instance()) return;
    // A platform the user already chose through QT_QPA_PLATFORM is kept; only an unset one becomes
    // offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, because the application keeps references to argc and argv, so they must stay valid
    // as long as it lives.
    static int argc = 1;
    static char name[] = "equi-host";
    static char* argv[] = {name, nullptr};
    // Start-up warnings of the offscreen platform (no runtime directory) are noise here.
    QLoggingCategory::setFilterRules("*.warning=false");
    new QGuiApplication(argc, argv);  // never deleted: outlives every plot
    // The empty rule set restores the default filtering, so warnings after start-up still show.
    QLoggingCategory::setFilterRules(QString());
}

// A tick step of 1, 2 or 5 times a power of ten (degrees also 15, 30, 45,
// 90) giving at most about `count` ticks over `span`.
double TickStep(double span, int count, bool degrees)
{
    // The floor keeps log10 finite when the span is zero. Example: span 120 in degrees over 6
    // ticks gives raw 20, above 10 and at most 30, so the step is 30.
    const double raw = std::max(span / count, 1e-9);
    if (degrees)
        for (double s : {15.0, 30.0, 45.0, 90.0, 180.0})
            if (raw > 10 && raw <= s) return s;
    // Example: raw 8.25 gives magnitude 1, and the first multiple at least as large is 10.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * magnitude) return m * magnitude;
    return 10 * magnitude;
}

}  // namespace

SoftwareRoad SoftwareRoadOf(const testhost::Host& host)
{
    std::string name = host.bundle().path();
    // "dir/equi_reframe.plugin" becomes "equi_reframe"; without a slash, rfind gives npos and npos
    // + 1 wraps to 0, so the whole name is kept.
    name = name.substr(name.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    SoftwareRoad road;
    if (name == "equi_reframe") road.dropIdenticalFirstKey = false;
    else if (name != "equi_horizon" && name != "equi_mapping2d")
        throw std::invalid_argument("the rotation plot knows the software renders of equi_horizon, equi_mapping2d "
                                    "and equi_reframe, not " + name);
    for (const char* angle : kAngles) road.angleIds.push_back(host.paramIndex(angle));
    road.smoothIndex = host.paramIndex("Smooth transition");
    return road;
}

Eigen::Vector3d RenderRotationDegrees(testhost::Host& host, const SoftwareRoad& road, double smooth)
{
    PF_InData in = host.inData();
    // The parameter list of a render, with "Smooth transition" as asked.
    std::vector<PF_ParamDef> records;
    // Records 0 up to the count of declared parameters, one more than that count, so the render
    // sees the full list the host hands it.
    for (size_t i = 0; i <= host.declaredParams().size(); ++i) records.push_back(host.paramRecord(int(i)));
    // Only this local copy changes, and at() throws when smoothIndex lies outside the list.
    records.at(road.smoothIndex).u.fs_d.value = smooth;
    std::vector<PF_ParamDef*> params;
    for (PF_ParamDef& r : records) params.push_back(&r);
    const Eigen::Quaterniond q =
        SoftwareRenderRotation(&in, params.data(), road.angleIds, road.smoothIndex, road.dropIdenticalFirstKey);
    // Eigen's eulerAngles(2, 1, 0) returns the angles about z, y and x, the first of them within 0
    // to 180 degrees. They are reversed here into yaw, pitch and roll, and the jumps that the
    // range limit causes are left to NearestEulerForm.
    const Eigen::Vector3d e = q.toRotationMatrix().eulerAngles(2, 1, 0);
    return Eigen::Vector3d(e[2], e[1], e[0]) * (180.0 / kPi);
}

Eigen::Vector3d NearestEulerForm(const Eigen::Vector3d& ypr, const Eigen::Vector3d& reference)
{
    // Rz(r)·Ry(p)·Rx(y) = Rz(r + 180)·Ry(180 - p)·Rx(y + 180).
    const Eigen::Vector3d forms[2] = {ypr, Eigen::Vector3d(ypr[0] + 180, 180 - ypr[1], ypr[2] + 180)};
    Eigen::Vector3d best;
    double bestCost = INFINITY;
    for (Eigen::Vector3d f : forms) {
        // Each angle is moved by whole turns toward the reference. Example: 350 with a reference
        // of -5 gives round(-355 / 360) = -1, so the angle becomes -10.
        for (int k = 0; k < 3; ++k) f[k] += 360 * std::round((reference[k] - f[k]) / 360);
        // The cost is the squared distance over all three angles; on a tie the strict < keeps the
        // first form.
        const double cost = (f - reference).squaredNorm();
        if (cost < bestCost) {
            bestCost = cost;
            best = f;
        }
    }
    return best;
}

std::vector<RotationSample> SampleRotations(testhost::Host& host, long long first, long long last)
{
    // An unknown bundle throws here, before the sequence is moved to any frame.
    const SoftwareRoad road = SoftwareRoadOf(host);
    testhost::PremiereSequence& seq = host.premiere();
    std::vector<RotationSample> samples;
    for (long long f = first; f <= last; ++f) {
        seq.setFrame(f);
        // The keyed values are applied after setFrame so that the parameter records the render
        // reads hold this frame's values.
        seq.applyKeyedValues();
        RotationSample s;
        s.frame = f;
        for (int k = 0; k < 3; ++k) s.host[k] = seq.valueAt(kAngles[k], seq.ticksAtFrame(f));
        const bool start = samples.empty();
        // The first sample is unwrapped toward the host's angles, and each later one toward the
        // same curve's previous sample, so a curve never jumps by a turn between frames.
        s.smooth0 = NearestEulerForm(RenderRotationDegrees(host, road, 0), start ? s.host : samples.back().smooth0);
        s.smooth100 =
            NearestEulerForm(RenderRotationDegrees(host, road, 100), start ? s.host : samples.back().smooth100);
        samples.push_back(s);
    }
    return samples;
}

void DrawRotationPlot(const testhost::Host& host, const std::vector<RotationSample>& samples,
                      const std::string& title, const std::string& path)
{
    if (samples.empty()) throw std::invalid_argument("nothing to plot");
    EnsureGuiApplication();
    const int width = 1200, height = 1000;
    const int left = 90, right = 30, top = 96, bottom = 56, gap = 44;
    // (1000 - 96 - 56 - 88) / 3 gives 253 pixels a panel.
    const int panelH = (height - top - bottom - 2 * gap) / 3;
    const int plotW = width - left - right;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(15);
    p.setFont(font);

    // With one sample, x1 becomes x0 + 1, so px never divides by zero.
    const double x0 = samples.front().frame, x1 = std::max<double>(samples.back().frame, x0 + 1);
    auto px = [&](double frame) { return left + (frame - x0) / (x1 - x0) * plotW; };
    const testhost::PremiereSequence& seq = host.premiere();
    const double ticksPerFrame = static_cast<double>(seq.ticksPerFrame());

    QFont titleFont = font;
    titleFont.setPixelSize(19);
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.drawText(QRectF(left, 8, plotW, 28), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(title));
    p.setFont(font);

    // Legend.
    const QColor grey(150, 150, 150), blue(31, 119, 180), orange(230, 110, 20);
    struct Entry {
        QColor colour;
        Qt::PenStyle style;
        const char* text;
    };
    const Entry legend[] = {{grey, Qt::DashLine, "host: linear between keys"},
                            {blue, Qt::SolidLine, "render, Smooth transition 0"},
                            {orange, Qt::SolidLine, "render, Smooth transition 100"}};
    double lx = left;
    for (const Entry& e : legend) {
        p.setPen(QPen(e.colour, 3, e.style));
        p.drawLine(QPointF(lx, 56), QPointF(lx + 36, 56));
        p.setPen(Qt::black);
        const QString text = e.text;
        p.drawText(QPointF(lx + 44, 61), text);
        // Each entry starts after the previous one's line, its text and a 28-pixel gap.
        lx += 44 + p.fontMetrics().horizontalAdvance(text) + 28;
    }
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(lx + 6, 56), 5, 5);
    p.drawText(QPointF(lx + 18, 61), "key");
    lx += 18 + p.fontMetrics().horizontalAdvance("key") + 28;
    p.setPen(QPen(QColor(120, 120, 120), 1, Qt::DotLine));
    p.drawLine(QPointF(lx, 46), QPointF(lx, 66));
    p.setPen(Qt::black);
    p.drawText(QPointF(lx + 10, 61), "key time of any angle");
    p.setBrush(Qt::NoBrush);

    for (int k = 0; k < 3; ++k) {
        const double yTop = top + k * (panelH + gap);
        double lo = INFINITY, hi = -INFINITY;
        for (const RotationSample& s : samples)
            for (double v : {s.host[k], s.smooth0[k], s.smooth100[k]}) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        // A range under 10 degrees is widened to 10 around its middle. Example: a flat 30 gives 25
        // to 35, and the 8% pad makes that 24.2 to 35.8.
        if (hi - lo < 10) {
            const double mid = (hi + lo) / 2;
            lo = mid - 5;
            hi = mid + 5;
        }
        const double pad = (hi - lo) * 0.08;
        lo -= pad;
        hi += pad;
        auto py = [&](double v) { return yTop + (hi - v) / (hi - lo) * panelH; };

        // Grid, axes and labels.
        const double yStep = TickStep(hi - lo, 6, true);
        // The ticks start at the first multiple of the step at or above lo. Example: 24.2 to 35.8
        // gives a step of 2 and labels from 26 to 34.
        for (double v = std::ceil(lo / yStep) * yStep; v <= hi; v += yStep) {
            p.setPen(QPen(QColor(225, 225, 225), 1));
            p.drawLine(QPointF(left, py(v)), QPointF(left + plotW, py(v)));
            p.setPen(Qt::black);
            p.drawText(QRectF(0, py(v) - 10, left - 8, 20), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(v, 'g', 6) + QChar(0x00B0));
        }
        // The floor of 1 keeps frame ticks on whole frames.
        const double xStep = std::max(1.0, TickStep(x1 - x0, 12, false));
        for (double f = std::ceil(x0 / xStep) * xStep; f <= x1; f += xStep) {
            p.setPen(QPen(QColor(225, 225, 225), 1));
            p.drawLine(QPointF(px(f), yTop), QPointF(px(f), yTop + panelH));
            p.setPen(Qt::black);
            p.drawText(QRectF(px(f) - 40, yTop + panelH + 2, 80, 20), Qt::AlignHCenter | Qt::AlignTop,
                       QString::number(f, 'g', 8));
        }
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(QRectF(left, yTop, plotW, panelH));
        QFont bold = font;
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(QPointF(left + 8, yTop + 20), kAngles[k]);
        p.setFont(font);

        // Keys: a dashed line at each key time and a dot at the key's value.
        p.save();
        // The clip keeps key lines, curves and dots inside this panel; restore() removes it before
        // the next panel.
        p.setClipRect(QRectF(left, yTop, plotW, panelH));
        // A key time of any angle is a key of the rotation.
        for (const char* angle : kAngles)
            for (const auto& key : seq.keyframes(angle)) {
                // Key times are in sequence ticks, and dividing by the ticks per frame places them
                // on the frame axis.
                const double f = key.first / ticksPerFrame;
                p.setPen(QPen(QColor(120, 120, 120), 1, Qt::DotLine));
                p.drawLine(QPointF(px(f), yTop), QPointF(px(f), yTop + panelH));
            }
        const std::map<PrTime, double>& keys = seq.keyframes(kAngles[k]);

        // The curves.
        auto curve = [&](const QColor& colour, Qt::PenStyle style, double width, auto value) {
            QPainterPath path;
            for (size_t i = 0; i < samples.size(); ++i) {
                const QPointF pt(px(double(samples[i].frame)), py(value(samples[i])));
                if (i == 0) path.moveTo(pt);
                else path.lineTo(pt);
            }
            p.setPen(QPen(colour, width, style));
            p.drawPath(path);
        };
        curve(grey, Qt::DashLine, 2.5, [k](const RotationSample& s) { return s.host[k]; });
        // Smooth transition 100 beneath 0, wider, so that both show where they agree.
        curve(orange, Qt::SolidLine, 5, [k](const RotationSample& s) { return s.smooth100[k]; });
        curve(blue, Qt::SolidLine, 2.5, [k](const RotationSample& s) { return s.smooth0[k]; });
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // The dots mark the host's keyed values of this angle only, while the dotted lines mark
        // key times of all three angles.
        for (const auto& key : keys) p.drawEllipse(QPointF(px(key.first / ticksPerFrame), py(key.second)), 5, 5);
        p.setBrush(Qt::NoBrush);
        p.restore();
    }
    p.setPen(Qt::black);
    // Example: a time scale of 30000 and a step of 1001 give 29.97 frames per second.
    const double fps = static_cast<double>(host.timeScale()) / host.timeStep();
    p.drawText(QRectF(left, height - 26, plotW, 22), Qt::AlignHCenter,
               QString("frame (%1 frames per second)").arg(fps, 0, 'g', 6));
    p.end();
    testhost::saveImageAtomically(image, path, "png");
}

}  // namespace equi_host
