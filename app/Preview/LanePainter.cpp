/*
 * Draws one data lane over a time window, either as a graph of thin bars or as coloured bands with
 * labels. The entry point saves the painter's state, picks one of the two paths by the lane's kind
 * and restores the state afterwards. Both paths cut the width into 2-point columns with the same
 * mapping from column to time, so a given x means the same moment in both. The graph path asks the
 * lane for its extent in each column and draws at once. The band path first merges equal
 * neighbouring columns into runs, fills them, and then labels those with enough room.
 */
#include "app/Preview/LanePainter.h"

#include "app/Preview/DataLaneLayout.h"
#include "app/Style/ReadableInk.h"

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
// The dark window under the lanes, with the lane's faint white fill.
const QColor laneGround(40, 41, 44);

// Replaces the colour's alpha rather than multiplying it. The clamp matters for computed
// opacities: 0.25 + 0.75 * wind passes 1 as soon as wind does.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

// Turns a column number into the time at its left edge, so column k covers the times from at(k) to
// at(k + 1).
struct Columns {
    ClosedRange window;
    double width = 0;
    double at(int k) const {
        // Column k starts 2k points in. For a window of 0 to 10 over 100 points, column 5 starts
        // at 10 * 2 * 5 / 100 = 1. The floor on the width avoids a division by zero. On an odd
        // width the last column ends slightly past the window.
        return window.lower + (window.upper - window.lower) * 2 * k / std::max(width, 1e-9);
    }
};

// Maps a value to a y that grows downwards: lo sits at h - 1 and hi at inset + 1, which leaves the
// strip above free. With h 50 and inset 11 those are 49 and 12.
struct Scale {
    double lo = 0, hi = 0, h = 0, inset = 0;
    double y(double v) const {
        // Values outside the range are pinned to its edges, so a bar can't leave the lane. The
        // clamp needs lo to be no greater than hi.
        const double c = std::clamp(v, lo, hi);
        return (h - 1) - (h - inset - 2) * (c - lo) / std::max(hi - lo, 1e-9);
    }
};

// The RPM a bike rides at fills a few thousands of a range that starts at 0, which
// would leave a thin lane almost flat: it spans the thousands its values reach.
Scale scaleOf(const DataLane& lane, DataLaneKind kind, double height) {
    constexpr double inset = 11;
    // The extent is taken over the whole lane, not the visible window, so the RPM scale stays put
    // while the window moves. A lane without values falls back to its own range.
    const auto held = kind == DataLaneKind::rpm ? lane.extent(0, lane.duration()) : std::nullopt;
    if (!held) return {lane.range.lower, lane.range.upper, height, inset};
    const double lo = std::floor(static_cast<double>(held->min) / 1000) * 1000;
    const double hi = std::ceil(static_cast<double>(held->max) / 1000) * 1000;
    // Values from 3200 to 7400 give 3000 to 8000. When all of them are exactly 4000, floor and
    // ceil meet, and the range is widened to 4000 to 5000 so that it isn't empty.
    return {lo, std::max(hi, lo + 1000), height, inset};
}

// How a column's extent becomes a bar: area fills from the highest value down to the lane's
// bottom, range spans lowest to highest, and zero reaches from the zero line to the values.
enum class Bar { area, range, zero };

// The minimum height `least` keeps a column with one steady value visible. It applies to range and
// zero bars; area bars ignore it.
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
        // Both ends are stretched to take in zero. A column of 5 to 12 is drawn from 12 down to 0,
        // and one of -10 to -2 from 0 down to -10.
        top = scale.y(std::max(static_cast<double>(cmax), 0.0));
        bottom = std::max(scale.y(std::min(static_cast<double>(cmin), 0.0)), top + least);
        break;
    }
    // The bar is a little narrower than its 2-point column, which leaves a thin gap before the
    // next one.
    painter.fillRect(QRectF(x, top, 1.7, bottom - top), colour);
}

// Centres the text on a point by way of a fixed box around it, so the text needs no measuring. The
// font and pen stay changed on the painter until paint restores it.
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
    const Scale scale = scaleOf(lane, kind, size.height());
    if (lane.baseline) {
        QPen pen(withAlpha(Qt::white, 0.25), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths count in pen widths, so with a pen of 1 this is 3 points on and 3 off. The
        // line is drawn before the bars, which therefore cover it.
        pen.setDashPattern({3, 3});
        painter.setPen(pen);
        const double y = scale.y(*lane.baseline);
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    }
    const Columns columns{window, size.width()};
    const int n = LanePainter::columnCount(size.width());
    // The lean lane's side marks keep a strip of their own at the right, clear of the trace.
    const double traceRight =
        kind == DataLaneKind::lean ? size.width() - LanePainter::leanMarkStrip : size.width();
    for (int i = 0; i < n; ++i) {
        const double t0 = columns.at(i), t1 = columns.at(i + 1), x = 2.0 * i;
        // A column that would cross the right edge of the trace is dropped whole. A lean lane 200
        // points wide ends its trace at 188, so its last bar starts at 186.
        if (x + 2 > traceRight) break;
        // A column without values has no extent and stays empty, so gaps in the data show as gaps
        // in the graph.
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
                // The grey follows the column's highest value: 0 gives 89, 0.5 gives 166 and 1
                // gives 242. Even the darkest bar thus stands out from the ground.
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
                // A mark peak above one half within the column's time fades its whole bar.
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
        // These overlays are read apart from the extent, so they can appear in a column that has
        // no bar.
        if (kind == DataLaneKind::audio) {
            if (const auto peak = lane.peak(lane.secondary, t0, t1)) {
                painter.fillRect(QRectF(x, scale.y(*peak), 1.7, 1), withAlpha(Qt::white, 0.9));
            }
            if (const auto wind = lane.peak(lane.marks, t0, t1); wind && *wind > 0.05) {
                // Full column width, unlike the bars, so neighbouring wind marks join into one
                // strip along the bottom. A wind of 0.2 gives an opacity of 0.4.
                painter.fillRect(QRectF(x, size.height() - 3, 2, 3), withAlpha(orange, 0.25 + 0.75 * *wind));
            }
        }
    }
    if (kind == DataLaneKind::lean) {
        // Right lean rises above the zero line, left lean falls below it.
        const double zero = scale.y(0), centre = size.width() - LanePainter::leanMarkStrip / 2;
        const QColor ink = ReadableInk::on(withAlpha(Qt::white, 0.5), laneGround);
        drawText(painter, {centre, (scale.inset + 1 + zero) / 2}, QStringLiteral("R"), 8, QFont::Bold, ink);
        drawText(painter, {centre, (zero + size.height() - 1) / 2}, QStringLiteral("L"), 8, QFont::Bold, ink);
    }
}

