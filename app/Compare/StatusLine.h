#pragma once

#include "Align/RideAlignment.h"
#include "app/Compare/CompareText.h"

#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;

namespace vexa::app {

// One line on the state of the alignment: a problem, the alignment running, or
// a summary of the alignment found, at the leading edge; empty otherwise.
class StatusLine : public QWidget {
    Q_OBJECT

  public:
    explicit StatusLine(QWidget* parent = nullptr);

    void setState(const std::optional<RideAlignment>& alignment, bool aligning,
                  const std::optional<QString>& error);
    const compare::Status& status() const { return status_; }
    QString text() const;

  private:
    compare::Status status_;
    QLabel* icon_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QLabel* text_ = nullptr;
};

} // namespace vexa::app
