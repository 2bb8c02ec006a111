#include "app/Style/AlertBox.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace vexa::app {

namespace {

// Wide enough for a sentence a line, narrow enough to read at a glance.
constexpr int alertMessageWidth = 380;

// A run without spaces wider than the reading width (a long name or path) may
// break between any two characters: a word-wrapped label breaks only at
// spaces, and would run past the alert's edge.
QString breakableText(const QString& message, const QFontMetrics& metrics) {
    static const QRegularExpression runs(QStringLiteral("\\S+"));
    QString text;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& run : runs.globalMatch(message)) {
        text += message.mid(from, run.capturedStart() - from);
        const QString word = run.captured();
        if (metrics.horizontalAdvance(word) <= alertMessageWidth) {
            text += word;
        } else {
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word);
            qsizetype at = 0;
            while (characters.toNextBoundary() != -1) {
                text += word.mid(at, characters.position() - at) + QChar(0x200B);
                at = characters.position();
            }
        }
        from = run.capturedEnd();
    }
    return text + message.mid(from);
}

} // namespace

QMessageBox* makeAlert(QMessageBox::Icon icon, const QString& heading, const QString& message,
                       QWidget* parent) {
    auto* alert = new QMessageBox(icon, heading, heading, QMessageBox::NoButton, parent);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTextFormat(Qt::PlainText);
    alert->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { font-weight: bold; }"));
    setAlertText(*alert, heading, message);
    return alert;
}

void setAlertText(QMessageBox& alert, const QString& heading, const QString& message) {
    // The box sizes itself to its heading and lets a word-wrapped message
    // shrink to that: a long message would stand in a column a few words wide.
    // Set before the text too, as a shown box fits itself to the new text at once.
    const auto keepReadingWidth = [&alert, &message] {
        auto* label = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        if (!label) return;
        const QFontMetrics metrics(label->font());
        int widest = 0;
        for (const QString& line : message.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line) + 4);
        label->setMinimumWidth(std::min(widest, alertMessageWidth));
    };
    alert.setWindowTitle(heading);
    alert.setText(heading);
    keepReadingWidth();
    auto* label = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    alert.setInformativeText(breakableText(message, label ? label->fontMetrics() : alert.fontMetrics()));
    keepReadingWidth();
}

} // namespace vexa::app
