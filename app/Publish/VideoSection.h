/*
 * Declares the section that shows a post's video and drives its rendering. Callers update it
 * through refresh; the accessors hand out the inner widgets, which stay owned by their Qt parents.
 */
#pragma once

#include "app/Publish/PostSection.h"

class QComboBox;
class QProgressBar;
class QPushButton;

namespace vexa::app {

class ElidedLabel;
class SymbolLabel;

// "Video": what the post's video shows (and taking over the ride's current
// In–Out), its format, a length warning, and rendering with progress, cancel,
// the rendered file, the last error and an out-of-date note.
class VideoSection : public PostSection {
    Q_OBJECT

  public:
    explicit VideoSection(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);

    // Progress, errors and the out-of-date state are read from the model during this call, so the
    // display follows a running render only as often as it is called.
    void refresh(const PublishPost& post, const ResolvedPost& resolved) override;

    QLabel* shows() const { return shows_; }
    QPushButton* useInOutButton() const { return useInOut_; }
    QComboBox* formatPicker() const { return format_; }
    // Hides the free function of the same name inside this class.
    SymbolLabel* lengthWarning() const { return lengthWarning_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* percent() const { return percent_; }
    QPushButton* cancelButton() const { return cancel_; }
    ElidedLabel* fileLabel() const { return file_; }
    QPushButton* showFileButton() const { return showFile_; }
    QPushButton* renderAgainButton() const { return renderAgain_; }
    QLabel* notRenderedLabel() const { return notRendered_; }
    QPushButton* renderButton() const { return render_; }
    SymbolLabel* errorLabel() const { return error_; }
    SymbolLabel* outOfDateLabel() const { return outOfDate_; }

  private:
    void useCurrentInOut();

    // The order matters: members are initialised in it, and a row must exist before the widgets
    // created inside it.
    QLabel* shows_;
    QPushButton* useInOut_;
    QLabel* textOnly_;
    QWidget* formatRow_;
    QComboBox* format_;
    SymbolLabel* lengthWarning_;
    QWidget* renderingRow_;
    QProgressBar* progress_;
    QLabel* percent_;
    QPushButton* cancel_;
    QWidget* renderedRow_;
    ElidedLabel* file_;
    QPushButton* showFile_;
    QPushButton* renderAgain_;
    QWidget* notRenderedRow_;
    QLabel* notRendered_;
    QPushButton* render_;
    SymbolLabel* error_;
    SymbolLabel* outOfDate_;
};

} // namespace vexa::app
