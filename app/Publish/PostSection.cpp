#include "app/Publish/PostSection.h"

#include "Core/TextCap.h"
#include "app/Core/ListLimit.h"
#include "app/Publish/PostBinding.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/ReadableInk.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

namespace vexa::app {

namespace {

// The rows' rounded backdrop, painted rather than styled: a style sheet per
// section makes every new editor slow to build.
// Its palette's window is the lighter ground it paints, so a badge or text in
// the rows takes its ink against what it is drawn on.
class SectionBox : public QWidget {
  public:
    explicit SectionBox(QWidget* parent) : QWidget(parent) {
        QPalette ground = palette();
        ground.setColor(QPalette::Window,
                        ReadableInk::over(QColor(255, 255, 255, 8), ground.color(QPalette::Window)));
        setPalette(ground);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// Set on a limit note while it says what a field left out, so the commit of
// what the field kept does not take it away.
const char* const saidByField = "saidByField";

} // namespace

PostSection::PostSection(std::shared_ptr<PostBinding> post, const QString& heading, QWidget* parent)
    : QWidget(parent), post_(std::move(post)), headingRow_(new QWidget(this)),
      heading_(InspectStyle::heading(heading, headingRow_)), rows_(new QVBoxLayout),
      limit_(InspectStyle::note(QString(), this)), footer_(InspectStyle::note(QString(), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* headingLayout = new QHBoxLayout(headingRow_);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    headingLayout->setSpacing(8);
    headingLayout->addWidget(heading_);
    headingLayout->addStretch(1);
    headingRow_->setVisible(!heading.isEmpty());
    column->addWidget(headingRow_);
    auto* box = new SectionBox(this);
    box->setLayout(rows_);
    rows_->setContentsMargins(12, 10, 12, 10);
    rows_->setSpacing(8);
    column->addWidget(box);
    limit_->setTextFormat(Qt::PlainText);
    InspectStyle::setTextColor(limit_, InspectStyle::warningColor());
    limit_->setVisible(false);
    column->addWidget(limit_);
    footer_->setTextFormat(Qt::PlainText);
    footer_->setVisible(false);
    column->addWidget(footer_);
}

PostsModel& PostSection::model() const {
    return post_->model();
}

void PostSection::setFooter(const QString& text) {
    footer_->setText(text);
    footer_->setVisible(!text.isEmpty());
}

void showLimitNote(QLabel* note, const QString& text) {
    if (!note) return;
    note->setText(text);
    note->setVisible(!text.isEmpty());
}

void setPostEntries(const PostBinding& post, std::vector<std::string> PublishPost::*list,
                    std::vector<std::string> entries, QLabel* note) {
    if (post.get().*list == entries) return;
    const PostEntriesLeftOut left = post.edit([&](PublishPost& p) { p.*list = std::move(entries); });
    const bool said = note && note->property(saidByField).toBool();
    if (note) note->setProperty(saidByField, false);
    if (!left.any() && said) return;
    showLimitNote(note, leftOutText(left));
}

void limitPostEntries(QPlainTextEdit& field, QLabel* note, const QString& entries, const QString& entry,
                      EntryLimit limit) {
    const std::size_t most = limit.most;
    limitEntries(field, std::move(limit),
                 [note = QPointer<QLabel>(note), entries, entry, most](const EntryCut& cut) {
                     // A later insertion that keeps all it put in says nothing of one before it.
                     QStringList said;
                     if (cut.entries)
                         said << listLimitText(QStringLiteral("A post"), most, entries, cut.entries,
                                               QStringLiteral("added"));
                     if (cut.characters)
                         said << listLimitText(entry, longestLine, QStringLiteral("characters"),
                                               cut.characters, QStringLiteral("added"));
                     showLimitNote(note, said.join(QLatin1Char(' ')));
                     if (note) note->setProperty(saidByField, !said.isEmpty());
                 });
}

QWidget* labelledRow(const QString& label, QWidget* content, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* name = new QLabel(label, row);
    name->setMinimumWidth(84);
    layout->addWidget(name);
    content->setParent(row);
    layout->addWidget(content, 1);
    return row;
}

} // namespace vexa::app
