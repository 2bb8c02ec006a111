// Parts made a turn of the event loop apart, in order, or all at once when asked.
#include "app/Preview/StagedBuild.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>

namespace vexa::app {
namespace {

TEST(StagedBuildTest, EachStageTakesItsOwnTurnInOrderUnlessFinished) {
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "finished" : "by turns");
        QObject owner;
        auto* stages = new StagedBuild(&owner);
        std::string made;
        // A timer of the loop counts its turns: a stage never shares one with the next.
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] { made += '|'; });
        ticks.start(0);
        for (const char part : std::string("abc"))
            stages->add([&made, part, stages] {
                made += part;
                if (part == 'a') stages->add([&made] { made += 'd'; }); // a stage may queue another
            });
        EXPECT_TRUE(made.empty()); // nothing before the loop turns
        if (finished) {
            stages->finish();
            EXPECT_EQ(made, "abcd");
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return stages->isDone(); }, 5000));
            std::string parts;
            for (const char c : made)
                if (c != '|') parts += c;
            EXPECT_EQ(parts, "abcd");
            for (size_t i = 1; i < made.size(); ++i)
                EXPECT_FALSE(made[i] != '|' && made[i - 1] != '|') << made; // a tick between two stages
        }
        EXPECT_TRUE(stages->isDone());
    }
}

} // namespace
} // namespace vexa::app
