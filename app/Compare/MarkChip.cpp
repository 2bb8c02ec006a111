/*
 * Builds the chip for one sync mark and works out how wide such a chip will be without making it.
 * One sample chip is measured into MarkChipMetrics, which then adds the widths of a mark's texts
 * to a fixed remainder. The sums hold because the sample and the real chips come from the same
 * constructor, so a change to its margins, fonts or buttons reaches both.
 */
#include "app/Compare/MarkChip.h"

#include "app/Compare/CompareText.h"
#include "app/Style/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace vexa::app {

namespace {

// As a label of one line measures its text.
int labelWidth(const QFont& font, const QString& text) {
    return QFontMetrics(font)
        .boundingRect(0, 0, 2000, 2000, Qt::AlignLeft | Qt::TextExpandTabs, text)
        .width();
}

// The text alone is the key, so a map must be used with one font; that is why titles and times
// have a map each.
int measured(QHash<QString, int>& widths, const QFont& font, const QString& text) {
    auto found = widths.find(text);
    if (found == widths.end()) found = widths.insert(text, labelWidth(font, text));
    return *found;
}

} // namespace

int MarkChipMetrics::titleWidth(const QString& title) {
    return measured(titleWidths, titleFont, title);
}

int MarkChipMetrics::timesWidth(const QString& times) {
    return measured(timesWidths, timesFont, times);
}

MarkChipMetrics MarkChip::metrics(QWidget* parent) {
    // The sample counts as outside the section so that its note label is made: noteLabel_ is read
    // below and stays null in a chip without a note.
    MarkChip chip(1, SyncMark(0, 0), false, {}, {}, parent);
    chip.ensurePolished();
    MarkChipMetrics metrics;
    metrics.titleFont = chip.titleLabel_->font();
    metrics.timesFont = chip.timesLabel_->font();
    metrics.note = chip.layout()->spacing() + labelWidth(chip.noteLabel_->font(), chip.note_);
    // If the sample is 300 wide with a title of 40, times of 90 and a note of 70 including the gap
    // before it, the rest is 100. A chip in the section with a title of 55 and times of 90 is then
    // 100 + 55 + 90 = 245 wide.
    metrics.rest = chip.sizeHint().width() - metrics.titleWidth(chip.title_) -
                   metrics.timesWidth(chip.times_) - metrics.note;
    metrics.height = chip.sizeHint().height();
    return metrics;
}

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
    auto* title = titleLabel_ = new QLabel(title_, this);
    // One font is changed step by step for the labels: 90% size and bold for the title, not bold
    // for the times, then italic for the note.
    QFont caption = title->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    caption.setBold(true);
    title->setFont(caption);
    row->addWidget(title);
    auto* times = timesLabel_ = new QLabel(times_, this);
    caption.setBold(false);
    times->setFont(caption);
    row->addWidget(times);
    // Said in words: the gap is measured at the marks in the section only.
    if (!note_.isEmpty()) {
        caption.setItalic(true);
        auto* note = noteLabel_ = new QLabel(note_, this);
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
