#pragma once

#include "app/Core/ModelRequests.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace vexa::app {

// "Copying into the project… 42%" with the file being copied and a stop button.
class CopyProgressRow : public QWidget {
    Q_OBJECT
  public:
    explicit CopyProgressRow(QWidget* parent = nullptr);
    void show(const CopyStatus& status);
    QString percentText() const;
    QString fileText() const;

  signals:
    void stopRequested();

  private:
    QProgressBar* bar_;
    QLabel* percent_;
    QLabel* file_;
};

// A small spinner beside a line of text, for work whose length is unknown.
class SpinnerRow : public QWidget {
    Q_OBJECT
  public:
    explicit SpinnerRow(const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

  private:
    QLabel* text_;
};

// The copy row's texts.
QString copyPercentLine(double fraction);
QString copyFileLine(const CopyStatus& status);
// "Copying from Photos…" with the whole percent while it is known.
QString photosCopyLine(std::optional<double> progress);

} // namespace vexa::app
