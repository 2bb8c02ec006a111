#pragma once

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace vexa::app {

// What a workspace shows before it has anything to work on: a large symbol,
// a title and what to do first, centred; optionally a button that leads there.
class EmptyPanel : public QWidget {
    Q_OBJECT
  public:
    EmptyPanel(const QString& symbol, const QString& title, const QString& description,
               QWidget* parent = nullptr);

    // A prominent button under the description.
    QPushButton* addButton(const QString& text);

  private:
    QVBoxLayout* column_ = nullptr;
};

} // namespace vexa::app
