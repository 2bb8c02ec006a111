#pragma once

#include <QWidget>
#include <optional>

namespace vexa::app {

// A workspace's inspector column: its content beside a thin edge the user drags to
// make the column narrower or wider, 260 to 380 pixels, 300 at first; a double-click
// on the edge gives 300 again. The width chosen last is where the next workspace's
// column starts while the app runs.
class InspectorColumn : public QWidget {
    Q_OBJECT

  public:
    static constexpr int minimumWidth = 260, idealWidth = 300, maximumWidth = 380;

    explicit InspectorColumn(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Within the limits; remembered for the columns made later.
    void setColumnWidth(double width);
    static int clampedWidth(double width);

  protected:
    // Takes the width chosen meanwhile in another workspace.
    void showEvent(QShowEvent* event) override;

  private:
    class Edge;

    QWidget* content_;
};

} // namespace vexa::app
