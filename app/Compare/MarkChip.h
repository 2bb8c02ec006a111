#pragma once

#include "Align/SyncMark.h"

#include <QFrame>
#include <functional>

class QToolButton;

namespace vexa::app {

// One sync mark in the strip under the marking players: its place ("Start",
// "Mark 2"…), its two times, a note when the section leaves it out, and
// buttons that show it in both players and delete it.
class MarkChip : public QFrame {
    Q_OBJECT

  public:
    MarkChip(size_t index, const SyncMark& mark, bool inSection, std::function<void()> onGo,
             std::function<void()> onDelete, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString times() const { return times_; }
    // Empty for a mark in the section.
    QString note() const { return note_; }
    QToolButton* goButton() const { return go_; }
    QToolButton* deleteButton() const { return delete_; }

  private:
    QString title_;
    QString times_;
    QString note_;
    QToolButton* go_ = nullptr;
    QToolButton* delete_ = nullptr;
};

} // namespace vexa::app
