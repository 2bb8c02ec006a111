/*
 * Swaps the folder of Photos copies for an empty file by renaming it, so its contents wait
 * untouched beside it.
 */
#include "BlockedPhotosFolder.h"

#include "app/Files/PhotosCopies.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace vexa::app::test {

BlockedPhotosFolder::BlockedPhotosFolder()
    : folder_(PhotosCopies::folder()), aside_(folder_ + QStringLiteral(" aside")) {
    EXPECT_TRUE(QDir().rename(folder_, aside_)) << folder_.toStdString();
    QFile blocker(folder_);
    EXPECT_TRUE(blocker.open(QIODevice::WriteOnly)) << folder_.toStdString();
}

BlockedPhotosFolder::~BlockedPhotosFolder() {
    // The file goes first, because the folder's name must be free for the rename.
    QFile::remove(folder_);
    QDir().rename(aside_, folder_);
}

} // namespace vexa::app::test
