/*
 * Shows one text field per map style and keeps it in step with the settings. A finished edit goes
 * to the settings, which accept or refuse it; a refusal shows a message below the rows. The
 * settings' change signal fills the fields again, whether the change came from here or from
 * elsewhere. Fields are found by style through one map, which the constructor fills before the
 * first refresh.
 */
#include "app/Files/MapTilesSection.h"

#include "Widgets/WidgetKind.h"
#include "app/Core/AppSettings.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vexa::app {
namespace {

QLabel* mapTilesNote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() - 2);
    label->setFont(font);
    label->setWordWrap(true);
    // Keeps Qt from reading any part of the text as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

MapTilesSection::MapTilesSection(AppSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel* about = mapTilesNote(
        QStringLiteral("The route map's Standard, Satellite and Hybrid styles draw their pictures from a "
                       "tile server you name, such as https://tiles.example.org/{z}/{x}/{y}.png. Nothing "
                       "is fetched for a style left empty; tiles are kept in your cache folder."),
        this);
    about->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(about);
    auto* rows = new QFormLayout;
    // Lets the fields take the full width, as tile addresses are long.
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The order here is the order of the rows on screen.
    const std::pair<MapStyle, QString> styles[] = {{MapStyle::standard, QStringLiteral("Standard")},
                                                   {MapStyle::satellite, QStringLiteral("Satellite")},
                                                   {MapStyle::hybrid, QStringLiteral("Hybrid")}};
    for (const auto& [style, title] : styles) {
        auto* field = new QLineEdit(this);
        // The style's raw value ends the name, so each field can be found by its own name.
        field->setObjectName(QStringLiteral("mapTiles-") + QString::fromUtf8(rawValue(style)));
        field->setPlaceholderText(QStringLiteral("No tile server"));
        field->setClearButtonEnabled(true);
        // The section is drawn in the fields' own colour: a lighter one shows where to type.
        QPalette shade = field->palette();
        shade.setColor(QPalette::Base, shade.color(QPalette::AlternateBase));
        field->setPalette(shade);
        // Sent on Return or when the field loses focus, not on each key, so a half-typed address
        // is not judged.
        connect(field, &QLineEdit::editingFinished, this, [this, style] { store(style); });
        rows->addRow(title, field);
        fields_[style] = field;
    }
    column->addLayout(rows);
    problem_ = mapTilesNote(QString(), this);
    problem_->setObjectName(QStringLiteral("mapTilesProblem"));
    // A hidden label takes no room in the column until there is something to say.
    problem_->hide();
    column->addWidget(problem_);
    connect(&settings_, &AppSettings::mapTilesChanged, this, &MapTilesSection::refresh);
    // The fields start empty and get their stored texts here, so this must come after the loop
    // that registers them.
    refresh();
}

QLineEdit* MapTilesSection::field(MapStyle style) const {
    const auto found = fields_.find(style);
    // Null for a style that has no row.
    return found == fields_.end() ? nullptr : found->second;
}

void MapTilesSection::store(MapStyle style) {
    // A refused text is not written back or cleared here, so the user can correct it in place.
    const bool taken = settings_.setMapTiles(style, fields_.at(style)->text());
    problem_->setText(taken ? QString()
                            : QStringLiteral("Use an http or https address with {z}, {x} and {y} once each "
                                             "in its path, and no other braces."));
    // One label serves all rows and tells the outcome of the edit finished last.
    problem_->setVisible(!taken);
}

void MapTilesSection::refresh() {
    // The field being typed in is left alone, or its text would change under the cursor. setText()
    // does not send editingFinished, so filling a field stores nothing.
    for (const auto& [style, field] : fields_)
        if (!field->hasFocus()) field->setText(settings_.mapTiles(style));
}

} // namespace vexa::app
