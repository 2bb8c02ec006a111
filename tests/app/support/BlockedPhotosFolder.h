#pragma once

#include <QString>

namespace vexa::app::test {

// A plain file where the folder of Photos copies goes, while this lives: no
// received file can be placed there, as on a full or vanished disk. The
// folder as it was comes back afterwards.
class BlockedPhotosFolder {
  public:
    BlockedPhotosFolder();
    ~BlockedPhotosFolder();
    BlockedPhotosFolder(const BlockedPhotosFolder&) = delete;
    BlockedPhotosFolder& operator=(const BlockedPhotosFolder&) = delete;

  private:
    QString folder_;
    QString aside_;
};

} // namespace vexa::app::test
