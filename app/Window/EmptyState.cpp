/*
 * Builds a column of icon, title, hint and buttons in the constructor and leaves it unchanged
 * afterwards. The two buttons take different routes out: Import emits importRequested, which the
 * owner has to connect, while From Photos posts its notification straight to NotificationCenter.
 * Child widgets belong to this widget through their parent, so nothing is deleted by hand.
 */
#include "app/Window/EmptyState.h"

#include "app/Core/Notifications.h"
#include "app/Style/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa::app {

EmptyState::EmptyState(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto* icon = new QLabel(this);
    // The tint is read from the palette once and baked into the pixmap, so a later palette change
    // does not recolour the icon.
    icon->setPixmap(
        symbolIcon(QStringLiteral("figure.outdoor.cycle"), palette().color(QPalette::PlaceholderText))
            .pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);

    auto* title = new QLabel(tr("Import a ride"), this);
    QFont titleFont = title->font();
    // Scaled from the label's own font, so the title follows the base size: 10 pt becomes 16 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);

    auto* description =
        new QLabel(tr("Drop GoPro clips (chapters are joined automatically) or any video plus a "
                      "GPX track. Photos can go on the timeline too."),
                   this);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    description->setForegroundRole(QPalette::PlaceholderText);
    // The height set below is computed for this same 440; change both together, or the hint gets
    // room for the wrong number of lines.
    description->setFixedWidth(440);
    // Centred with a fixed width, the label gets no height for its width from
    // the layout: give it the height its wrapped lines need.
    description->setMinimumHeight(description->heightForWidth(440));

    auto* importButton = new QPushButton(tr("Import…"), this);
    importButton->setObjectName(QStringLiteral("importButton"));
    importButton->setDefault(true);
    importButton->setStyleSheet(QStringLiteral("QPushButton { background: palette(highlight); color: white;"
                                               " border-radius: 5px; padding: 5px 14px; }"));
    auto* photosButton = new QPushButton(tr("From Photos…"), this);
    photosButton->setObjectName(QStringLiteral("fromPhotosButton"));
    connect(importButton, &QPushButton::clicked, this, &EmptyState::importRequested);
    connect(photosButton, &QPushButton::clicked, this,
            [] { NotificationCenter::post(Notification::importFromPhotos); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(importButton, 0, Qt::AlignVCenter);
    buttons->addWidget(photosButton, 0, Qt::AlignVCenter);
    buttons->addStretch();

    // This stretch and the one at the end share the spare height equally, which keeps the column
    // in the middle.
    layout->addStretch();
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(description, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->addStretch();
}

} // namespace vexa::app
