/*
 * Shows a table with one row per timeline clip: a computed start time and an editable title. A
 * keystroke in an open field goes through setTitle() into the post binding, and refresh() hands
 * the current post to Rows, which works out cells when the view or a reader asks. Rows compares
 * the post pointer and the timeline generation to decide whether to redraw. Titles are stored
 * under the clip's position counted from 1 and written as text, so row 0 has the key "1".
 */
#include "app/Publish/ChaptersSection.h"

#include "Core/TextCap.h"
#include "Publish/VideoChapter.h"
#include "app/Core/AppModel.h"
#include "app/Core/PostsModel.h"
#include "app/Core/TimelineMemo.h"
#include "app/Publish/PostBinding.h"
#include "app/Style/FieldLimit.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

namespace vexa::app {

namespace {

constexpr int startColumn = 0;
constexpr int titleColumn = 1;
// Qt::UserRole is the first role left to applications, so it does not clash with the roles Qt asks
// for itself.
constexpr int placeholderRole = Qt::UserRole;

} // namespace

// The rows as the table asks for them: each cell is worked out as it is drawn
// or read, from the post and the timeline as the model keeps them, so rows out
// of view cost nothing and a refresh makes no pass over them.
class ChaptersSection::Rows : public QAbstractTableModel {
  public:
    Rows(PostsModel& model, QObject* parent) : QAbstractTableModel(parent), model_(model) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Start cells lack the editable flag, so the table's edit triggers open fields in the
        // title column only.
        return index.column() == titleColumn ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::ItemIsEnabled;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const int row = index.row();
        // There is no post until the first show(), and cells stay empty until then.
        if (!post_ || row < 0 || row >= count_) return {};
        if (index.column() == startColumn) {
            if (role == Qt::ForegroundRole) return qApp->palette().color(QPalette::PlaceholderText);
            if (role != Qt::DisplayRole) return {};
            // Counted only where text is worked out, not for colours or other roles. The counter
            // is mutable because data() is const.
            ++cellsMade_;
            const std::optional<double> at = model_.clipStart(static_cast<size_t>(row));
            return at ? QString::fromStdString(YouTubeChapters::timestamp(*at)) : QString();
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            ++cellsMade_;
            // Rows count from 0 and keys from 1, so row 4 looks up "5". A missing key gives an
            // empty string, which makes the delegate paint the placeholder.
            const auto typed = post_->chapterTitles.find(std::to_string(row + 1));
            return typed == post_->chapterTitles.end() ? QString() : QString::fromStdString(typed->second);
        }
        if (role == placeholderRole) {
            ++cellsMade_;
            const std::vector<QString>& defaults = model_.defaultChapterTitles(post_->units);
            // The bounds check covers a default list that has become shorter than count_ since the
            // last show().
            return static_cast<size_t>(row) < defaults.size() ? defaults[static_cast<size_t>(row)]
                                                              : QString();
        }
        return {};
    }

    // The post as it is now over `count` clips of the timeline's `generation`:
    // the cells in sight are drawn again when either changed.
    void show(std::shared_ptr<const PublishPost> post, int count, uint64_t generation) {
        // Posts are compared by pointer and not by content, so a changed post is noticed only when
        // it arrives as a new object or along with a new generation.
        const bool changed = post != post_ || generation != generation_;
        post_ = std::move(post);
        generation_ = generation;
        // A new row count resets the model, which makes the view drop an open editor. With the
        // same count dataChanged is enough, and the field stays open while its title is being
        // typed.
        if (count != count_) {
            beginResetModel();
            count_ = count;
            endResetModel();
        } else if (changed && count_ > 0) {
            // With no rows the last index would be invalid, hence the check on count_.
            emit dataChanged(index(0, 0), index(count_ - 1, titleColumn));
        }
    }

    int cellsMade() const { return cellsMade_; }

  private:
    PostsModel& model_;
    std::shared_ptr<const PublishPost> post_;
    int count_ = 0;
    uint64_t generation_ = 0;
    mutable int cellsMade_ = 0;
};

