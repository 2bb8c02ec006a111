/*
 * Fills a given widget with a row of icon, hint, a slot for controls and a Done button. The row
 * sits inside a vertical layout, so further rows can be added below it. The hint takes the spare
 * width and gives way first when room is short.
 */
#include "app/Preview/ModeBar.h"

#include "app/Style/EditIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa::app {

namespace {

// The hint on one line, cut with "…" when the bar is narrow; the whole of it in the tooltip.
// It asks for the room of its whole text, which the bar may refuse.
class HintLabel : public QLabel {
  public:
    HintLabel(QString hint, QWidget* parent) : QLabel(parent), hint_(std::move(hint)) {
        setToolTip(hint_);
        setMinimumWidth(0);
        // Ignored lets the layout squeeze the label below its size hint, down to nothing.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override {
        // Measured from the full hint, not the shown text, so cutting the text doesn't shrink the
        // width asked for.
        return {fontMetrics().horizontalAdvance(hint_) + 1, QLabel::sizeHint().height()};
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Each resize cuts from the stored hint again, so the text grows back when the bar widens.
        setText(fontMetrics().elidedText(hint_, Qt::ElideRight, width()));
    }

  private:
    QString hint_;
};

} // namespace

QHBoxLayout* setUpModeBar(QWidget* bar, const QString& iconName, const QString& hint,
                          std::function<void()> onDone) {
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::AlternateBase);
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(16, 8, 16, 8);
    rows->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    rows->addLayout(row);
    auto* icon = new QLabel(bar);
    icon->setPixmap(editIcon(iconName).pixmap(16, 16));
    row->addWidget(icon);
    auto* hintLabel = new HintLabel(hint, bar);
    hintLabel->setObjectName(QStringLiteral("modeHint"));
    hintLabel->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(hintLabel, 1);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(18);
    row->addLayout(controls);
    auto* done = new QPushButton(QWidget::tr("Done"), bar);
    done->setDefault(true);
    done->setFocusPolicy(Qt::NoFocus);
    // With the bar as context, the connection ends when the bar is destroyed.
    QObject::connect(done, &QPushButton::clicked, bar, [onDone = std::move(onDone)] { onDone(); });
    row->addWidget(done);
    return controls;
}

} // namespace vexa::app
