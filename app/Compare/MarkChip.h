#pragma once

#include "Align/SyncMark.h"

#include <QFont>
#include <QFrame>
#include <QHash>
#include <functional>

class QLabel;
class QToolButton;

namespace vexa::app {

// How wide a mark's chip is from its texts without making it, as measured on
// one chip made in the strip's style.
struct MarkChipMetrics {
    QFont titleFont;
    QFont timesFont;
    int rest = 0; // the margins, the flag, the buttons and the spacing between
    int note = 0; // what the note adds
    int height = 0;
    QHash<QString, int> titleWidths; // each text measured once
    QHash<QString, int> timesWidths;

    int titleWidth(const QString& title);
    int timesWidth(const QString& times);
    int width(int titleWidth, int timesWidth, bool outside) const {
        return rest + titleWidth + timesWidth + (outside ? note : 0);
    }
};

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

    // Measured on a chip made under `parent`, polished and not shown.
    static MarkChipMetrics metrics(QWidget* parent);

  private:
    QString title_;
    QString times_;
    QString note_;
    QLabel* titleLabel_ = nullptr;
    QLabel* timesLabel_ = nullptr;
    QLabel* noteLabel_ = nullptr;
    QToolButton* go_ = nullptr;
    QToolButton* delete_ = nullptr;
};

} // namespace vexa::app
