#pragma once

#include "Engine/EngineAnalysis.h"
#include "Telemetry/UnitSystem.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace vexa::app {

// A reading's RPM against road speed: a dot for every third frame (orange
// where the engine was heard clearly) and a line per gear from the origin.
class GearChart : public QWidget {
    Q_OBJECT

  public:
    // Where everything goes on a canvas of a given size.
    struct Geometry {
        struct Dot {
            QPointF at;
            bool heard = false;
        };
        struct Line {
            QPointF end; // it starts at the origin
            int64_t gear = 1;
            bool predicted = false;
            bool hidden = false;
        };
        double speedCeiling = 10; // display units
        double rpmCeiling = 0;
        QPointF origin;
        std::vector<Dot> dots;
        std::vector<Line> lines;
        QString speedLabel; // "100 km/h"
        QString rpmLabel;   // "13k rpm"
    };
    // Nothing without a positive, finite RPM ceiling.
    static std::optional<Geometry> geometry(const EngineAnalysis& reading, const std::vector<double>& hidden,
                                            UnitSystem units, QSizeF size);
    // Mint, teal, cyan, blue, indigo, purple, then mint again; 0 and below are mint.
    static QColor color(int64_t gear);

    explicit GearChart(QWidget* parent = nullptr);

    void show(const EngineAnalysis& reading, const std::vector<double>& hidden, UnitSystem units);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<EngineAnalysis> reading_;
    std::vector<double> hidden_;
    UnitSystem units_ = UnitSystem::metric;
};

} // namespace vexa::app
