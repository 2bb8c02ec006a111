/*
 * Asks for a video, a name and the platforms, then has the posts model make the posts in one call.
 * sources_ and the picker's items run in parallel, so the picker's index is what links a choice to
 * its source. Model changes refill that list and then update the button and the save note, while
 * ticking a platform needs only the update. presentRequests() ties the sheet to the model's
 * pending request: a new request opens it, a withdrawn one closes it, and finishing it clears the
 * request it was opened for.
 */
#include "app/Publish/NewPostSheet.h"

#include "Core/TextCap.h"
#include "app/Core/SheetPresenters.h"
#include "app/Files/ProjectFiles.h"
#include "app/Publish/PlatformText.h"
#include "app/Style/ElidingComboBox.h"
#include "app/Style/ElidingLineEdit.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/SymbolIcon.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa::app {

namespace {

using Kind = PublishPost::Source::Kind;

constexpr int shortestSource = 14;

// Empty text counts as blank too, since all_of is true for an empty range.
bool blank(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == ' ' || c == '\t'; });
}

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// The order is that of the picker: the timeline, the selected ride's clip, a requested clip, then
// the comparison. The result is never empty, so the first entry can serve as the fallback choice.
std::vector<PublishPost::Source> newPostSources(const AppModel& model, const NewPostRequest& request) {
    std::vector<PublishPost::Source> sources;
    if (!model.timeline().empty()) sources.push_back(PublishPost::Source::timeline());
    if (const RideItem* ride = model.selectedRide(); ride && ride->ride()) {
        const auto urls = ride->ride()->urls();
        if (!urls.empty())
            sources.push_back(
                PublishPost::Source::clip(urls.front().string(), ride->clipStart(), ride->clipEnd()));
    }
    // Only a clip is added on request, as when it belongs to a ride other than the selected one.
    // The search keeps it from being listed twice when it equals the selected ride's clip.
    if (request.source.kind == Kind::clip &&
        std::find(sources.begin(), sources.end(), request.source) == sources.end())
        sources.push_back(request.source);
    if (model.item(model.compareAID()) && model.item(model.compareBID()))
        sources.push_back(PublishPost::Source::compare());
    // With nothing else to offer, the requested source is listed whatever its kind.
    if (sources.empty()) sources.push_back(request.source);
    return sources;
}

// Falls back to a plain word when the project has no name or the clip's ride can't be found.
// Comparing "Front" with "Rear" gives "Front vs Rear".
QString defaultPostName(const AppModel& model, const PublishPost::Source& source) {
    switch (source.kind) {
    case Kind::timeline:
        return model.projectName().value_or(QStringLiteral("Timeline"));
    case Kind::compare:
        return model.nameA() + QStringLiteral(" vs ") + model.nameB();
    case Kind::clip:
        if (const RideItem* ride = model.posts().rideOf(source))
            return QString::fromStdString(ride->ride()->name());
        return QStringLiteral("Clip");
    }
    return {};
}

// 0 and 1 both give "Make Post", and 3 gives "Make 3 Posts".
QString makePostsTitle(size_t platforms) {
    return platforms < 2 ? QStringLiteral("Make Post") : QStringLiteral("Make %1 Posts").arg(platforms);
}

