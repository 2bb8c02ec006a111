#pragma once

#include <QWidget>
#include <functional>

class QToolButton;
class QVBoxLayout;

namespace vexa::app {

// A row with an expand chevron beside it and, while expanded, the item's files
// below its label. The files are made when first shown.
class TreeRow : public QWidget {
    Q_OBJECT
  public:
    using FilesFactory = std::function<QWidget*(QWidget* parent)>;

    TreeRow(QWidget* label, FilesFactory files, QWidget* parent = nullptr);

    QWidget* label() const { return label_; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    QWidget* files() const { return files_; }
    QToolButton* chevron() const { return chevron_; }

    // Selection look, drawn behind the row.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

  signals:
    // The chevron asks to open or close the row; the sidebar decides.
    void expansionRequested(bool expanded);
    // A press anywhere on the row but the chevron.
    void pressed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QColor selectionFill(bool focused) const;

    QToolButton* chevron_;
    QWidget* label_;
    FilesFactory makeFiles_;
    QWidget* files_ = nullptr;
    QVBoxLayout* column_;
    bool expanded_ = false;
    bool selected_ = false;
};

} // namespace vexa::app
