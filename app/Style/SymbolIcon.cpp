/*
 * Turns a symbol name into an icon drawn in a single colour. symbolIcon settles the tint and looks
 * in its cache; on a miss, sourceIcon finds a theme icon or a bundled drawing, and tintedIcon
 * wraps that in an engine that recolours it when a pixmap is asked for. Results are kept at two
 * levels: icons by symbol and colour for the whole run, and pixmaps by size, mode and state inside
 * each engine. Neither cache is locked, so all of this belongs on the GUI thread.
 */
#include "app/Style/SymbolIcon.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>
#include <utility>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope; inside a namespace it would not link.
static void initSymbolResources() {
    Q_INIT_RESOURCE(symbols);
}

namespace vexa::app {

// Several symbols may share one theme icon, as "film" and "film.stack" do. A symbol not in the
// table gives an empty string, which sends sourceIcon to the bundled drawing.
QString themeIconName(const QString& symbol) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("film"), QStringLiteral("video-x-generic-symbolic")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic-symbolic")},
        {QStringLiteral("music.note"), QStringLiteral("audio-x-generic-symbolic")},
        {QStringLiteral("location.fill"), QStringLiteral("mark-location-symbolic")},
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("process-stop-symbolic")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next-symbolic")},
        {QStringLiteral("film.stack"), QStringLiteral("video-x-generic-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("preferences-system-symbolic")},
        {QStringLiteral("scissors"), QStringLiteral("edit-cut-symbolic")},
        {QStringLiteral("circle.lefthalf.filled"), QStringLiteral("view-dual-symbolic")},
        {QStringLiteral("moon.fill"), QStringLiteral("weather-clear-night-symbolic")},
        {QStringLiteral("bolt.fill"), QStringLiteral("power-profile-performance-symbolic")},
        {QStringLiteral("wind"), QStringLiteral("weather-windy-symbolic")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("view-fullscreen-symbolic")},
        {QStringLiteral("crop"), QStringLiteral("view-fullscreen-symbolic")},
        {QStringLiteral("square.on.square.dashed"), QStringLiteral("view-grid-symbolic")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send-symbolic")},
        {QStringLiteral("paperplane"), QStringLiteral("mail-send-symbolic")},
        {QStringLiteral("sidebar.right"), QStringLiteral("sidebar-show-right-symbolic")},
        {QStringLiteral("arrow.left"), QStringLiteral("go-previous-symbolic")},
        {QStringLiteral("arrow.right"), QStringLiteral("go-next-symbolic")},
        {QStringLiteral("plus.square.on.square"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("view-more-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("curlybraces"), QStringLiteral("insert-text-symbolic")},
        {QStringLiteral("safari"), QStringLiteral("web-browser-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("minus.circle"), QStringLiteral("list-remove-symbolic")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("dialog-question-symbolic")},
        {QStringLiteral("exclamationmark.arrow.circlepath"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("xmark.octagon.fill"), QStringLiteral("dialog-error-symbolic")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("rectangle.split.2x1"), QStringLiteral("view-dual-symbolic")},
        {QStringLiteral("arrow.left.arrow.right"), QStringLiteral("object-flip-horizontal-symbolic")},
        {QStringLiteral("flag.fill"), QStringLiteral("emoji-flags-symbolic")},
        {QStringLiteral("location.north.line.fill"), QStringLiteral("find-location-symbolic")},
        {QStringLiteral("gobackward"), QStringLiteral("media-seek-backward-symbolic")},
        {QStringLiteral("goforward"), QStringLiteral("media-seek-forward-symbolic")},
        {QStringLiteral("backward.frame.fill"), QStringLiteral("media-skip-backward-symbolic")},
        {QStringLiteral("forward.frame.fill"), QStringLiteral("media-skip-forward-symbolic")},
        {QStringLiteral("playpause.fill"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("arrow.uturn.backward.circle"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("pin"), QStringLiteral("view-pin-symbolic")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("speaker.slash"), QStringLiteral("audio-volume-muted-symbolic")},
    };
    return names.value(symbol);
}

void useIconTheme() {
    // Platforms without a theme of their own (offscreen) search only Qt's
    // resources: add the system's icon folders, or every symbol asked for before
    // would fall back to the bundled drawings and stay blank where none ships.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& folder : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory)) {
        // Folders already searched are not added twice, so calling this again leaves the paths as
        // they are.
        if (!paths.contains(folder)) paths.append(folder);
    }
    if (paths != QIcon::themeSearchPaths()) QIcon::setThemeSearchPaths(paths);
    const QString theme = QIcon::themeName();
    // "hicolor" is the base theme that others fall back on, so having it as the current theme
    // counts as having none.
    if (theme.isEmpty() || theme == QStringLiteral("hicolor")) QIcon::setThemeName(QStringLiteral("Adwaita"));
    // Set even when the platform's own theme is kept, so an icon that theme lacks can still come
    // from Adwaita.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

// The static's initialiser registers the resources on the first call and not again. The path is
// put together without checking that a drawing exists there.
QString bundledSymbolPath(const QString& symbol) {
    static const bool loaded = (initSymbolResources(), true);
    (void)loaded;
    return QStringLiteral(":/symbols/%1.svg").arg(symbol);
}

namespace {

QIcon sourceIcon(const QString& symbol) {
    // The search paths and theme must be in place before the first lookup below, or hasThemeIcon
    // would miss icons the system does have.
    static const bool themed = (useIconTheme(), true);
    (void)themed;
    const QString themeName = themeIconName(symbol);
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName)) return QIcon::fromTheme(themeName);
    return QIcon(bundledSymbolPath(symbol));
}

// Uses the source icon for its shape and replaces its colours with the tint. Drawn pixmaps are
// kept under their exact pixel size, so the same icon on screens of different density has an entry
// for each.
class TintedIconEngine final : public QIconEngine {
  public:
    TintedIconEngine(QIcon source, QColor tint) : source_(std::move(source)), tint_(std::move(tint)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // A normal, unchecked icon of 16 by 16 pixels has the key "16x16/0/1", as QIcon::Off is 1.
        const QString key = QStringLiteral("%1x%2/%3/%4")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(static_cast<int>(mode))
                                .arg(static_cast<int>(state));
        if (const auto found = drawn_.constFind(key); found != drawn_.constEnd()) return *found;
        // Asked for in Normal mode whatever the mode wanted: the look of a disabled or selected
        // icon is put on after the tint, which would otherwise paint over it.
        QPixmap pixmap = source_.pixmap(size, QIcon::Normal, state);
        if (pixmap.isNull()) return pixmap; // asked again, not kept blank
        {
            // The inner scope ends the painter before the pixmap is handed to the style or copied
            // into the cache.
            QPainter painter(&pixmap);
            // SourceIn keeps the alpha already in the pixmap and takes the colour from the fill,
            // so a half-transparent edge pixel becomes the tint at half its opacity and edges stay
            // smooth.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(pixmap.rect(), tint_);
        }
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QApplication::palette();
            // The style derives the mode's look from the application palette of this moment; the
            // result is then kept, so a later palette change does not alter it.
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        drawn_.insert(key, pixmap);
        return pixmap;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The pixmap is made in device pixels: a 16 by 16 rectangle at a ratio of 2 asks for 32 by
        // 32, which the ratio set below makes count as 16 by 16 again. A painter without a device
        // counts as 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        // Changes a copy, so the cached pixmap keeps the ratio it was drawn with.
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return source_.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return source_.availableSizes(mode, state);
    }
    // Answers for the source, which is how symbolIcon can tell that a tinted icon has nothing to
    // draw.
    bool isNull() override { return source_.isNull(); }
    QString key() const override { return QStringLiteral("vexa-tinted"); }
    // The copy starts with no drawn pixmaps and makes its own when asked.
    QIconEngine* clone() const override { return new TintedIconEngine(source_, tint_); }

  private:
    QIcon source_;
    QColor tint_;
    QHash<QString, QPixmap> drawn_;
};

} // namespace

QIcon symbolIcon(const QString& symbol, const QColor& color) {
    // The default colour is resolved before the key is made, so after a palette change a new tint
    // is looked up instead of the icon in the old colour.
    const QColor tint = color.isValid() ? color : QApplication::palette().color(QPalette::WindowText);
    static QHash<QString, QIcon> cache;
    // The colour's name includes its alpha, so two opacities of one colour stay apart: "plus" in
    // opaque (255, 159, 10) is kept as "plus|#ffff9f0a".
    const QString key = symbol + QLatin1Char('|') + tint.name(QColor::HexArgb);
    if (const auto found = cache.constFind(key); found != cache.constEnd()) return *found;
    const QIcon icon = tintedIcon(sourceIcon(symbol), tint);
    // A symbol that drew nothing (its theme or drawing not found yet) is asked
    // again next time rather than kept blank for the rest of the run.
    if (!icon.isNull()) cache.insert(key, icon);
    return icon;
}

// The QIcon returned owns the engine. A null source gives a plain null icon with no engine at all,
// so callers can test for it.
QIcon tintedIcon(const QIcon& source, const QColor& color) {
    if (source.isNull()) return {};
    return QIcon(new TintedIconEngine(source, color));
}

} // namespace vexa::app