NewPostSheet::NewPostSheet(AppModel& model, NewPostRequest request, QWidget* parent)
    : QDialog(parent), model_(model), request_(std::move(request)) {
    setWindowTitle(QStringLiteral("New Post"));
    setFixedWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("New Post"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    auto* form = new QFormLayout;
    // As wide as the sheet gives it: a long ride or pair name shows shortened.
    sourcePicker_ = new ElidingComboBox(shortestSource, this);
    name_ = new ElidingLineEdit(this);
    limitCharacters(*name_, longestLine);
    form->addRow(QStringLiteral("Video"), sourcePicker_);
    form->addRow(QStringLiteral("Name"), name_);
    column->addLayout(form);

    auto* platforms = new QGroupBox(QStringLiteral("Post to"), this);
    auto* platformList = new QVBoxLayout(platforms);
    for (PublishPlatform platform : allPublishPlatforms) {
        auto* box = new QCheckBox(platformTitle(platform), platforms);
        box->setIcon(platformIcon(platform));
        box->setChecked(platform == PublishPlatform::youtube);
        platformBoxes_[platform] = box;
        auto* formats = secondaryLabel(platformFormats(platform), platforms);
        QFont caption = formats->font();
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        formats->setFont(caption);
        formats->setContentsMargins(box->iconSize().width() + 28, 0, 0, 0);
        platformList->addWidget(box);
        platformList->addWidget(formats);
        platformList->addSpacing(4);
        // Connected after the box gets its first state: refresh() uses makeButton_ and saveNote_,
        // which do not exist yet at this point.
        connect(box, &QCheckBox::toggled, this, &NewPostSheet::refresh);
    }
    column->addWidget(platforms);

    saveNote_ = new QWidget(this);
    auto* noteRow = new QHBoxLayout(saveNote_);
    noteRow->setContentsMargins(0, 0, 0, 0);
    auto* infoIcon = new QLabel(saveNote_);
    infoIcon->setPixmap(
        symbolIcon(QStringLiteral("info.circle"), palette().color(QPalette::PlaceholderText)).pixmap(16, 16));
    noteRow->addWidget(infoIcon);
    noteRow->addWidget(
        secondaryLabel(QStringLiteral("Save the project first: posts are kept in its folder."), saveNote_));
    noteRow->addStretch();
    auto* saveButton = new QPushButton(QStringLiteral("Save Project…"), saveNote_);
    // Push buttons in a dialog are auto-default, so this one would take over the Return key when
    // focused. Turning that off here and on Cancel leaves Return to the make button.
    saveButton->setAutoDefault(false);
    noteRow->addWidget(saveButton);
    column->addWidget(saveNote_);
    connect(saveButton, &QPushButton::clicked, this, [this] {
        // The model is held in a local reference so that nothing after reject() has to go through
        // the sheet. The sheet is closed before saving starts.
        AppModel& model = model_;
        reject();
        ProjectFiles::of(model).saveCurrent();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    makeButton_ = new QPushButton(this);
    makeButton_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(makeButton_);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(makeButton_, &QPushButton::clicked, this, &NewPostSheet::makePosts);

    fillSources();
    const auto proposed = std::find(sources_.begin(), sources_.end(), request_.source);
    // Has to come before the name is set, because the default name depends on the source chosen
    // here.
    sourcePicker_->setCurrentIndex(
        proposed == sources_.end() ? 0 : static_cast<int>(proposed - sources_.begin()));
    name_->setText(defaultPostName(model_, chosenSource()));
    // These signals can change which sources exist or how they are worded. A change of project URL
    // also decides whether posts can be made at all, so refresh() follows each refill.
    for (auto signal :
         {&AppModel::projectURLChanged, &AppModel::timelineChanged, &AppModel::selectedRideIDChanged,
          &AppModel::compareAIDChanged, &AppModel::compareBIDChanged, &AppModel::nameAChanged,
          &AppModel::nameBChanged, &AppModel::ridesChanged})
        connect(&model_, signal, this, [this] {
            fillSources();
            refresh();
        });
    refresh();
}

// The index is -1 while the picker is empty, and the requested source stands in then.
PublishPost::Source NewPostSheet::chosenSource() const {
    const int index = sourcePicker_->currentIndex();
    return index >= 0 && static_cast<size_t>(index) < sources_.size() ? sources_[static_cast<size_t>(index)]
                                                                      : request_.source;
}

void NewPostSheet::fillSources() {
    // Read before sources_ is replaced, because the picker's index still refers to the old list.
    const PublishPost::Source current = sources_.empty() ? request_.source : chosenSource();
    sources_ = newPostSources(model_, request_);
    // Clearing and refilling would otherwise announce passing choices through the picker's
    // signals.
    const QSignalBlocker quiet(sourcePicker_);
    sourcePicker_->clear();
    for (const PublishPost::Source& source : sources_)
        sourcePicker_->addItem(model_.posts().sourceText(source));
    // The choice is kept by value, not by place: if the timeline becomes empty, a clip at index 1
    // moves to 0 and stays chosen. A source that is gone gives way to the first entry.
    const auto kept = std::find(sources_.begin(), sources_.end(), current);
    sourcePicker_->setCurrentIndex(kept == sources_.end() ? 0 : static_cast<int>(kept - sources_.begin()));
}

void NewPostSheet::refresh() {
    size_t ticked = 0;
    for (const auto& [platform, box] : platformBoxes_)
        ticked += box->isChecked() ? 1 : 0;
    makeButton_->setText(makePostsTitle(ticked));
    const bool saved = model_.projectURL().has_value();
    // Needs at least one platform and a saved project, as posts are kept in the project's folder.
    makeButton_->setEnabled(ticked > 0 && saved);
    saveNote_->setVisible(!saved);
}

void NewPostSheet::makePosts() {
    // Holds a direct call to the same conditions as a click on the button.
    if (!makeButton_->isEnabled()) return;
    std::vector<PublishPlatform> platforms;
    for (const auto& [platform, box] : platformBoxes_)
        if (box->isChecked()) platforms.push_back(platform);
    const PublishPost::Source source = chosenSource();
    const QString typed = name_->text();
    // A blank name is replaced by the default for the source chosen now, which may not be the one
    // the sheet opened with. Any other text is passed on as typed, without trimming.
    model_.posts().createPosts(platforms, source, blank(typed) ? defaultPostName(model_, source) : typed);
    accept();
}

void NewPostSheet::presentRequests(AppModel& model, QWidget* window) {
    // Edit's Publish asks for this sheet: it shows only where someone presents it.
    SheetPresenters::of(model).add(SheetPresenters::Sheet::newPost);
    // Shared by every run of the handler below. The QPointer turns null once the closed sheet is
    // deleted, so a leftover sheet is never touched. The connection ends with `window`.
    auto sheet = std::make_shared<QPointer<NewPostSheet>>();
    PostsModel& posts = model.posts();
    QObject::connect(&posts, &PostsModel::newPostRequestChanged, window, [&model, &posts, window, sheet] {
        const auto& request = posts.newPostRequest();
        if (!request) {
            if (*sheet) (*sheet)->reject();
            return;
        }
        // A repeated signal for the same request leaves the open sheet alone, along with what has
        // been typed in it.
        if (*sheet && (*sheet)->request().id == request->id) return;
        if (*sheet) {
            (*sheet)->disconnect(&model);
            (*sheet)->close();
        }
        auto* shown = new NewPostSheet(model, *request, window);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        *sheet = shown;
        // The id is copied so that a sheet clears only its own request. When a new request
        // replaces an open sheet, the old sheet finishes while the newer request is pending, and
        // the differing ids keep that request in place.
        const UUID id = request->id;
        QObject::connect(shown, &QDialog::finished, &posts, [&posts, id] {
            if (posts.newPostRequest() && posts.newPostRequest()->id == id)
                posts.setNewPostRequest(std::nullopt);
        });
        shown->open();
    });
}

} // namespace vexa::app
