#pragma once

#include <QWidget>

class QLabel;

namespace vexa::app {

// An entry of the project whose file was not there when the project opened.
// The project keeps it, so nothing is lost: the row shows it greyed with the
// file it expects, until that file is imported again or the entry is removed.
class MissingRow : public QWidget {
    Q_OBJECT
  public:
    MissingRow(const QString& expectedFile, QWidget* parent = nullptr);

    QString detailText() const;

  private:
    QLabel* detail_;
};

} // namespace vexa::app
