#pragma once

#include "Core/UUID.h"
#include "app/Style/ColumnInView.h"
#include "app/Style/MadeInView.h"

#include <QString>
#include <compare>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QScrollArea;

namespace vexa::app {

class PhotoItem;
class TreeRow;

// The sidebar's photos, a column of rows. The photos kept while their
// files are missing are rows of the same column, after the others. Rows of one
// kind (missing, with or without a capture date, open or closed) are all as
// tall as the first made.
class PhotoColumn : public ColumnInView {
    Q_OBJECT
  public:
    // A row: a photo, or a photo's entry kept while its file is missing.
    struct Entry {
        UUID id;
        PhotoItem* photo = nullptr; // none while missing
        QString missingFile;
    };
    using MakeRow = std::function<QWidget*(const Entry& entry, QWidget* parent)>;
    using IsOpen = std::function<bool(const UUID& id)>;
    // Told as a row comes into view (`shown`) and as it leaves, not for rows
    // made only to be measured.
    using InView = std::function<void(const Entry& entry, bool shown)>;

    PhotoColumn(QScrollArea& scroll, MakeRow makeRow, IsOpen isOpen, InView inView,
                QWidget* parent = nullptr);

    // The rows in list order; rows of entries still listed are kept.
    void setEntries(std::vector<Entry> entries);
    int count() const { return int(entries_.size()); }
    // Lays the rows out again after a row opened or closed.
    void relayout();

    // The row of a photo in view; none for one out of view or missing.
    TreeRow* row(const UUID& id) const;
    // The row widgets made, photos' and missing ones'.
    const std::map<UUID, QWidget*>& rows() const { return rows_.widgets(); }
    // Where the entry's row is in this column, whether or not it is made.
    std::optional<QRect> rowRect(const UUID& id) const;

    QSize sizeHint() const override;

  protected:
    void fill() override;
    void placeRows() override;

  private:
    // A row's kind by what sets its height: missing, a date line, its files shown.
    struct Kind {
        bool missing = false;
        bool dated = false;
        bool open = false;
        auto operator<=>(const Kind&) const = default;
    };
    Kind kindOf(const Entry& entry) const;
    int heightOf(const Entry& entry);
    void place(QWidget* row, int index) const;

    MakeRow makeRow_;
    IsOpen isOpen_;
    InView inView_;
    std::vector<Entry> entries_;
    std::map<UUID, int> index_;
    std::vector<int> tops_; // one more than the entries: the last is the height
    std::map<Kind, int> heights_;
    MadeInView<UUID> rows_;
    bool filling_ = false;
};

} // namespace vexa::app
