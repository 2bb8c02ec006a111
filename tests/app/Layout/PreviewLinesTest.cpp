// A post's preview shows as many lines of its title or text as the platform
// allows, each line whole, the last one ending in "…" where the text goes on.
#include "Publish/PublishPost.h"
#include "app/Core/ResolvedPost.h"
#include "app/Publish/PostPreview.h"
#include "app/support/DrawnText.h"

#include <QCoreApplication>
#include <QLabel>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

using namespace vexa;
using namespace vexa::app;

namespace {

const std::string previewTitle =
    "Evening loop over the Albis pass and down the long descent to Zurich, with a "
    "stop at the summit kiosk and a race against the rain along the lake shore, home by ten pm";
const std::string previewText = "Left after work with the light already going, the climb to the pass quiet. "
                                "At the top the kiosk was still open, so coffee and a slice of walnut cake. "
                                "The descent was wet in the woods and dry further down, the last kilometres "
                                "along the lake in the dark with the rain right behind. Legs tired, head "
                                "empty, exactly what the week needed.\nNext week the other way round.";

struct PreviewCase {
    const char* name;
    PublishPlatform platform;
    std::string title;
    std::string text;
    std::string shortened; // what shows cut: the title or the text
    int lines;
};

} // namespace

TEST(PreviewLines, ShowTheirLinesWholeAndEndInAnEllipsis) {
    const PreviewCase cases[] = {
        {"a YouTube title", PublishPlatform::youtube, previewTitle, "Short.", previewTitle, 2},
        {"a Strava text", PublishPlatform::strava, "Albis", previewText, previewText, 6},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.name);
        PostPreview preview;
        const PublishPost post("Ride", c.platform, PublishPost::Source::timeline());
        ResolvedPost resolved;
        resolved.title = c.title;
        resolved.text = c.text;
        preview.show(post, resolved, QString());
        preview.resize(260, 900);
        preview.QWidget::show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        // The lines the label that shows the shortened text draws, top to bottom.
        const QString start = QString::fromStdString(c.shortened).left(12);
        std::map<QWidget*, std::vector<vexa::app::test::DrawnText>> byLabel;
        for (const auto& run : vexa::app::test::drawnText(&preview))
            if (qobject_cast<QLabel*>(run.widget.data())) byLabel[run.widget.data()].push_back(run);
        const auto shortened = std::find_if(byLabel.begin(), byLabel.end(), [&](const auto& label) {
            return label.second.front().text.startsWith(start);
        });
        ASSERT_NE(shortened, byLabel.end());
        QWidget* label = shortened->first;
        const QRectF box(label->mapTo(&preview, QPoint()), label->size());
        // A line may be drawn in several runs (a glyph from another font): its runs share a top.
        std::map<int, QString> lines;
        for (const auto& run : shortened->second) {
            EXPECT_GE(run.box.top(), box.top() - 1) << qPrintable(run.text);
            EXPECT_LE(run.box.bottom(), box.bottom() + 1) << qPrintable(run.text);
            lines[qRound(run.box.top())] += run.text;
        }
        EXPECT_EQ(int(lines.size()), c.lines);
        const QString last = lines.rbegin()->second.trimmed();
        EXPECT_TRUE(last.endsWith(QChar(0x2026))) << qPrintable(last);
    }
}
