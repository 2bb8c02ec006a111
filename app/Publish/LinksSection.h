#pragma once

#include "Publish/PublishLibrary.h"
#include "app/Publish/PostSection.h"

#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace vexa::app {

class WindowedRows;

// The post's labelled links, edited in place, and the saved links every
// project shares: add one, save these, delete one. Saved links are matched
// by their exact address. Rows are made only for the links in view.
class LinksSection : public PostSection {
    Q_OBJECT

  public:
    explicit LinksSection(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);

    void refresh(const PublishPost& post, const ResolvedPost& resolved) override;

    int rowCount() const;
    // A link's fields and button while its row is in view; none otherwise.
    QLineEdit* labelField(int row) const;
    QLineEdit* urlField(int row) const;
    QToolButton* removeButton(int row) const;
    QPushButton* addButton() const { return add_; }
    QToolButton* savedLinks() const { return saved_; }
    // The "Saved Links" menu as it would show now.
    QMenu* savedLinksMenu();

    void addSaved(const PublishLink& link);
    void saveTheseLinks();
    void deleteSaved(const std::string& url);

  private:
    QWidget* makeRow(QWidget* parent);
    void showRow(QWidget* row, int index);
    // Makes the menu's entries anew only when the library changed since.
    void fillMenu();
    void fillRemoveMenu();

    WindowedRows* list_;
    std::vector<UUID> ids_; // of the links shown, in their order
    QPushButton* add_;
    QToolButton* saved_;
    QMenu* menu_;
    QMenu* remove_;
    QAction* save_ = nullptr;
    bool menuStale_ = true;
};

// Whether "Save These Links" has something to save: an address not blank
// once spaces and tabs are trimmed.
bool hasLinkToSave(const std::vector<PublishLink>& links);
// The library with each of the links whose address it lacks added at the
// end. The model keeps what of it the library holds.
PublishLibrary withSavedLinks(PublishLibrary library, const std::vector<PublishLink>& links);

} // namespace vexa::app
