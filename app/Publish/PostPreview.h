#pragma once

#include "app/Core/ResolvedPost.h"
#include "app/Core/Task.h"
#include "app/Style/LineLimitedLabel.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace vexa {
struct PublishPost;
}

namespace vexa::app {

class ElidedLabel;

// The box of a post's preview, in its preset's shape (16:9 without one), at
// most 220 px high: the still of the rendered video, else the platform's
// symbol (no preset) or "Render the video to see it here".
class PostThumbnail : public QWidget {
    Q_OBJECT

  public:
    explicit PostThumbnail(QWidget* parent = nullptr);

    void show(const PublishPost& post, const std::optional<QImage>& still);
    void setStill(std::optional<QImage> still);
    double aspect() const { return aspect_; }
    QString placeholderText() const { return text_; }
    bool hasStill() const { return still_.has_value(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double aspect_ = 16.0 / 9.0;
    std::optional<QImage> still_;
    QString symbol_;
    QString text_;
};

// A post roughly as its platform shows it: the box, then the hashtag line,
// title and folded text by platform. Loads the still 2 s into the rendered
// video off the main thread, anew when the video's location changes.
class PostPreview : public QWidget {
    Q_OBJECT

  public:
    explicit PostPreview(QWidget* parent = nullptr);

    // `video` is the rendered video's location, empty without one.
    void show(const PublishPost& post, const ResolvedPost& resolved, const QString& video);

    PostThumbnail* thumbnail() const { return thumbnail_; }
    ElidedLabel* hashtagLine() const { return hashtags_; }
    LineLimitedLabel* titleLabel() const { return title_; }
    // The folded text, on every platform but Strava.
    QLabel* textLabel() const { return text_; }
    // Strava's text, whole up to its lines.
    LineLimitedLabel* wholeTextLabel() const { return wholeText_; }
    // Whether a still is being loaded.
    bool isLoading() const { return loading_.isRunning(); }

  signals:
    void stillShown();

  private:
    void loadStill(const QString& video);

    PostThumbnail* thumbnail_;
    ElidedLabel* hashtags_;
    LineLimitedLabel* title_;
    QLabel* text_;
    LineLimitedLabel* wholeText_;
    std::optional<QString> video_;
    std::optional<QImage> still_;
    Task loading_;
};

} // namespace vexa::app