// A band without a usable number arrives here as -1 and takes the grey default.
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
    // Gears and sounds are coloured by number, scenes by the text of their label. The label code
    // below calls this again to learn which colour lies under its text.
    auto colourOf = [&](const LanePainter::BandRun& run) {
        const std::optional<int> number = LanePainter::bandNumber(run.value);
        if (kind == DataLaneKind::gear) return withAlpha(number ? gearColor(*number) : gray, 0.8);
        if (kind == DataLaneKind::sounds) return withAlpha(soundColor(number.value_or(-1)), 0.6);
        return withAlpha(sceneColor(lane.label(run.value)), 0.75);
    };
    // All bands are filled before any label is drawn, so a later band can't paint over text that
    // reaches past its own run.
    for (const auto& run : runs)
        painter.fillRect(QRectF(run.x(), 0, run.width(), h), colourOf(run));
    // A label in white, or dark where its band is too light for white to read.
    auto label = [&](const LanePainter::BandRun& run, const QString& text, QFont::Weight weight,
                     double alpha) {
        // The band is translucent, so contrast is judged against its blend with the dark ground,
        // not against the raw colour.
        const QColor band = ReadableInk::over(colourOf(run), laneGround);
        drawText(painter, {run.x() + run.width() / 2, h / 2 + 1}, text, 9, weight,
                 ReadableInk::on(withAlpha(Qt::white, alpha), band));
    };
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
        // Scene labels appear only when the wide runs hold at least two different classes. A
        // window with one class stays unlabelled, even if narrow runs of others lie between.
        if (classes.size() < 2) return;
        for (const auto& run : wide) {
            const double c = centreOf(run);
            // The label's centre must be more than 150 points from both ends, so a lane of 300
            // points or less shows no scene label.
            if (c > 150 && c < w - 150)
                label(run, QString::fromStdString(DataLane::sceneName(lane.label(run.value))), QFont::Medium,
                      0.85);
        }
        return;
    }
    // Widths grow in steps of 2 and must exceed this, so a gear needs at least 12 columns, or 24
    // points.
    const double least = kind == DataLaneKind::gear ? 22 : 80;
    for (const auto& run : runs) {
        const double c = centreOf(run);
        const std::optional<int> gear = LanePainter::bandNumber(run.value);
        // Skipping gears without a number here is what makes the dereference of `gear` below
        // valid.
        if (kind == DataLaneKind::gear && !gear) continue;
        if (run.width() > least && c > 120 && c < w - 120) {
            const QString text = kind == DataLaneKind::gear ? QString::number(*gear)
                                                            : QString::fromStdString(lane.label(run.value));
            label(run, text, QFont::DemiBold, 0.9);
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
    // Gear 7 gives (7 - 1) % 6 = 0 and shares the first colour with gear 1. Raising the gear to 1
    // first keeps the index from going negative.
    return cycle[(std::max(gear, 1) - 1) % 6];
}

namespace LanePainter {

std::optional<int> bandNumber(float value) {
    // Band values are small codes; anything past this is a damaged stream.
    constexpr float largest = 1e6f;
    // The check must come before the cast, because converting a float that doesn't fit an int is
    // undefined. In range, the fraction is cut off: 2.9 becomes 2.
    if (!std::isfinite(value) || std::fabs(value) > largest) return std::nullopt;
    return static_cast<int>(std::trunc(value));
}

int columnCount(double width) {
    // Rounds up so that an odd width gets a last, partly used column: 101 points give 51. A
    // negative width gives none.
    return std::max(0, static_cast<int>(std::ceil(width / 2)));
}

std::vector<BandRun> bandRuns(const DataLane& lane, ClosedRange window, double width) {
    const Columns columns{window, width};
    const int n = columnCount(width);
    std::vector<BandRun> runs;
    // NaN equals nothing, itself included, so the first column always starts a new run and this
    // placeholder is never stored.
    BandRun current{0, 0, std::numeric_limits<float>::quiet_NaN()};
    // One step past the last column reads as NaN, which closes and stores the run still open. The
    // values 3, 3, none, 3 give two runs: columns 0 to 1, and column 3.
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
    // Contains the font, pen and render hint changes made below, so the caller's painter comes
    // back as it was.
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
