#include "app/Window/DevSnapshot.h"

#include "app/Window/ReportLine.h"
#include "platform/format/AtomicFile.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>

namespace vexa::app::DevSnapshot {

QWidget* firstVisibleWindow() {
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible()) continue;
        for (QWidget* widget : widgets)
            if (widget->windowHandle() == window && widget->isVisible()) return widget;
    }
    return nullptr;
}

namespace {

// The widget at device pixel ratio 1: one image pixel per logical pixel.
QImage pictureOf(QWidget* widget) {
    QImage image = widget->grab().toImage();
    if (image.devicePixelRatio() != 1.0 || image.size() != widget->size()) {
        image = image.scaled(widget->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(1.0);
    }
    return image;
}

// A sheet as the desktop shows it: a window of its own, edged and lifted off the
// window under it, whose colour it shares.
void drawSheet(QPainter& painter, QPoint at, QWidget* sheet) {
    const QRect frame(at, sheet->size());
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int spread = 12; spread > 0; spread -= 3) {
        painter.setBrush(QColor(0, 0, 0, 28));
        painter.drawRoundedRect(frame.adjusted(-spread, -spread / 2, spread, spread + spread / 2), spread,
                                spread);
    }
    painter.drawImage(at, pictureOf(sheet));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(sheet->palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.restore();
}

// Where a window lies over `window`. Desktops centre dialogs and other windows
// over the window in front (the offscreen platform would push them into the
// corner of its small screen); a popup stays where it sits, or at the top,
// centred, when the platform placed it outside.
QPoint placeOver(QWidget* window, QWidget* over) {
    const Qt::WindowType type = over->windowType();
    if (type == Qt::Dialog || type == Qt::Sheet || type == Qt::Window)
        return QPoint(std::max(0, (window->width() - over->width()) / 2),
                      std::max(0, (window->height() - over->height()) / 2));
    const QPoint at = over->geometry().topLeft() - window->geometry().topLeft();
    if (QRect(QPoint(), window->size()).contains(QRect(at, over->size()))) return at;
    return QPoint((window->width() - over->width()) / 2, 0);
}

bool isSheetOf(QWidget* widget, QWidget* owner) {
    return widget != owner && widget->isVisible() && widget->parentWidget() &&
           widget->parentWidget()->window() == owner;
}

// The window with its sheets open over it, then the application's other
// windows (Settings) with theirs.
QImage withSheets(QWidget* window) {
    QImage image = pictureOf(window);
    QPainter painter(&image);
    const QWidgetList widgets = QApplication::topLevelWidgets();
    QWidgetList owners{window};
    for (QWidget* widget : widgets)
        if (widget != window && widget->isVisible() && !widget->parentWidget() &&
            (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog))
            owners.append(widget);
    for (QWidget* owner : owners) {
        if (owner != window) drawSheet(painter, placeOver(window, owner), owner);
        for (QWidget* widget : widgets)
            if (isSheetOf(widget, owner)) drawSheet(painter, placeOver(window, widget), widget);
    }
    return image;
}

void complain(const QString& message) {
    std::fprintf(stderr, "snapshot: %s\n", qUtf8Printable(message));
    std::fflush(stderr);
}

} // namespace

bool write(const QString& path) {
    QWidget* window = firstVisibleWindow();
    if (!window) {
        printReport(QStringLiteral("snapshot: no visible window (%1 windows)")
                        .arg(QGuiApplication::topLevelWindows().size()));
        return false;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QImage picture = withSheets(window);
    QByteArray png;
    QBuffer buffer(&png);
    try {
        if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
            throw std::runtime_error("the picture could not be encoded");
        format::writeFileAtomically(absolute.toStdString(),
                                    std::string_view(png.constData(), size_t(png.size())));
    } catch (const std::runtime_error& error) {
        complain(QStringLiteral("could not write %1: %2").arg(absolute, QString::fromUtf8(error.what())));
        return false;
    }
    printReport(QStringLiteral("snapshot: wrote %1 %2x%3")
                    .arg(absolute, QString::number(window->width()), QString::number(window->height())));
    return true;
}

} // namespace vexa::app::DevSnapshot
