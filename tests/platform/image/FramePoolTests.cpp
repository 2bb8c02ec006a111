/*
 * Checks that a pool hands a picture out again only after its last holder has let go of it.
 */
#include "platform/image/FramePool.h"

#include <gtest/gtest.h>

using namespace vexa::image;

TEST(FramePool, ReusesOnlyReleasedPictures) {
    FramePool pool(2);
    auto first = pool.take(8, 4);
    const Image* firstAddress = first.get();
    auto second = pool.take(8, 4);
    EXPECT_NE(second.get(), firstAddress) << "still held";
    std::shared_ptr<const Image> downstream = first; // a later stage keeps the frame
    first.reset();
    EXPECT_NE(pool.take(8, 4).get(), firstAddress);
    downstream.reset();
    EXPECT_EQ(pool.take(8, 4).get(), firstAddress);

    // A free 8 x 4 picture must not answer a request for another size.
    auto other = pool.take(16, 16);
    EXPECT_EQ(other->width(), 16);
    EXPECT_EQ(other->height(), 16);
}
