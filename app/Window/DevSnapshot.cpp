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

// The window with the sheets open over it, each drawn where it sits (at the
// top, centred, when the platform placed it outside the window).
QImage withSheets(QWidget* window) {
    QImage image = pictureOf(window);
    QPainter painter(&image);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == window || !widget->isVisible() || !widget->parentWidget() ||
            widget->parentWidget()->window() != window)
            continue;
        QPoint at = widget->geometry().topLeft() - window->geometry().topLeft();
        if (!image.rect().contains(QRect(at, widget->size())))
            at = QPoint((window->width() - widget->width()) / 2, 0);
        painter.drawImage(at, pictureOf(widget));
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
