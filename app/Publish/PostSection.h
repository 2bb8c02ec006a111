#pragma once

#include "app/Core/ResolvedPost.h"
#include "app/Style/FieldLimit.h"

#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;

namespace vexa {
struct PublishPost;
}

namespace vexa::app {

class PostsModel;
class PostBinding;

// One section of the post editor or panel: a heading, its rows, a footer.
// It shows the bound post and writes every edit through the binding.
class PostSection : public QWidget {
    Q_OBJECT

  public:
    PostSection(std::shared_ptr<PostBinding> post, const QString& heading, QWidget* parent = nullptr);

    // Shows the post as it is now; `resolved` is its filled-in form.
    virtual void refresh(const PublishPost& post, const ResolvedPost& resolved) = 0;

    QLabel* headingLabel() const { return heading_; }
    QLabel* footerLabel() const { return footer_; }
    // What the last adding step left out of a full list; hidden when empty.
    QLabel* limitNote() const { return limit_; }

  protected:
    PostsModel& model() const;
    const std::shared_ptr<PostBinding>& binding() const { return post_; }
    QVBoxLayout* rows() const { return rows_; }
    QWidget* headingRow() const { return headingRow_; }
    // An empty footer hides it.
    void setFooter(const QString& text);

  private:
    std::shared_ptr<PostBinding> post_;
    QWidget* headingRow_;
    QLabel* heading_;
    QVBoxLayout* rows_;
    QLabel* limit_;
    QLabel* footer_;
};

// Says in a section's limit note what a full list left out; empty hides it.
// Nothing once the note is gone (a field commits as its section goes away).
void showLimitNote(QLabel* note, const QString& text);
// Makes the post's `list` (its hashtags or tags) `entries`, the first ones a
// post holds, and says in `note` what the model left out. A field committing
// again what it shows leaves the note as it is.
void setPostEntries(const PostBinding& post, std::vector<std::string> PublishPost::*list,
                    std::vector<std::string> entries, QLabel* note);

// Keeps what the rider types or pastes into `field` to the post's most
// `entries` (its hashtags or tags, `limit` splitting them), each no longer
// than a line, and says in `note` what was left out; the commit that follows
// leaves that said. An insertion that keeps all it put in clears the note.
// `entry` names one: "A hashtag".
void limitPostEntries(QPlainTextEdit& field, QLabel* note, const QString& entries, const QString& entry,
                      EntryLimit limit);

// A row of a section: a label on the left and the controls beside it.
QWidget* labelledRow(const QString& label, QWidget* content, QWidget* parent);

} // namespace vexa::app
