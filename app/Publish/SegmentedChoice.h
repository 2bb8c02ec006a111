#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

namespace vexa::app {

// A segmented picker of a few titled choices; `chosen` follows a click only.
class SegmentedChoice : public QWidget {
    Q_OBJECT

  public:
    explicit SegmentedChoice(const QStringList& titles, QWidget* parent = nullptr);

    void setCurrent(int index);
    int current() const;
    QAbstractButton* segment(int index) const;

  signals:
    void chosen(int index);

  private:
    QButtonGroup* group_;
};

} // namespace vexa::app
