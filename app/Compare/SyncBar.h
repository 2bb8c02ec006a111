#pragma once

#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;

namespace vexa::app {

class AppModel;
class SegmentedControl;

// The bar that sets the comparison's format and layout and how the rides are
// synchronised; with manual marks also whether the marking panel or the
// preview shows, and how many marks the pair has. One row when it fits, else
// the sync controls on a second row.
class SyncBar : public QWidget {
    Q_OBJECT

  public:
    explicit SyncBar(AppModel& model, QWidget* parent = nullptr);

    // Whether both groups fit in one row of `available` pixels.
    static bool fitsOneRow(int available, int formatWidth, int syncWidth);
    bool isOneRow() const { return oneRow_; }

    QComboBox* format() const { return format_; }
    QComboBox* layoutChoice() const { return layout_; }
    SegmentedControl* sync() const { return sync_; }
    SegmentedControl* view() const { return view_; }
    QLabel* markCount() const { return count_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* makeFormatControls();
    QWidget* makeSyncControls();
    void refresh();
    void arrange();

    AppModel& model_;
    QWidget* formatControls_ = nullptr;
    QWidget* syncControls_ = nullptr;
    QWidget* divider_ = nullptr;
    QHBoxLayout* firstRow_ = nullptr;
    QHBoxLayout* secondRow_ = nullptr;
    QComboBox* format_ = nullptr;
    QComboBox* layout_ = nullptr;
    SegmentedControl* sync_ = nullptr;
    SegmentedControl* view_ = nullptr;
    QLabel* count_ = nullptr;
    bool oneRow_ = true;
};

} // namespace vexa::app
