#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace vexa::app {

// A symbol and a wrapping plain text beside it, both in one colour: the
// warnings and notes of the Publish views.
class SymbolLabel : public QWidget {
    Q_OBJECT

  public:
    SymbolLabel(const QString& symbol, const QColor& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    void setColor(const QColor& color);
    void setSmall();

  private:
    QString symbol_;
    QLabel* icon_;
    QLabel* text_;
};

} // namespace vexa::app
