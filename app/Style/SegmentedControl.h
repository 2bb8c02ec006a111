#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;

namespace vexa::app {

// A row of joined, mutually exclusive segments, one of them chosen.
class SegmentedControl : public QWidget {
    Q_OBJECT
  public:
    explicit SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

    void setTitle(int segment, const QString& title);
    QString title(int segment) const;
    // Shows `segment` as chosen without announcing it.
    void setCurrent(int segment);
    int current() const;

  signals:
    // The user chose `segment`.
    void chosen(int segment);

  private:
    QButtonGroup* group_;
};

} // namespace vexa::app
