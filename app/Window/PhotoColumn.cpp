/*
 * Computes the place of every entry but makes widgets just for the rows that reach the view.
 * setEntries renews the index and drops rows of entries gone, relayout adds up the heights, and
 * fill makes and drops rows by those positions. The index and the positions must therefore match
 * the entries before fill runs.
 */
#include "app/Window/PhotoColumn.h"

#include "app/Core/PhotoItem.h"
#include "app/Window/TreeRow.h"

#include <algorithm>

namespace vexa::app {

namespace {

constexpr int spacing = 1;

} // namespace

PhotoColumn::PhotoColumn(QScrollArea& scroll, MakeRow makeRow, IsOpen isOpen, InView inView, QWidget* parent)
    : ColumnInView(scroll, parent), makeRow_(std::move(makeRow)), isOpen_(std::move(isOpen)),
      inView_(std::move(inView)) {
    setObjectName(QStringLiteral("photoColumn"));
    // The leading zero lets the height be read from the last element even with no entries.
    tops_ = {0};
}

void PhotoColumn::setEntries(std::vector<Entry> entries) {
    entries_ = std::move(entries);
    // Rebuilt before rows are dropped, because the filter below and placeRows look rows up in it;
    // a row left without an entry would make `at` throw.
    index_.clear();
    for (int i = 0; i < count(); ++i)
        index_.emplace(entries_[size_t(i)].id, i);
    rows_.letGoUnless([this](const UUID& id) { return index_.contains(id); },
                      [](const UUID&, QWidget* row) { letGoLater(row); });
    relayout();
}

// A missing photo has nothing to ask for a date, so all missing rows fall into one kind.
PhotoColumn::Kind PhotoColumn::kindOf(const Entry& entry) const {
    if (!entry.photo) return {.missing = true};
    return {.dated = entry.photo->photo()->captureDate().has_value(), .open = isOpen_(entry.id)};
}

int PhotoColumn::heightOf(const Entry& entry) {
    const Kind kind = kindOf(entry);
    if (const auto known = heights_.find(kind); known != heights_.end()) return known->second;
    // Measured once per kind, on a row made for the purpose.
    QWidget* probe = makeRow_(entry, this);
    const int height = std::max(probe->sizeHint().height(), probe->minimumSizeHint().height());
    delete probe;
    heights_.emplace(kind, height);
    return height;
}

// Heights 40 and 60 give tops 0, 41, 102; the last loses its spacing and becomes 101, the column's
// height.
void PhotoColumn::relayout() {
    const int before = tops_.back();
    tops_.assign(1, 0);
    tops_.reserve(entries_.size() + 1);
    for (const Entry& entry : entries_)
        tops_.push_back(tops_.back() + heightOf(entry) + spacing);
    if (!entries_.empty()) tops_.back() -= spacing;
    if (tops_.back() != before) updateGeometry();
    placeRows();
    fill();
}

void PhotoColumn::place(QWidget* row, int index) const {
    const int top = tops_[size_t(index)];
    // The next top less the spacing, which the last row doesn't have: row 0 above ends at 41 - 1 =
    // 40.
    const int bottom = tops_[size_t(index) + 1] - (index + 1 < count() ? spacing : 0);
    row->setGeometry(0, top, width(), bottom - top);
}

void PhotoColumn::fill() {
    // Making, placing or showing a row may lead back here while the rows are being changed; the
    // flag turns such a call away.
    if (filling_ || hiddenInWindow()) return;
    filling_ = true;
    const IndexRange range = rowsReaching(
        entries_.size(), [this](size_t i) { return tops_[i]; }, [this](size_t i) { return tops_[i + 1]; });
    rows_.letGoUnless([&](const UUID& id) { return range.contains(size_t(index_.at(id))); },
                      [this](const UUID& id, QWidget* row) {
                          letGoLater(row);
                          inView_(entries_[size_t(index_.at(id))], false);
                      });
    rows_.makeMissing(
        range, [this](size_t index) { return entries_[index].id; },
        [this](size_t index) { return makeRow_(entries_[index], this); },
        [this](size_t index, QWidget* row) {
            // Placed before it is shown, so it doesn't appear in the wrong spot first.
            place(row, int(index));
            row->show();
            inView_(entries_[index], true);
        });
    filling_ = false;
}

TreeRow* PhotoColumn::row(const UUID& id) const {
    // The cast gives null for a row of another class.
    return qobject_cast<TreeRow*>(rows_.find(id));
}

std::optional<QRect> PhotoColumn::rowRect(const UUID& id) const {
    const auto found = index_.find(id);
    if (found == index_.end()) return std::nullopt;
    const auto index = size_t(found->second);
    // Unlike place, this takes in the spacing below each row but the last.
    return QRect(0, tops_[index], width(), tops_[index + 1] - tops_[index]);
}

QSize PhotoColumn::sizeHint() const {
    return {0, tops_.back()};
}

void PhotoColumn::placeRows() {
    for (const auto& [id, row] : rows_.widgets())
        place(row, index_.at(id));
}

} // namespace vexa::app
