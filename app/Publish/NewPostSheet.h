#pragma once

#include "app/Core/AppModel.h"

#include <QDialog>
#include <map>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vexa::app {

// What the sheet's video picker offers for a request: the timeline when it
// has clips, the selected ride's In–Out, the request's own clip, the
// comparison when both rides are set; the request's source when nothing else.
std::vector<PublishPost::Source> newPostSources(const AppModel& model, const NewPostRequest& request);
// The name a post of `source` takes when none is typed.
QString defaultPostName(const AppModel& model, const PublishPost::Source& source);
// "Make Post" below two platforms, else "Make N Posts".
QString makePostsTitle(size_t platforms);

// Gathers a source, a name and platforms and makes one post per platform.
class NewPostSheet : public QDialog {
    Q_OBJECT

  public:
    NewPostSheet(AppModel& model, NewPostRequest request, QWidget* parent = nullptr);

    // Shows the sheet over `window` while the model holds a request (a newer
    // request replaces an open sheet) and clears the request when it closes.
    static void presentRequests(AppModel& model, QWidget* window);

    const NewPostRequest& request() const { return request_; }
    QComboBox* sourcePicker() const { return sourcePicker_; }
    QLineEdit* nameField() const { return name_; }
    QCheckBox* platformBox(PublishPlatform platform) const { return platformBoxes_.at(platform); }
    QPushButton* makeButton() const { return makeButton_; }
    QWidget* saveNote() const { return saveNote_; }
    PublishPost::Source chosenSource() const;

    void makePosts();

  private:
    void fillSources();
    void refresh();

    AppModel& model_;
    NewPostRequest request_;
    std::vector<PublishPost::Source> sources_;
    QComboBox* sourcePicker_;
    QLineEdit* name_;
    std::map<PublishPlatform, QCheckBox*> platformBoxes_;
    QWidget* saveNote_;
    QPushButton* makeButton_;
};

} // namespace vexa::app
