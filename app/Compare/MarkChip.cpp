#include "app/Compare/MarkChip.h"

#include "app/Compare/CompareText.h"
#include "app/Style/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace vexa::app {

MarkChip::MarkChip(size_t index, const SyncMark& mark, bool inSection, std::function<void()> onGo,
                   std::function<void()> onDelete, QWidget* parent)
    : QFrame(parent), title_(compare::markTitle(index)), times_(compare::markTimes(mark)),
      note_(inSection ? QString() : compare::outsideSectionNote()) {
    setObjectName(QStringLiteral("markChip"));
    setStyleSheet(QStringLiteral("#markChip { background: rgba(152, 152, 157, 38); border-radius: 13px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 6, 4);
    row->setSpacing(6);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbolIcon(index == 0 ? QStringLiteral("flag.checkered") : QStringLiteral("flag.fill"),
                               QColor(255, 214, 10))
                        .pixmap(14, 14));
    row->addWidget(icon);
    auto* title = new QLabel(title_, this);
    QFont caption = title->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    caption.setBold(true);
    title->setFont(caption);
    row->addWidget(title);
    auto* times = new QLabel(times_, this);
    caption.setBold(false);
    times->setFont(caption);
    row->addWidget(times);
    // Said in words: the gap is measured at the marks in the section only.
    if (!note_.isEmpty()) {
        caption.setItalic(true);
        auto* note = new QLabel(note_, this);
        note->setFont(caption);
        row->addWidget(note);
    }
    auto button = [this, row](const QString& symbol, const QString& help, QColor tint,
                              std::function<void()> run) {
        auto* b = new QToolButton(this);
        b->setIcon(symbolIcon(symbol, tint));
        b->setToolTip(help);
        b->setAccessibleName(help);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, std::move(run));
        row->addWidget(b);
        return b;
    };
    go_ = button(QStringLiteral("arrow.uturn.backward.circle"), tr("Show this mark"), QColor(),
                 std::move(onGo));
    delete_ = button(QStringLiteral("xmark.circle.fill"), tr("Delete mark"),
                     palette().color(QPalette::PlaceholderText), std::move(onDelete));
}

} // namespace vexa::app
