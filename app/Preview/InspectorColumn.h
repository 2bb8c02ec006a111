#pragma once

#include <QWidget>
#include <functional>
#include <optional>

namespace vexa::app {

class StagedBuild;

// A workspace's inspector column: its content beside a thin edge the user drags to
// make the column narrower or wider, 260 to 380 pixels, 300 at first; a double-click
// on the edge gives 300 again. The width chosen last is where the next workspace's
// column starts while the app runs.
//
// A column given a way to make its content makes it on the event loop's turn
// after the column first shows, or at once when the content is asked for:
// a workspace shows its picture without waiting for an inspector of many rows.
class InspectorColumn : public QWidget {
    Q_OBJECT

  public:
    static constexpr int minimumWidth = 260, idealWidth = 300, maximumWidth = 380;
    using Make = std::function<QWidget*()>;

    explicit InspectorColumn(QWidget* content, QWidget* parent = nullptr);
    explicit InspectorColumn(Make make, QWidget* parent = nullptr);

    // Made now if it waited.
    QWidget* content();
    bool hasContent() const { return content_ != nullptr; }
    // Within the limits; remembered for the columns made later.
    void setColumnWidth(double width);
    static int clampedWidth(double width);

  protected:
    // Takes the width chosen meanwhile in another workspace.
    void showEvent(QShowEvent* event) override;

  private:
    class Edge;

    void place(QWidget* content);

    Make make_;
    StagedBuild* later_; // only for content made later
    QWidget* content_ = nullptr;
};

} // namespace vexa::app
