#pragma once

#include <QPlainTextEdit>
#include <QString>

class QTextDocument;

namespace vexa::app {

// The characters a document holds as they were given, each break between its
// blocks read as a line feed. QTextDocument::toPlainText() would turn no-break
// spaces into spaces and line separators into line feeds.
QString documentText(const QTextDocument& document);

// A plain-text box that gives back every character typed, pasted or shown in
// it, and copies a selection whole. A paragraph separator or carriage return
// is only a line break in the box and reads back as a line feed, except in a
// text it was shown and still holds unchanged, which it gives back exactly.
// U+FDD0 and U+FDD1, which the box's document keeps for itself, can't be
// held: a paste leaves them out and says so.
class WholeTextEdit : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit WholeTextEdit(QWidget* parent = nullptr);

    QString wholeText() const;
    // Shows `text` unless the box holds it already, so the rider's cursor
    // stays put; true when it changed what the box holds.
    bool showText(const QString& text);

  protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    QString shown_;
    QString shownDocument_; // the document's raw text right after showing shown_
    bool showing_ = false;
};

} // namespace vexa::app
