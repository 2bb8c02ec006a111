#pragma once

#include <QString>
#include <QWidget>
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

    void setText(const std::string& text, std::optional<int> limit, const std::vector<char>& forbidden);

    WholeTextEdit* box() const { return box_; }
    QString boxText() const;
    QLabel* count() const { return count_; }
    SymbolLabel* warning() const { return warning_; }
    CopyButton* copyButton() const { return copy_; }
    bool countIsOver() const { return over_; }

  private:
    void fitBox();

    bool multiline_;
    WholeTextEdit* box_;
    QLabel* count_;
    SymbolLabel* warning_;
    CopyButton* copy_;
    bool over_ = false;
    // What was shown last, and the same as the box holds it.
    std::optional<std::string> text_;
    QString shown_;
    std::optional<int> limit_;
    std::vector<char> forbidden_;
    bool fitting_ = false;
};

} // namespace vexa::app
