#pragma once

#include <QWidget>

namespace vexa::app {

class PhotoItem;

// One photo in the sidebar: thumbnail, name, capture date when known, size
// and camera, and its badges.
class PhotoRow : public QWidget {
    Q_OBJECT
  public:
    explicit PhotoRow(PhotoItem& item, QWidget* parent = nullptr);

    PhotoItem& item() const { return item_; }

  private:
    PhotoItem& item_;
};

} // namespace vexa::app
