#pragma once

#include "Publish/PublishLibrary.h"
#include "app/Publish/PostSection.h"

#include <QStringList>

class QAction;
class QDialog;
class QLineEdit;
class QMenu;
class QToolButton;

namespace vexa::app {

class CommitField;

// The post's hashtags, tidied on Return, counted against the platform's
// limit, and the saved sets every project shares: add one, save these as a
// set, delete one.
class HashtagsSection : public PostSection {
    Q_OBJECT

  public:
    explicit HashtagsSection(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);

    void refresh(const PublishPost& post, const ResolvedPost& resolved) override;

    CommitField* field() const { return field_; }
    QLabel* note() const { return note_; }
    bool noteIsOver() const { return over_; }
    QToolButton* savedSets() const { return sets_; }
    // The "Save Hashtag Set" dialog while it is up.
    QDialog* saveDialog() const { return dialog_; }
    QLineEdit* setNameField() const { return setName_; }

    void addSet(const std::string& name);
    void askToSaveSet();
    void deleteSet(const std::string& name);

  private:
    // Makes the menu's entries anew only when the library changed since.
    void fillMenu();
    void fillRemoveMenu();

    CommitField* field_;
    QLabel* note_;
    QToolButton* sets_;
    QMenu* menu_;
    QMenu* remove_;
    QAction* save_ = nullptr;
    QStringList titles_; // the sets' entries, elided once for both menus
    bool menuStale_ = true;
    QDialog* dialog_ = nullptr;
    QLineEdit* setName_ = nullptr;
    bool over_ = false;
};

// How the hashtags field splits its text into the hashtags a post keeps.
EntryLimit hashtagEntries();

// The library with the set saved under `name` (spaces and tabs trimmed), last,
// in place of one of that exact name; none for a blank name. The model keeps
// what of it the library holds.
std::optional<PublishLibrary> withHashtagSet(PublishLibrary library, const QString& name,
                                             std::vector<std::string> hashtags);

} // namespace vexa::app
