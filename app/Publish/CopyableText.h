#pragma once

#include "app/Core/Task.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace vexa::app {

class CopyButton;
class SymbolLabel;
class WholeTextEdit;

// A finished title or text: the text in a light box (when shown; a title's
// first two lines, a text's every line up to 300, scrolling past them), its character count against the
// platform's limit (orange past it), a warning for characters the platform
// refuses, and a copy button.
class CopyableText : public QWidget {
    Q_OBJECT

  public:
    CopyableText(bool multiline, bool showText, QWidget* parent = nullptr);

    // Shares `text` rather than copying it. A long one (a post of a thousand
    // long links is megabytes) is put in words and laid in a document behind
    // the main thread, and shows once that is done: the one before stays until then.
    void setText(std::shared_ptr<const std::string> text, std::optional<int> limit,
                 const std::vector<char>& forbidden);

    WholeTextEdit* box() const { return box_; }
    QString boxText() const;
    QLabel* count() const { return count_; }
    SymbolLabel* warning() const { return warning_; }
    CopyButton* copyButton() const { return copy_; }
    bool countIsOver() const { return over_; }

  private:
    struct Shown;
    void show(Shown& shown);
    void fitBox();

    bool multiline_;
    WholeTextEdit* box_;
    QLabel* count_;
    SymbolLabel* warning_;
    CopyButton* copy_;
    bool over_ = false;
    // What was asked for last, and what the box holds as shown last.
    std::shared_ptr<const std::string> text_;
    QString shown_;
    std::optional<int> limit_;
    std::vector<char> forbidden_;
    bool fitting_ = false;
    bool marked_ = false;     // the box's text has long runs marked
    Task showing_;            // a long text's, under way
    std::uint64_t asked_ = 0; // texts asked for so far
};

} // namespace vexa::app
