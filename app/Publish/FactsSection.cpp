/*
 * Edits the facts part of a post and shows the values its fields resolve to. Every control writes
 * through the binding's edit, and refresh carries the post back into the controls, touching a text
 * field only where its text differs. Whether startPlace is set, and whether the model is loading
 * the facts, decides which form the place takes. The list of field values is built on first
 * opening; until then fieldValues_ is empty and showValues has nothing to fill.
 */
#include "app/Publish/FactsSection.h"

#include "Core/TextCap.h"
#include "app/Core/PostsModel.h"
#include "app/Core/QtText.h"
#include "app/Publish/PostBinding.h"
#include "app/Publish/SegmentedChoice.h"
#include "app/Style/ElidingLineEdit.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/InspectStyle.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace vexa::app {

namespace {

// Keeps the order of `choices`, so a segment's index is also the index of its choice in the array;
// the handlers and indexOf rely on that.
template <class Choices> QStringList titles(const Choices& choices) {
    QStringList all;
    for (auto choice : choices)
        all << qText(title(choice));
    return all;
}

// A choice that isn't in the array gives the array's size, one past the last valid index.
template <class Choices, class Choice> int indexOf(const Choices& choices, Choice choice) {
    return static_cast<int>(std::find(choices.begin(), choices.end(), choice) - choices.begin());
}

// Returns a reference into `place`, so the same function serves reading and writing, and the
// result must not outlive `place`. Any number other than townPart and regionPart means the name.
std::optional<std::string>& partOf(PlaceName& place, int part) {
    switch (part) {
    case FactsSection::townPart:
        return place.town;
    case FactsSection::regionPart:
        return place.region;
    default:
        return place.name;
    }
}

// The margins go to zero so that a nested row lines up with the plain controls. setLayout hands
// the layout to the new widget, which also becomes the parent of the widgets in it.
QWidget* bare(QWidget* parent, QLayout* layout) {
    auto* row = new QWidget(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    row->setLayout(layout);
    return row;
}

} // namespace

// Works on its own copy, so the caller's place stays as it was. An emptied field becomes nullopt
// rather than an empty string: a town "Ely" changed to "" leaves a place with no town at all.
PlaceName withPart(PlaceName place, int part, const QString& text) {
    partOf(place, part) = text.isEmpty() ? std::nullopt : std::optional(text.toStdString());
    return place;
}

FactsSection::FactsSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(std::move(post), tr("Facts"), parent),
      scope_(new SegmentedChoice(titles(allFactScopes), this)),
      units_(new SegmentedChoice(titles(allPublishUnits), this)),
      detail_(new SegmentedChoice(titles(allPlaceDetails), this)), busy_(new QProgressBar(headingRow())),
      sport_(new ElidingLineEdit(this)), everyField_(new QToolButton(this)), fieldList_(new QWidget(this)) {
    // A range from 0 to 0 makes Qt show a moving busy bar instead of a share done.
    busy_->setRange(0, 0);
    busy_->setFixedSize(60, 8);
    busy_->setTextVisible(false);
    headingRow()->layout()->addWidget(busy_);
    // addStretch isn't part of QLayout, and the cast isn't checked: the heading row's layout has
    // to be a QHBoxLayout.
    static_cast<QHBoxLayout*>(headingRow()->layout())->addStretch(1);
    setFooter(tr("Fields like {distance} in the text are filled from these. Parts with nothing to show are "
                 "left out."));

    rows()->addWidget(labelledRow(tr("Facts from"), scope_, this));
    rows()->addWidget(labelledRow(tr("Units"), units_, this));
    rows()->addWidget(labelledRow(tr("Place shows"), detail_, this));
    connect(scope_, &SegmentedChoice::chosen, this, [this](int i) {
        // The index comes from the titles made of this same array; at() throws if the two ever
        // stop matching in length.
        binding()->edit([&](PublishPost& p) { p.scope = allFactScopes.at(size_t(i)); });
    });
    connect(units_, &SegmentedChoice::chosen, this, [this](int i) {
        binding()->edit([&](PublishPost& p) { p.units = allPublishUnits.at(size_t(i)); });
    });
    connect(detail_, &SegmentedChoice::chosen, this, [this](int i) {
        binding()->edit([&](PublishPost& p) { p.placeDetail = allPlaceDetails.at(size_t(i)); });
    });

    // The place in its three forms: fields, "Looking it up…", or "Type It In".
    // The name on a row of its own, town and state sharing the next: each
    // wide enough for its text rather than showing only its end.
    auto* fields = new QVBoxLayout;
    fields->setSpacing(6);
    auto* townAndState = new QHBoxLayout;
    townAndState->setSpacing(6);
    const QString prompts[] = {tr("Trailhead, park…"), tr("Town"), tr("State")};
    // One number picks the prompt, the field and, through partOf, the member of the place, so the
    // prompts must stay in the order of the part constants.
    for (int part = 0; part < 3; ++part) {
        placeFields_[part] = new ElidingLineEdit(this);
        placeFields_[part]->setPlaceholderText(prompts[part]);
        limitCharacters(*placeFields_[part], longestLine);
        if (part == namePart)
            fields->addWidget(placeFields_[part]);
        else
            townAndState->addWidget(placeFields_[part], 1);
        // textEdited comes from the user's typing and not from setText, so refresh can fill the
        // field without causing another edit.
        connect(placeFields_[part], &QLineEdit::textEdited, this,
                [this, part](const QString& text) { setPlacePart(part, text); });
    }
    fields->addLayout(townAndState);
    placeRow_ = labelledRow(tr("Place"), bare(this, fields), this);
    rows()->addWidget(placeRow_);
    lookUp_ = new QPushButton(tr("Look Up Again"), this);
    lookUp_->setToolTip(tr("Look up again, in the place names on this computer, where the ride starts"));
    auto* lookUpLayout = new QHBoxLayout;
    lookUpLayout->addStretch(1);
    lookUpLayout->addWidget(lookUp_);
    lookUpRow_ = bare(this, lookUpLayout);
    rows()->addWidget(lookUpRow_);
    connect(lookUp_, &QPushButton::clicked, this, &FactsSection::lookUpAgain);
    looking_ = new QLabel(tr("Looking it up…"), this);
    looking_->setForegroundRole(QPalette::PlaceholderText);
    lookingRow_ = labelledRow(tr("Place"), looking_, this);
    rows()->addWidget(lookingRow_);
    typeItIn_ = new QPushButton(tr("Type It In"), this);
    typeItIn_->setToolTip(tr("No GPS position to look up: type the place yourself"));
    auto* typeLayout = new QHBoxLayout;
    typeLayout->addWidget(typeItIn_);
    typeLayout->addStretch(1);
    typeItInRow_ = labelledRow(tr("Place"), bare(this, typeLayout), this);
    rows()->addWidget(typeItInRow_);
    // An empty PlaceName is still a place that is set: with it, refresh shows the three empty
    // fields instead of this button.
    connect(typeItIn_, &QPushButton::clicked, this,
            [this] { binding()->edit([](PublishPost& post) { post.startPlace = PlaceName{}; }); });

    sport_->setPlaceholderText(tr("Motorcycle, Bike…"));
    limitCharacters(*sport_, longestLine);
    rows()->addWidget(labelledRow(tr("Sport"), sport_, this));
    connect(sport_, &QLineEdit::textEdited, this, [this](const QString& text) {
        binding()->edit([&](PublishPost& p) { p.sport = text.toStdString(); });
    });

    everyField_->setText(tr("Every field"));
    everyField_->setCheckable(true);
    everyField_->setAutoRaise(true);
    everyField_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    everyField_->setArrowType(Qt::RightArrow);
    rows()->addWidget(everyField_);
    fieldList_->setVisible(false);
    rows()->addWidget(fieldList_);
    // Made when first opened: most editors never show it.
    connect(everyField_, &QToolButton::toggled, this, [this](bool open) {
        everyField_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        // An empty fieldValues_ means not built yet, so this happens once. The values are filled
        // in here because earlier calls of refresh had no labels to write to.
        if (open && fieldValues_.empty()) {
            buildFieldList();
            showValues(*model().resolvedToShow(*binding()->shared()));
        }
        fieldList_->setVisible(open);
    });
}

// Must run only once, as a widget takes a single layout. `line` counts grid rows across all
// groups: a first group of three fields has its heading in row 0 and its fields in rows 1 to 3,
// and the next heading goes in row 4.
void FactsSection::buildFieldList() {
    auto* grid = new QGridLayout(fieldList_);
    grid->setContentsMargins(18, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    grid->setColumnMinimumWidth(0, 130);
    grid->setColumnStretch(1, 1);
    QFont caption = InspectStyle::captionFont(this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(caption.pointSizeF());
    QFont heading = caption;
    heading.setWeight(QFont::DemiBold);
    int line = 0;
    for (PublishFieldGroup group : allPublishFieldGroups) {
        auto* title = new QLabel(qText(rawValue(group)), fieldList_);
        title->setFont(heading);
        title->setContentsMargins(0, 4, 0, 0);
        InspectStyle::setTextColor(title, InspectStyle::secondaryColor(this));
        grid->addWidget(title, line++, 0, 1, 2);
        for (PublishField field : allPublishFields()) {
            // The qualifier is needed because the loop variable `group` hides the function of that
            // name.
            if (vexa::group(field) != group) continue;
            auto* tokenLabel = new QLabel(QString::fromStdString(token(field)), fieldList_);
            tokenLabel->setFont(mono);
            InspectStyle::setTextColor(tokenLabel, InspectStyle::secondaryColor(this));
            auto* value = new QLabel(fieldList_);
            value->setFont(caption);
            // Values can hold text the user typed, such as the place; as plain text, anything in
            // them that looks like markup is shown as it is.
            value->setTextFormat(Qt::PlainText);
            value->setWordWrap(true);
            // Room for two wrapped lines; the rest of a longer value is cut off. With a line
            // spacing of 14 the limit is 30 pixels.
            value->setMaximumHeight(2 * value->fontMetrics().lineSpacing() + 2);
            grid->addWidget(tokenLabel, line, 0, Qt::AlignTop);
            grid->addWidget(value, line++, 1, Qt::AlignTop);
            fieldValues_.emplace_back(field, value);
        }
    }
}

// With start and end both "Ely", typing "Elko" as the town changes both. With the end at "Reno"
// only the start changes, and a post without an end gets the new start as its end.
void FactsSection::setPlacePart(int part, const QString& text) {
    binding()->edit([&](PublishPost& post) {
        const PlaceName before = post.startPlace.value_or(PlaceName{});
        const PlaceName changed = withPart(before, part, text);
        // The end follows the start while the two are the same place.
        if (!post.endPlace || (post.startPlace && *post.endPlace == *post.startPlace))
            post.endPlace = changed;
        // Set last, because the test above must compare the end with the start as it was before
        // this keystroke.
        post.startPlace = changed;
    });
}

void FactsSection::lookUpAgain() {
    const PublishPost& post = binding()->get();
    // Copies, not references: `post` refers to the binding's own post, whose start the edit below
    // clears.
    const std::optional<PlaceName> start = post.startPlace;
    const std::optional<PlaceName> end = post.endPlace;
    const std::optional<std::string> zone = post.timeZone;
    binding()->edit([](PublishPost& p) { p.startPlace.reset(); });
    // Not the editor's: it runs on when the editor goes. Without an answer the
    // place the post had comes back rather than being lost.
    std::shared_ptr<PostBinding> keep = binding();
    model().refreshFacts(keep->id(), [keep, start, end, zone] {
        // A start that is set by now, whether looked up or typed meanwhile, is kept. Otherwise
        // start, end and time zone go back together, so that they belong to the same place; with
        // no start before, there is nothing to put back.
        if (keep->get().startPlace || !start) return;
        keep->edit([&](PublishPost& p) {
            p.startPlace = start;
            p.endPlace = end;
            p.timeZone = zone;
        });
    });
}

// Gives an empty string while the list hasn't been built, and for a field that has no label in it.
QString FactsSection::shownValue(PublishField field) const {
    for (const auto& [each, label] : fieldValues_)
        if (each == field) return label->text();
    return {};
}

void FactsSection::refresh(const PublishPost& post, const ResolvedPost& resolved) {
    scope_->setCurrent(indexOf(allFactScopes, post.scope));
    units_->setCurrent(indexOf(allPublishUnits, post.units));
    detail_->setCurrent(indexOf(allPlaceDetails, post.placeDetail));
    const bool loading = model().postFactsLoading().contains(post.id);
    busy_->setVisible(loading);
    // Just one form of the place is visible at a time: a set start shows the fields and the
    // look-up button, even during loading; without a start, loading shows the waiting text and
    // otherwise the button to type it in.
    placeRow_->setVisible(post.startPlace.has_value());
    lookUpRow_->setVisible(post.startPlace.has_value());
    lookingRow_->setVisible(!post.startPlace && loading);
    typeItInRow_->setVisible(!post.startPlace && !loading);
    if (post.startPlace) {
        // A copy, since partOf needs a place it may change and `post` is const.
        PlaceName place = *post.startPlace;
        for (int part = 0; part < 3; ++part) {
            const QString text = QString::fromStdString(partOf(place, part).value_or(std::string()));
            QLineEdit* field = placeFields_[part];
            // Setting the same text again would move the cursor to the end, which would disturb
            // someone typing in the middle of the field.
            if (field->text() == text) continue;
            field->setText(text);
            // A field not being typed in shows where its text begins.
            if (!field->hasFocus()) field->setCursorPosition(0);
        }
    }
    const QString sport = QString::fromStdString(post.sport);
    if (sport_->text() != sport) sport_->setText(sport);
    showValues(resolved);
}

void FactsSection::showValues(const ResolvedPost& resolved) {
    for (const auto& [field, label] : fieldValues_) {
        const auto value = resolved.values.find(std::string(rawValue(field)));
        // A value that is missing and one that is empty look the same: a dimmed dash. Line breaks
        // are joined to save height, so "A\nB" reads "A · B".
        const bool has = value != resolved.values.end() && !value->second.empty();
        label->setText(
            has ? QString::fromStdString(value->second).replace(QLatin1Char('\n'), QStringLiteral(" · "))
                : QStringLiteral("—"));
        label->setForegroundRole(has ? QPalette::WindowText : QPalette::PlaceholderText);
    }
}

} // namespace vexa::app
