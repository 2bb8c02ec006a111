#include "app/Publish/ChaptersSection.h"

#include "Core/TextCap.h"
#include "Publish/VideoChapter.h"
#include "app/Core/AppModel.h"
#include "app/Core/PostsModel.h"
#include "app/Publish/PostBinding.h"
#include "app/Style/FieldLimit.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace vexa::app {

namespace {

constexpr int startColumn = 0;
constexpr int titleColumn = 1;
constexpr int placeholderRole = Qt::UserRole;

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
        QObject::connect(field, &QLineEdit::textEdited, section_,
                         [section = section_, row](const QString& text) { section->setTitle(row, text); });
        return field;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* field = static_cast<QLineEdit*>(editor);
        const QString text = index.data().toString();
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

QTableWidgetItem* cell(QTableWidget* table, int row, int column) {
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(column == titleColumn ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::ItemIsEnabled);
        if (column == startColumn) item->setForeground(qApp->palette().color(QPalette::PlaceholderText));
        table->setItem(row, column, item);
    }
    return item;
}

} // namespace

ChaptersSection::ChaptersSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(std::move(post), tr("Chapters"), parent), table_(new QTableWidget(0, 2, this)) {
    table_->setObjectName(QStringLiteral("chapterTable"));
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::StrongFocus);
    table_->setEditTriggers(QAbstractItemView::AllEditTriggers);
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
    table_->verticalHeader()->setDefaultSectionSize(QLineEdit().sizeHint().height() + 4);
    table_->setItemDelegate(new TitleDelegate(this, table_));
    rows()->addWidget(table_);
}

int ChaptersSection::rowCount() const {
    return table_->rowCount();
}

QString ChaptersSection::startText(int row) const {
    return table_->item(row, startColumn)->text();
}

QString ChaptersSection::titleText(int row) const {
    return table_->item(row, titleColumn)->text();
}

QString ChaptersSection::placeholder(int row) const {
    return table_->item(row, titleColumn)->data(placeholderRole).toString();
}

QLineEdit* ChaptersSection::editTitle(int row) {
    const QModelIndex index = table_->model()->index(row, titleColumn);
    table_->setCurrentIndex(index);
    table_->edit(index);
    return qobject_cast<QLineEdit*>(table_->indexWidget(index));
}

void ChaptersSection::setTitle(int row, const QString& text) {
    binding()->edit([&](PublishPost& post) {
        const std::string key = std::to_string(row + 1);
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
    PostsModel& m = model();
    const std::vector<std::optional<double>> starts = m.clipStarts();
    const int clips = static_cast<int>(starts.size());
    if (table_->rowCount() != clips) {
        table_->setRowCount(clips);
        fitHeight();
    }
    auto update = [](QTableWidgetItem* item, int role, const QString& value) {
        if (item->data(role).toString() != value) item->setData(role, value);
    };
    const std::vector<QString>& defaults = m.defaultChapterTitles(post.units);
    for (int i = 0; i < clips; ++i) {
        const std::optional<double> at = starts[static_cast<size_t>(i)];
        update(cell(table_, i, startColumn), Qt::DisplayRole,
               at ? QString::fromStdString(YouTubeChapters::timestamp(*at)) : QString());
        const auto typed = post.chapterTitles.find(std::to_string(i + 1));
        QTableWidgetItem* title = cell(table_, i, titleColumn);
        update(title, Qt::DisplayRole,
               typed == post.chapterTitles.end() ? QString() : QString::fromStdString(typed->second));
        update(title, placeholderRole, defaults[static_cast<size_t>(i)]);
    }
}

void ChaptersSection::fitHeight() {
    // Every row in sight: the form around it scrolls, not the table.
    table_->setFixedHeight(table_->rowCount() * table_->verticalHeader()->defaultSectionSize());
}

} // namespace vexa::app
