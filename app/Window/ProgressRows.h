#pragma once

#include "app/Core/Job.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace vexa::app {

// A progress bar 40 px wide, a line with the percent, a detail line and a
// stop button: the media copy ("Copying into the project… 42%") and the engine
// readings ("Reading engine sound… 42%") show in it.
class StopProgressRow : public QWidget {
    Q_OBJECT
  public:
    StopProgressRow(const QString& name, const QString& stopTip, QWidget* parent = nullptr);
    void show(double fraction, const QString& line, const QString& detail);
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
QString copyFileLine(const JobStep& step);
// "Copying from Photos…" with the whole percent while it is known.
QString photosCopyLine(std::optional<double> progress);

} // namespace vexa::app
