/*
 * Fills the workspace with a centred column that explains what a post is and offers to make one.
 * The button does not open anything itself: it leaves a request on the model through
 * requestNewPost, which the Publish toolbar calls as well, so both ways in ask for the same thing.
 */
#include "app/Publish/PublishEmptyState.h"

#include "app/Core/AppModel.h"
#include "app/Core/PostsModel.h"
#include "app/Style/SymbolIcon.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa::app {

// The random id makes each request differ from the one before, even when the source is the same.
void requestNewPost(PostsModel& model) {
    model.setNewPostRequest(NewPostRequest{UUID::random(), model.defaultPostSource()});
}

PublishEmptyState::PublishEmptyState(PostsModel& model, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("publishEmpty"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto* icon = new QLabel(this);
    // The palette's colour is drawn into the pixmap here, once.
    icon->setPixmap(
        symbolIcon(QStringLiteral("paperplane"), palette().color(QPalette::PlaceholderText)).pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(tr("Get your video ready to post"), this);
    QFont titleFont = title->font();
    // Scaled from the label's own font, so it follows the user's size: 10 points become 16.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    auto* description = new QLabel(
        tr("A post holds everything for one upload: the video in the platform's format, a title and "
           "description filled in from the ride, hashtags, links, and the settings to pick when you upload. "
           "Each one is saved in the project's Publish folder."),
        this);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    description->setForegroundRole(QPalette::PlaceholderText);
    description->setMaximumWidth(460);
    // Minimum makes the hinted height a floor, so the layout does not squeeze the wrapped lines.
    description->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* newPost = new QPushButton(tr("New Post…"), this);
    newPost->setObjectName(QStringLiteral("newPostButton"));
    newPost->setDefault(true);
    newPost->setStyleSheet(QStringLiteral("QPushButton { background: palette(highlight); color: white;"
                                          " border-radius: 5px; padding: 5px 14px; }"));
    // Holds the model by reference, so the model has to outlive this widget.
    connect(newPost, &QPushButton::clicked, this, [&model] { requestNewPost(model); });
    // With its twin at the end, this shares out the spare height and keeps the column in the
    // middle.
    layout->addStretch();
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(description, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addWidget(newPost, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace vexa::app
