// The check of rendered videos runs one at a time: what is asked while one
// runs is not lost, and only the newest of those requests follows it.
#include "app/Core/VideoCheck.h"

#include "app/Core/AppModel.h"
#include "app/Core/SourceFingerprint.h"
#include "app/support/SampleMedia.h"
#include "app/support/TaskDrain.h"

#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

// Starts one check, makes two more requests while it runs, then drains the task queue and looks at
// what was stored. Each request carries a number, the folder and a list of posts, and all three
// share one snapshot function that reads the model. The stored fingerprints must equal those
// worked out directly from the model's document.
TEST(VideoCheck, TheNewestRequestMadeDuringACheckFollowsIt) {
    AppModel model;
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 1, 0);
    const VideoCheck::Snapshot snapshot = [&model]() -> std::optional<DocumentSnapshot> {
        return model.documentSnapshot();
    };
    const std::filesystem::path folder = "/rides/Trip";
    const PublishPost::Source clip =
        PublishPost::Source::clip(model.rides().front()->ride()->urls().front().string(), 0, 1);
    // The second request alone lists between and the third alone lists newest, so the stored
    // fingerprints tell which requests ran.
    const VideoCheck::Rendered first{UUID::random(), "youtube-1080p", PublishPost::Source::timeline()};
    const VideoCheck::Rendered between{UUID::random(), "instagram-reel", clip};
    const VideoCheck::Rendered newest{UUID::random(), std::nullopt, clip};

    VideoCheck check(nullptr);
    check.check({1, folder, {first}}, snapshot);
    ASSERT_TRUE(check.isChecking());
    check.check({2, folder, {first, between}}, snapshot);
    check.check({3, folder, {first, newest}}, snapshot);
    vexa::app::test::drainTasks();

    EXPECT_FALSE(check.isChecking());
    // Requests 1 and 3 ran; request 2 was replaced while it waited.
    EXPECT_EQ(check.checks(), 2);
    EXPECT_EQ(check.fingerprint(between.id), nullptr);
    const ProjectDocument document = model.makeDocument(false);
    for (const VideoCheck::Rendered& post : {first, newest}) {
        const std::string* fingerprint = check.fingerprint(post.id);
        ASSERT_NE(fingerprint, nullptr) << post.presetID.value_or("no preset");
        EXPECT_EQ(*fingerprint, sourceFingerprint(document, post.presetID, post.source, folder));
    }
}
