/*
 * Shows a workspace's name in larger type above a short note, both held in the middle of the
 * widget.
 */
#include "app/Window/WorkspacePlaceholder.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vexa::app {

WorkspacePlaceholder::WorkspacePlaceholder(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(name, this);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    auto* note = new QLabel(tr("This workspace is on its way."), this);
    note->setAlignment(Qt::AlignCenter);
    note->setForegroundRole(QPalette::PlaceholderText);
    // Equal stretches here and after the labels share the spare height, keeping the pair
    // vertically centred.
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(note);
    layout->addStretch();
}

} // namespace vexa::app
