#pragma once

#include <QWidget>
#include <map>

class QLabel;
class QLineEdit;

namespace vexa {
enum class MapStyle;
}

namespace vexa::app {

class AppSettings;

// The Settings rows that name a tile server per map style: a URL template with
// "{z}", "{x}" and "{y}", empty for none. A finished edit is stored at once; a
// template the settings refuse stays in its field with the reason under it.
class MapTilesSection : public QWidget {
    Q_OBJECT

  public:
    explicit MapTilesSection(AppSettings& settings, QWidget* parent = nullptr);

    QLineEdit* field(MapStyle style) const;
    QLabel* problem() const { return problem_; }

  private:
    void store(MapStyle style);
    void refresh();

    AppSettings& settings_;
    std::map<MapStyle, QLineEdit*> fields_;
    QLabel* problem_ = nullptr;
};

} // namespace vexa::app
