/*
 * Builds the lines that describe a running copy and the small rows that show work in progress. The
 * functions turn numbers into text, and the rows display what they are handed without knowing the
 * job behind it. A click on stop just emits a signal; ending the work is up to whoever listens.
 */
#include "app/Window/ProgressRows.h"

#include "app/Activity/RowText.h"
#include "app/Style/SymbolIcon.h"
#include "app/Window/WindowTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vexa::app {

QString copyPercentLine(double fraction) {
    QString line = QObject::tr("Copying into the project… ");
    if (const auto percent = wholePercent(fraction)) line += QLocale().toString(*percent) + QLatin1Char('%');
    return line;
}

QString copyFileLine(const JobStep& step) {
    // A single file needs no position. For file 2 of 5 the line reads like "ride.mp4 (2 of 5)".
    if (step.count < 2) return step.name;
    return QObject::tr("%1 (%2 of %3)")
        .arg(step.name, QLocale().toString(qlonglong(step.number)),
             QLocale().toString(qlonglong(step.count)));
}

// The number is left out in two cases: no progress is given, or wholePercent has none for it.
QString photosCopyLine(std::optional<double> progress) {
    QString line = QObject::tr("Copying from Photos…");
    if (progress)
        if (const auto percent = wholePercent(*progress))
            line += QLatin1Char(' ') + QLocale().toString(*percent) + '%';
    return line;
}

StopProgressRow::StopProgressRow(const QString& name, const QString& stopTip, QWidget* parent)
    : QWidget(parent), bar_(new QProgressBar(this)),
      percent_(rowLabel(RowTextStyle::caption, true, false, this)), file_(new QLabel(this)) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 6, 4);
    layout->setSpacing(8);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedSize(40, 8);
    QFont font = file_->font();
    font.setPointSizeF(font.pointSizeF() * 0.8);
    file_->setFont(font);
    file_->setForegroundRole(QPalette::PlaceholderText);
    // The width of the text is ignored by the layout, so a long file name can't widen the row.
    file_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(percent_);
    texts->addWidget(file_);
    auto* stop = new QToolButton(this);
    stop->setObjectName(QStringLiteral("stop"));
    stop->setAutoRaise(true);
    stop->setIcon(
        symbolIcon(QStringLiteral("xmark.circle.fill"), palette().color(QPalette::PlaceholderText)));
    stop->setToolTip(stopTip);
    connect(stop, &QToolButton::clicked, this, &StopProgressRow::stopRequested);
    layout->addWidget(bar_, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addSpacing(4);
    layout->addWidget(stop, 0, Qt::AlignVCenter);
}

// This overload hides QWidget::show() for callers that hold a StopProgressRow; setVisible(true)
// still shows the widget.
void StopProgressRow::show(double fraction, const QString& line, const QString& detail) {
    // Tested before the clamp, which would let a NaN through to the rounding. An infinite value
    // counts as 0 too, not as full.
    const double shown = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // The bar counts in thousandths: 0.4237 becomes 424.
    bar_->setValue(int(std::lround(shown * 1000)));
    percent_->setText(line);
    // Keeps the whole detail, as the label's own text may be shortened; fileText reads it back
    // from here.
    file_->setToolTip(detail);
    // Before the first layout the label may have next to no width, so at least 120 pixels are
    // assumed. The text is cut for the width at this call and not again on a resize.
    file_->setText(file_->fontMetrics().elidedText(detail, Qt::ElideMiddle, std::max(file_->width(), 120)));
}

QString StopProgressRow::percentText() const {
    return percent_->text();
}
QString StopProgressRow::fileText() const {
    return file_->toolTip();
}

SpinnerRow::SpinnerRow(const QString& text, QWidget* parent)
    : QWidget(parent), text_(rowLabel(RowTextStyle::caption, true, true, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 6, 4);
    layout->setSpacing(8);
    auto* spinner = new QProgressBar(this);
    // An empty range puts the bar into its busy state, which shows movement without an amount.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 6);
    layout->addWidget(spinner, 0, Qt::AlignVCenter);
    layout->addWidget(text_, 1);
    setText(text);
}

void SpinnerRow::setText(const QString& text) {
    text_->setText(text);
}
QString SpinnerRow::text() const {
    return text_->text();
}

} // namespace vexa::app
