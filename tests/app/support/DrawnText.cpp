/*
 * Finds out what text a window draws by rendering it into a device that keeps text runs instead of
 * pixels. The widgets paint as usual, and QPainter passes each run to the recorder, which notes
 * its widget, text, box, colour and clip. The device answers size and resolution questions from an
 * image, so layout gets plausible metrics. The runs come back in painting order.
 */
#include "DrawnText.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

namespace vexa::app::test {
namespace {

// A paint engine that draws nothing and keeps every run of text.
class TextRecorder : public QPaintEngine {
  public:
    // Claiming every feature keeps QPainter from emulating missing ones, which could change how
    // drawing reaches the engine.
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

    std::vector<DrawnText> runs;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}

    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        QPainter* painter = this->painter();
        const QTransform toWindow = painter->deviceTransform();
        // `at` lies on the baseline: with y 20, ascent 12 and descent 4, the box runs from 8 to
        // 24.
        const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        QColor ink = painter->pen().color();
        // Painter opacity multiplies the pen's own alpha, so half of a half-transparent pen is
        // recorded as 0.25.
        ink.setAlphaF(ink.alphaF() * float(painter->opacity()));
        // Without clipping, a huge rectangle stands for no limit, so every run has a clip to
        // compare with.
        constexpr qreal far = 1 << 24;
        QRectF clip(-far, -far, 2 * far, 2 * far);
        if (painter->hasClipping()) clip = toWindow.mapRect(painter->clipBoundingRect());
        // The widget pointer is null when the painter's device is no widget.
        runs.push_back(
            {dynamic_cast<QWidget*>(painter->device()), item.text(), toWindow.mapRect(box), ink, clip});
    }
};

// A device the size of the window that paints into the recorder.
class RecordingDevice : public QPaintDevice {
  public:
    explicit RecordingDevice(QSize size) : sample_(size, QImage::Format_ARGB32_Premultiplied) {}

    TextRecorder recorder;

    QPaintEngine* paintEngine() const override { return const_cast<TextRecorder*>(&recorder); }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        // Fonts and sizes as on the offscreen screen, through an image of the same size.
        switch (metric) {
        case PdmWidth:
            return sample_.width();
        case PdmHeight:
            return sample_.height();
        case PdmWidthMM:
            return sample_.widthMM();
        case PdmHeightMM:
            return sample_.heightMM();
        case PdmNumColors:
            return sample_.colorCount();
        case PdmDepth:
            return sample_.depth();
        case PdmDpiX:
            return sample_.logicalDpiX();
        case PdmDpiY:
            return sample_.logicalDpiY();
        case PdmPhysicalDpiX:
            return sample_.physicalDpiX();
        case PdmPhysicalDpiY:
            return sample_.physicalDpiY();
        case PdmDevicePixelRatio:
            // A ratio of 1 keeps recorded coordinates equal to the window's logical ones.
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

  private:
    QImage sample_;
};

} // namespace

std::vector<DrawnText> drawnText(QWidget* window) {
    RecordingDevice device(window->size());
    window->render(&device);
    // The device ends here, so its runs are moved out; their widget pointers are valid only while
    // those widgets live.
    return std::move(device.recorder.runs);
}

} // namespace vexa::app::test
