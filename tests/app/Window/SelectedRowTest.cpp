// A selected sidebar row keeps its secondary text and its badges readable on
// the selection's blue, as they are off it.
#include "app/Style/CapsuleBadge.h"
#include "app/Style/StatusColors.h"
#include "app/Window/DarkAppearance.h"
#include "app/Window/TreeRow.h"
#include "app/support/Contrast.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

TEST(SelectedRow, SecondaryTextAndBadgesReadOnTheSelection) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    applyDarkAppearance(*application);
    // Declared on the stack, the sidebar deletes the widgets its layouts parent to it when the
    // test ends.
    QWidget sidebar;
    sidebar.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&sidebar);
    auto* label = new QWidget;
    auto* lines = new QVBoxLayout(label);
    auto* note = new QLabel(QStringLiteral("2:14 · 1.2 GB · HERO11"));
    // The note takes its colour from the palette's placeholder role, so it follows whatever the
    // palette holds for that role when it is painted.
    note->setForegroundRole(QPalette::PlaceholderText);
    lines->addWidget(note);
    // The first badge passes no colour and the other three pass one each, so both ways of
    // constructing a badge are measured.
    const std::vector<CapsuleBadge*> badges{
        new CapsuleBadge(QStringLiteral("Photo"), QStringLiteral("photo")),
        new CapsuleBadge(QStringLiteral("Trusted"), QStringLiteral("checkmark.circle.fill"),
                         StatusColors::green()),
        new CapsuleBadge(QStringLiteral("Check"), QStringLiteral("exclamationmark.triangle.fill"),
                         StatusColors::orange()),
        new CapsuleBadge(QStringLiteral("Camera"), QStringLiteral("camera.fill"), StatusColors::blue())};
    for (CapsuleBadge* badge : badges)
        lines->addWidget(badge);
    auto* row = new TreeRow(label, {});
    column->addWidget(row);
    sidebar.resize(260, 160);
    sidebar.show();
    row->setFocus();
    // The same widgets are drawn unselected first and then selected, so only the row's state
    // differs between the two images.
    for (const bool selected : {false, true}) {
        row->setSelected(selected);
        const QImage image = sidebar.grab().toImage();
        // The image covers the whole sidebar, so a nested widget's box has to be mapped into
        // sidebar coordinates before it can be sampled.
        const auto boxOf = [&](const QWidget* widget) {
            return QRect(widget->mapTo(&sidebar, QPoint(0, 0)), widget->size());
        };
        // The label can be wider than its text, so the box is cut to the text's advance width and
        // leaves out the empty space after it.
        const QRect text(boxOf(note).topLeft(),
                         QSize(note->fontMetrics().horizontalAdvance(note->text()), note->height()));
        // 4.5 to 1 is the WCAG AA minimum for normal-size text. EXPECT rather than ASSERT lets the
        // remaining badges and the other state still be measured.
        EXPECT_GE(test::inkContrast(image, text), 4.5) << "note, selected " << selected;
        for (const CapsuleBadge* badge : badges)
            EXPECT_GE(test::inkContrast(image, boxOf(badge)), 4.5)
                << badge->text().toStdString() << ", selected " << selected;
    }
}

// A badge on a backdrop lighter than the window reads on it, also below a style
// sheet, which hands the backdrop's palette down to nothing inside it.
TEST(SelectedRow, ABadgeReadsOnTheBackdropItSitsOn) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The cast gives null when the running instance is not a QApplication, and the test must stop
    // here before the pointer is dereferenced.
    ASSERT_NE(application, nullptr);
    applyDarkAppearance(*application);
    QWidget window;
    // No splitter exists in this window, so the rule paints nothing; setting a style sheet at all
    // is what matters.
    window.setStyleSheet(QStringLiteral("QSplitter::handle { background: palette(dark); }"));
    auto* column = new QVBoxLayout(&window);
    auto* backdrop = new QWidget;
    // Only the Window role of this copy changes, so the other roles keep the dark appearance's
    // colours.
    QPalette ground = backdrop->palette();
    ground.setColor(QPalette::Window, QColor(0x4a, 0x4b, 0x50));
    backdrop->setPalette(ground);
    // Without this the plain widget would not paint its Window colour, and the badge would be
    // measured against the window behind it.
    backdrop->setAutoFillBackground(true);
    column->addWidget(backdrop);
    auto* inside = new QVBoxLayout(backdrop);
    auto* badge = new CapsuleBadge(QStringLiteral("Photo"), QStringLiteral("photo"));
    inside->addWidget(badge);
    window.resize(260, 80);
    window.show();
    const QImage image = window.grab().toImage();
    EXPECT_GE(test::inkContrast(image, QRect(badge->mapTo(&window, QPoint(0, 0)), badge->size())), 4.5);
}

} // namespace
} // namespace vexa::app
