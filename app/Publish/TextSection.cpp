/*
 * Shows a post's text in one of two forms, chosen by whether PublishPost::text holds a value: the
 * finished text that follows the template, or an editor for text changed by hand. User actions
 * write to the post through binding()->edit, and refresh writes the post back into the widgets.
 * Both editors report programmatic changes too, so refresh raises showing_ around its writes and
 * the handlers return early while it is set. The last cursor or selection in the template is
 * remembered so that a field chosen from the menu goes there.
 */
#include "app/Publish/TextSection.h"

#include "Core/TextCap.h"
#include "app/Core/QtText.h"
#include "app/Publish/CopyableText.h"
#include "app/Publish/InsertFieldMenu.h"
#include "app/Publish/PostBinding.h"
#include "app/Publish/TitleSection.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/LongWordWrap.h"
#include "app/Style/SymbolLabel.h"
#include "app/Style/WholeTextEdit.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace vexa::app {

// Members are initialised in the order the header declares them. The containers followRow_,
// handForm_ and templateGroup_ must stay declared before the widgets that take them as parent, or
// those would be given an uninitialised pointer.
TextSection::TextSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(post, qText(info(post->get().platform).textName), parent),
      finished_(new CopyableText(true, true, this)), followRow_(new QWidget(this)),
      editText_(new QPushButton(tr("Edit Text"), followRow_)), handForm_(new QWidget(this)),
      handText_(new WholeTextEdit(handForm_)),
      rebuild_(new QPushButton(tr("Rebuild from Template"), handForm_)),
      handCount_(new CopyableText(true, false, handForm_)), templateToggle_(new QToolButton(this)),
      templateGroup_(new QWidget(this)), template_(new WholeTextEdit(templateGroup_)),
      insert_(new InsertFieldMenu(templateGroup_)),
      reset_(new QPushButton(tr("Reset to Default"), templateGroup_)),
      unknown_(unknownFieldsLabel(templateGroup_)) {
    rows()->addWidget(finished_);
    auto* follow = new QHBoxLayout(followRow_);
    follow->setContentsMargins(0, 0, 0, 0);
    editText_->setToolTip(tr("Change the finished text by hand (it then stops following the template)"));
    follow->addWidget(editText_);
    follow->addStretch(1);
    rows()->addWidget(followRow_);
    connect(editText_, &QPushButton::clicked, this, [this] {
        // Giving p.text a value is what switches the post to the hand-edited form. It starts from
        // the finished text last shown, capped to the length the editor allows.
        binding()->edit([&](PublishPost& p) { p.text = cappedText(*shownText_, longestText); });
    });

    auto* hand = new QVBoxLayout(handForm_);
    hand->setContentsMargins(0, 0, 0, 0);
    handText_->setObjectName(QStringLiteral("handText"));
    handText_->setMinimumHeight(180);
    limitCharacters(*handText_, longestText);
    keepWrapFitted(*handText_);
    hand->addWidget(handText_);
    auto* handRow = new QHBoxLayout;
    auto* edited = new SymbolLabel(QStringLiteral("pencil"), InspectStyle::secondaryColor(this), handForm_);
    edited->setSmall();
    edited->setText(tr("Edited by hand: it no longer follows the template or the facts."));
    handRow->addWidget(edited, 1);
    handRow->addWidget(rebuild_);
    hand->addLayout(handRow);
    hand->addWidget(handCount_);
    rows()->addWidget(handForm_);
    connect(handText_, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires when refresh fills the editor; without this check a redraw would
        // be written back as an edit.
        if (showing_) return;
        const std::string text = handText_->wholeText().toStdString();
        binding()->edit([&](PublishPost& p) { p.text = text; });
    });
    // Clearing the optional returns the post to its template, which was kept all along; the
    // hand-edited text is dropped.
    connect(rebuild_, &QPushButton::clicked, this,
            [this] { binding()->edit([](PublishPost& p) { p.text.reset(); }); });

    templateToggle_->setText(tr("Template"));
    templateToggle_->setCheckable(true);
    templateToggle_->setAutoRaise(true);
    templateToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    templateToggle_->setArrowType(Qt::RightArrow);
    rows()->addWidget(templateToggle_);
    auto* group = new QVBoxLayout(templateGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    template_->setObjectName(QStringLiteral("textTemplate"));
    limitCharacters(*template_, longestText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(font().pointSizeF() * 0.92);
    template_->setFont(mono);
    template_->setMinimumHeight(170);
    keepWrapFitted(*template_);
    group->addWidget(template_);
    auto* templateRow = new QHBoxLayout;
    templateRow->addWidget(insert_);
    templateRow->addStretch(1);
    templateRow->addWidget(reset_);
    group->addLayout(templateRow);
    group->addWidget(unknown_);
    // Starts hidden to match the unchecked toggle and its right arrow, because toggled fires only
    // when the state changes.
    templateGroup_->setVisible(false);
    rows()->addWidget(templateGroup_);
    connect(templateToggle_, &QToolButton::toggled, this, [this](bool open) {
        templateToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        templateGroup_->setVisible(open);
    });
    connect(template_, &QPlainTextEdit::textChanged, this, [this] {
        if (showing_) return;
        const std::string text = template_->wholeText().toStdString();
        binding()->edit([&](PublishPost& p) { p.textTemplate = text; });
    });
    // Records where the next field goes. A bare cursor gives an empty range, such as {5, 5}, and a
    // selection from 5 to 9 gives {5, 9}. Moves caused by refresh are skipped, so the user's last
    // position survives a redraw.
    auto note = [this] {
        if (showing_) return;
        const QTextCursor cursor = template_->textCursor();
        selection_ = TextRange{cursor.selectionStart(), cursor.selectionEnd()};
    };
    connect(template_, &QPlainTextEdit::cursorPositionChanged, this, note);
    connect(template_, &QPlainTextEdit::selectionChanged, this, note);
    connect(insert_, &InsertFieldMenu::chosen, this, &TextSection::insert);
    connect(reset_, &QPushButton::clicked, this, [this] {
        binding()->edit([](PublishPost& p) { p.textTemplate = info(p.platform).defaultTextTemplate; });
    });
}

// Works on the stored template, converted to QString first because selection_ counts UTF-16 units
// while the std::string holds UTF-8: "é" is one position but two bytes. Until the cursor has
// moved, selection_ is empty and insertField gets no position.
void TextSection::insert(PublishField field) {
    binding()->edit([&](PublishPost& p) {
        p.textTemplate = insertField(QString::fromStdString(p.textTemplate), field, selection_).toStdString();
    });
}

void TextSection::refresh(const PublishPost& post, const ResolvedPost& resolved) {
    const PublishPlatformInfo& about = info(post.platform);
    // Kept as a member because "Edit Text" needs it after this call has returned.
    shownText_ = resolved.shared(&ResolvedPost::text);
    const bool byHand = post.text.has_value();
    finished_->setVisible(!byHand);
    followRow_->setVisible(!byHand);
    handForm_->setVisible(byHand);
    // Must enclose both showText calls, since each editor's handler would otherwise edit the post
    // during a redraw.
    showing_ = true;
    if (byHand) {
        handText_->showText(QString::fromStdString(*post.text));
        // The editor above gets the stored text, while the count is taken from the resolved text.
        handCount_->setText(shownText_, about.textLimit, about.forbiddenCharacters);
    } else {
        finished_->setText(shownText_, about.textLimit, about.forbiddenCharacters);
    }
    template_->showText(QString::fromStdString(post.textTemplate));
    showing_ = false;
    reset_->setEnabled(post.textTemplate != about.defaultTextTemplate);
    showUnknownFields(*unknown_, post.textTemplate);
    // The reminder needs both conditions: a platform whose links can't be clicked and a post that
    // has links. Otherwise an empty string replaces any earlier footer.
    setFooter(!about.linksClickable && !post.links.empty()
                  ? tr("Links in Instagram captions can't be clicked: put the link in your bio.")
                  : QString());
}

} // namespace vexa::app