namespace {

// Title cells look like the text fields they open into, the default title in
// the placeholder colour while empty; every keystroke is stored at once.
class TitleDelegate : public QStyledItemDelegate {
  public:
    TitleDelegate(ChaptersSection* section, QObject* parent)
        : QStyledItemDelegate(parent), section_(section) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != titleColumn) return QStyledItemDelegate::paint(painter, option, index);
        const QWidget* view = option.widget;
        QStyleOptionFrame frame;
        frame.initFrom(view);
        // The same inset as in updateEditorGeometry(), so the frame does not jump when the real
        // field opens over the cell.
        frame.rect = option.rect.adjusted(0, 2, 0, -2);
        frame.lineWidth = 1;
        frame.state |= QStyle::State_Sunken;
        view->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, painter, view);
        const QString text = index.data().toString();
        const bool empty = text.isEmpty();
        painter->save();
        painter->setPen(option.palette.color(empty ? QPalette::PlaceholderText : QPalette::Text));
        const QRect inside = frame.rect.adjusted(6, 0, -6, 0);
        const QString shown = empty ? index.data(placeholderRole).toString() : text;
        painter->drawText(inside, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(shown, Qt::ElideRight, inside.width()));
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* field = new QLineEdit(parent);
        limitCharacters(*field, longestLine);
        const int row = index.row();
        field->setPlaceholderText(index.data(placeholderRole).toString());
        field->setAccessibleName(ChaptersSection::tr("Chapter %1").arg(row + 1));
        // textEdited fires for the user's input only, so the setText() in setEditorData() is not
        // written back to the post. The row is captured by value, since the index is gone by the
        // time the user types.
        QObject::connect(field, &QLineEdit::textEdited, section_,
                         [section = section_, row](const QString& text) { section->setTitle(row, text); });
        return field;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* field = static_cast<QLineEdit*>(editor);
        const QString text = index.data().toString();
        // The view calls this again when dataChanged reaches an open editor. Setting equal text
        // would still send the cursor to the end, in the middle of typing.
        if (field->text() != text) field->setText(text);
        field->setPlaceholderText(index.data(placeholderRole).toString());
    }

    // Stored as typed already.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        editor->setGeometry(option.rect.adjusted(0, 2, 0, -2));
    }

  private:
    ChaptersSection* section_;
};

} // namespace

ChaptersSection::ChaptersSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(std::move(post), tr("Chapters"), parent), rows_(new Rows(model(), this)),
      table_(new QTableView(this)) {
    table_->setObjectName(QStringLiteral("chapterTable"));
    table_->setModel(rows_);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::StrongFocus);
    // This includes becoming the current cell, which editTitle() relies on.
    table_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // fitHeight() makes the table as tall as its rows, so it has nothing to scroll vertically.
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    table_->setAutoFillBackground(false);
    table_->viewport()->setAutoFillBackground(false);
    table_->horizontalHeader()->setSectionResizeMode(startColumn, QHeaderView::Fixed);
    table_->horizontalHeader()->resizeSection(startColumn, 56);
    table_->horizontalHeader()->setSectionResizeMode(titleColumn, QHeaderView::Stretch);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The extra 4 pixels make up for the delegate's 2 pixel inset above and below, so the field
    // gets its preferred height. A size hint of 24 gives rows of 28.
    table_->verticalHeader()->setDefaultSectionSize(QLineEdit().sizeHint().height() + 4);
    table_->setItemDelegate(new TitleDelegate(this, table_));
    rows()->addWidget(table_);
}

ChaptersSection::~ChaptersSection() = default;

int ChaptersSection::rowCount() const {
    return rows_->rowCount();
}

int ChaptersSection::cellsMade() const {
    return rows_->cellsMade();
}

QString ChaptersSection::startText(int row) const {
    // Reads through the model as the view does, so it adds to cellsMade(). A row out of range
    // yields an invalid index and an empty string.
    return rows_->index(row, startColumn).data().toString();
}

QString ChaptersSection::titleText(int row) const {
    return rows_->index(row, titleColumn).data().toString();
}

QString ChaptersSection::placeholder(int row) const {
    return rows_->index(row, titleColumn).data(placeholderRole).toString();
}

QLineEdit* ChaptersSection::editTitle(int row) {
    const QModelIndex index = table_->model()->index(row, titleColumn);
    // Becoming current opens the editor, as every trigger does; an index
    // already current is opened here.
    table_->setCurrentIndex(index);
    if (!table_->indexWidget(index)) table_->edit(index);
    // Null when no editor is open, as for a row that does not exist.
    return qobject_cast<QLineEdit*>(table_->indexWidget(index));
}

void ChaptersSection::setTitle(int row, const QString& text) {
    binding()->edit([&](PublishPost& post) {
        const std::string key = std::to_string(row + 1);
        // An empty title erases the entry and is not stored as an empty string, so clearing a
        // field leaves no trace in the map. Erasing a key that is absent does nothing.
        if (text.isEmpty())
            post.chapterTitles.erase(key);
        else
            post.chapterTitles[key] = text.toStdString();
    });
}

void ChaptersSection::refresh(const PublishPost& post, const ResolvedPost& resolved) {
    setFooter(resolved.chapters
                  ? tr("From the timeline's clips; a clip shorter than 10 seconds joins the one "
                       "before. {chapters} puts them in the description.")
                  : tr("YouTube shows chapters only with at least 3 parts of 10 seconds or more, so "
                       "{chapters} is left out for now."));
    // The row count is the length of the same default list the placeholders are read from, whether
    // or not the clips have typed titles.
    const int clips = static_cast<int>(model().defaultChapterTitles(post.units).size());
    // Compared before show(), which takes over the new count; afterwards the two would be equal
    // and the height would never follow.
    const bool resized = clips != rows_->rowCount();
    rows_->show(binding()->shared(), clips, model().timelineMemo().generation());
    if (resized) fitHeight();
}

// The header is hidden and the frame is off, so the rows make up the whole height: 5 clips in rows
// of 28 pixels give 140. It has to run again whenever the row count changes.
void ChaptersSection::fitHeight() {
    // Every row in sight: the form around it scrolls, not the table.
    table_->setFixedHeight(rows_->rowCount() * table_->verticalHeader()->defaultSectionSize());
}

} // namespace vexa::app
