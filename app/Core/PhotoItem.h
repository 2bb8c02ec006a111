#pragma once

#include "Core/UUID.h"
#include "Project/Photo.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

namespace vexa::app {

// One imported photo and how it shows on the timeline. Main thread only;
// owned by the model.
class PhotoItem : public QObject {
    Q_OBJECT

  public:
    explicit PhotoItem(std::shared_ptr<const Photo> photo, QObject* parent = nullptr);

    const UUID& id() const { return id_; }
    const std::shared_ptr<const Photo>& photo() const { return photo_; }
    const QImage& thumbnail() const { return thumbnail_; } // null until made
    double duration() const { return duration_; }
    bool slowZoom() const { return slowZoom_; }
    const FramingSet& framings() const { return framings_; }
    const ImageAdjustments& adjust() const { return adjust_; }

    void setThumbnail(QImage thumbnail);
    void setDuration(double seconds);
    void setSlowZoom(bool on);
    void setFramings(FramingSet framings);
    void setAdjust(ImageAdjustments adjust);

    // The capture date in the user's locale; empty without one.
    QString dateText() const;
    // "4032×3024", then the camera when known, joined by " · ".
    QString summary() const;

  signals:
    void thumbnailChanged();
    void durationChanged();
    void slowZoomChanged();
    void framingsChanged();
    void adjustChanged();
    // After each change above but the thumbnail's: a change the document may
    // keep. Photos are many, and one signal is one connection each to watch.
    void edited();

  private:
    UUID id_ = UUID::random();
    std::shared_ptr<const Photo> photo_;
    QImage thumbnail_;
    double duration_ = 4.0;
    bool slowZoom_ = true;
    FramingSet framings_;
    ImageAdjustments adjust_;
};

} // namespace vexa::app
