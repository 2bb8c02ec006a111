#include "app/Preview/LanePainter.h"

#include "app/Preview/DataLaneLayout.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace vexa::app {

namespace {

// The platform's standard colours the lanes use.
const QColor orange(255, 149, 0);
const QColor purple(175, 82, 222);
const QColor gray(142, 142, 147);

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

struct Columns {
    ClosedRange window;
    double width = 0;
    double at(int k) const {
        return window.lower + (window.upper - window.lower) * 2 * k / std::max(width, 1e-9);
    }
};

struct Scale {
    double lo = 0, hi = 0, h = 0, inset = 0;
    double y(double v) const {
        const double c = std::clamp(v, lo, hi);
        return (h - 1) - (h - inset - 2) * (c - lo) / std::max(hi - lo, 1e-9);
    }
};

enum class Bar { area, range, zero };

void fillBar(QPainter& painter, Bar bar, const Scale& scale, double x, double cmin, double cmax,
             QColor colour, double least = 1) {
    double top = 0, bottom = 0;
    switch (bar) {
    case Bar::area:
        top = scale.y(cmax);
        bottom = scale.h;
        break;
    case Bar::range:
        top = scale.y(cmax);
        bottom = std::max(scale.y(cmin), top + least);
        break;
    case Bar::zero:
        top = scale.y(std::max(static_cast<double>(cmax), 0.0));
        bottom = std::max(scale.y(std::min(static_cast<double>(cmin), 0.0)), top + least);
        break;
    }
    painter.fillRect(QRectF(x, top, 1.7, bottom - top), colour);
}

void drawText(QPainter& painter, QPointF centre, const QString& text, int pixelSize, QFont::Weight weight,
              QColor colour) {
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    painter.setFont(font);
    painter.setPen(colour);
    const QRectF box(centre.x() - 100, centre.y() - 10, 200, 20);
    painter.drawText(box, Qt::AlignCenter, text);
}

void paintGraph(QPainter& painter, const DataLane& lane, DataLaneKind kind, ClosedRange window, QColor accent,
                QSizeF size) {
    const Scale scale{lane.range.lower, lane.range.upper, size.height(), 11};
    if (lane.baseline) {
        QPen pen(withAlpha(Qt::white, 0.25), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setDashPattern({3, 3});
        painter.setPen(pen);
        const double y = scale.y(*lane.baseline);
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    }
    const Columns columns{window, size.width()};
    const int n = LanePainter::columnCount(size.width());
    for (int i = 0; i < n; ++i) {
        const double t0 = columns.at(i), t1 = columns.at(i + 1), x = 2.0 * i;
        const auto extent = lane.extent(t0, t1);
        if (extent) {
            const double lo = extent->min, hi = extent->max;
            switch (kind) {
            case DataLaneKind::lean:
            case DataLaneKind::gradient:
                fillBar(painter, Bar::zero, scale, x, lo, hi, accent);
                break;
            case DataLaneKind::audio:
                fillBar(painter, Bar::area, scale, x, lo, hi, withAlpha(Qt::white, 0.45));
                break;
            case DataLaneKind::brightness: {
                const int level = std::clamp(static_cast<int>(std::lround(255 * (0.35 + 0.6 * hi))), 0, 255);
                fillBar(painter, Bar::area, scale, x, lo, hi, QColor(level, level, level, 217));
                break;
            }
            case DataLaneKind::power:
                fillBar(painter, Bar::area, scale, x, lo, hi, withAlpha(accent, 0.85));
                break;
            case DataLaneKind::elevation:
                fillBar(painter, Bar::area, scale, x, lo, hi, withAlpha(accent, 0.55));
                break;
            case DataLaneKind::rpm: {
                const auto mark = lane.peak(lane.marks, t0, t1);
                fillBar(painter, Bar::range, scale, x, lo, hi,
                        mark && *mark > 0.5 ? withAlpha(accent, 0.35) : accent, 1.5);
                break;
            }
            default: // gForce, heart rate, cadence, temperature
                fillBar(painter, Bar::range, scale, x, lo, hi, accent);
                break;
            }
        }
        if (kind == DataLaneKind::audio) {
            if (const auto peak = lane.peak(lane.secondary, t0, t1)) {
                painter.fillRect(QRectF(x, scale.y(*peak), 1.7, 1), withAlpha(Qt::white, 0.9));
            }
            if (const auto wind = lane.peak(lane.marks, t0, t1); wind && *wind > 0.05) {
                painter.fillRect(QRectF(x, size.height() - 3, 2, 3), withAlpha(orange, 0.25 + 0.75 * *wind));
            }
        }
    }
    if (kind == DataLaneKind::lean) {
        drawText(painter, {size.width() - 6, 15}, QStringLiteral("R"), 8, QFont::Bold,
                 withAlpha(Qt::white, 0.5));
        drawText(painter, {size.width() - 6, size.height() - 6}, QStringLiteral("L"), 8, QFont::Bold,
                 withAlpha(Qt::white, 0.5));
    }
}

QColor soundColor(int sound) {
    switch (sound) {
    case 0:
        return orange;
    case 1:
        return purple;
    case 2:
        return QColor::fromRgbF(0.45f, 0.55f, 0.7f);
    default:
        return gray;
    }
}

void paintBands(QPainter& painter, const DataLane& lane, DataLaneKind kind, ClosedRange window, QSizeF size) {
    const auto runs = LanePainter::bandRuns(lane, window, size.width());
    const double h = size.height();
    for (const auto& run : runs) {
        QColor colour;
        const std::optional<int> number = LanePainter::bandNumber(run.value);
        if (kind == DataLaneKind::gear) {
            colour = withAlpha(number ? gearColor(*number) : gray, 0.8);
        } else if (kind == DataLaneKind::sounds) {
            colour = withAlpha(soundColor(number.value_or(-1)), 0.6);
        } else {
            colour = withAlpha(sceneColor(lane.label(run.value)), 0.75);
        }
        painter.fillRect(QRectF(run.x(), 0, run.width(), h), colour);
    }
    const double w = size.width();
    auto centreOf = [](const LanePainter::BandRun& run) { return run.x() + run.width() / 2; };
    if (kind == DataLaneKind::scene) {
        std::vector<LanePainter::BandRun> wide;
        std::set<std::string> classes;
        for (const auto& run : runs) {
            if (run.width() > 80) {
                wide.push_back(run);
                classes.insert(lane.label(run.value));
            }
        }
        if (classes.size() < 2) return;
        for (const auto& run : wide) {
            const double c = centreOf(run);
            if (c > 150 && c < w - 150) {
                drawText(painter, {c, h / 2 + 1},
                         QString::fromStdString(DataLane::sceneName(lane.label(run.value))), 9, QFont::Medium,
                         withAlpha(Qt::white, 0.85));
            }
        }
        return;
    }
    const double least = kind == DataLaneKind::gear ? 22 : 80;
    for (const auto& run : runs) {
        const double c = centreOf(run);
        const std::optional<int> gear = LanePainter::bandNumber(run.value);
        if (kind == DataLaneKind::gear && !gear) continue;
        if (run.width() > least && c > 120 && c < w - 120) {
            const QString text = kind == DataLaneKind::gear ? QString::number(*gear)
                                                            : QString::fromStdString(lane.label(run.value));
            drawText(painter, {c, h / 2 + 1}, text, 9, QFont::DemiBold, withAlpha(Qt::white, 0.9));
        }
    }
}

} // namespace

QColor sceneColor(const std::string& code) {
    static const std::map<std::string, QColor> colours{
        {"VEGE", QColor::fromRgbF(0.25f, 0.6f, 0.3f)},  {"URBA", QColor::fromRgbF(0.55f, 0.55f, 0.6f)},
        {"WATR", QColor::fromRgbF(0.2f, 0.45f, 0.85f)}, {"SNOW", QColor::fromRgbF(0.85f, 0.9f, 0.95f)},
        {"BEAC", QColor::fromRgbF(0.85f, 0.72f, 0.4f)}, {"INDO", QColor::fromRgbF(0.6f, 0.4f, 0.3f)},
    };
    const auto found = colours.find(code);
    return found == colours.end() ? gray : found->second;
}

QColor gearColor(int gear) {
    static const QColor cycle[] = {QColor(0, 199, 190), QColor(48, 176, 199), QColor(50, 173, 230),
                                   QColor(0, 122, 255), QColor(88, 86, 214),  QColor(175, 82, 222)};
    return cycle[(std::max(gear, 1) - 1) % 6];
}

namespace LanePainter {

std::optional<int> bandNumber(float value) {
    // Band values are small codes; anything past this is a damaged stream.
    constexpr float largest = 1e6f;
    if (!std::isfinite(value) || std::fabs(value) > largest) return std::nullopt;
    return static_cast<int>(std::trunc(value));
}

int columnCount(double width) {
    return std::max(0, static_cast<int>(std::ceil(width / 2)));
}

std::vector<BandRun> bandRuns(const DataLane& lane, ClosedRange window, double width) {
    const Columns columns{window, width};
    const int n = columnCount(width);
    std::vector<BandRun> runs;
    BandRun current{0, 0, std::numeric_limits<float>::quiet_NaN()};
    for (int i = 0; i <= n; ++i) {
        float v = std::numeric_limits<float>::quiet_NaN();
        if (i < n) {
            if (auto value = lane.value((columns.at(i) + columns.at(i + 1)) / 2)) v = *value;
        }
        if (v == current.value && std::isfinite(v)) {
            ++current.columns;
            continue;
        }
        if (std::isfinite(current.value) && current.columns > 0) runs.push_back(current);
        current = BandRun{i, 1, v};
    }
    return runs;
}

void paint(QPainter& painter, const DataLane& lane, DataLaneKind kind, ClosedRange window, QColor accent,
           QSizeF size) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (DataLaneLayout::isBand(kind)) {
        paintBands(painter, lane, kind, window, size);
    } else {
        paintGraph(painter, lane, kind, window, accent, size);
    }
    painter.restore();
}

} // namespace LanePainter
} // namespace vexa::app
