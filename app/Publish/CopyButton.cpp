/*
 * Holds one text and copies it on a press, changing label and icon for a while as an answer. The
 * button is enabled only after setCopyText gave it a text that isn't empty, so it starts disabled.
 */
#include "app/Publish/CopyButton.h"

#include "app/Style/SymbolIcon.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace vexa::app {

void copyPlainText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

CopyButton::CopyButton(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("copyButton"));
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    showCopied(false);
    setEnabled(false);
    connect(this, &QPushButton::clicked, this, &CopyButton::copy);
}

void CopyButton::setCopyText(const QString& text) {
    text_ = text;
    setEnabled(!text_.isEmpty());
}

// The timer that restores the label has the button as its context, so it does nothing once the
// button is destroyed.
void CopyButton::copy() {
    if (text_.isEmpty()) return;
    copyPlainText(text_);
    showCopied(true);
    // Every press starts its own timer; the first to run out restores the label.
    QTimer::singleShot(copiedMs, this, [this] { showCopied(false); });
}

void CopyButton::showCopied(bool copied) {
    copied_ = copied;
    setText(copied ? tr("Copied") : tr("Copy"));
    setIcon(symbolIcon(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc")));
}

} // namespace vexa::app
