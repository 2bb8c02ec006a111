#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vexa::app {

// The project the model holds: where its file is and whether it is still
// being read in. While it opens, its lists hold only part of the file, so
// nothing may write the project: a save then would replace the file with
// what has arrived so far.
class OpenProject {
  public:
    const std::optional<QString>& url() const { return url_; }
    bool isOpening() const { return opening_; }
    // Whether the project's document may be built and written now.
    bool mayWrite() const { return !opening_; }

    // Returns whether the location changed.
    bool setURL(std::optional<QString> url) {
        if (url == url_) return false;
        url_ = std::move(url);
        return true;
    }

    // Returns whether the state changed. An open starts as its file holds it.
    bool setOpening(bool opening) {
        if (opening == opening_) return false;
        opening_ = opening;
        edited_ = false;
        return true;
    }

    // While it opens: whether what it shows differs from its file, by an edit
    // made meanwhile or because the file does not hold the document opened.
    bool edited() const { return opening_ && edited_; }
    // Each open starts anew: edited when its file does not hold what it opens.
    void startEdited(bool edited) { edited_ = opening_ && edited; }
    // A change of the document: an edit, unless the open makes it itself.
    void changed() {
        if (opening_ && ownSteps_ == 0) edited_ = true;
    }
    // Changes made while one lives are the open's own.
    class OwnStep {
      public:
        explicit OwnStep(OpenProject& project) : project_(project) { ++project_.ownSteps_; }
        ~OwnStep() { --project_.ownSteps_; }
        OwnStep(const OwnStep&) = delete;
        OwnStep& operator=(const OwnStep&) = delete;

      private:
        OpenProject& project_;
    };

    // Work that has to land in the opened project, run once it is there (or
    // given up for a new one).
    void whenOpen(std::function<void()> work) { waiting_.push_back(std::move(work)); }
    std::vector<std::function<void()>> takeWaiting() { return std::exchange(waiting_, {}); }

  private:
    std::optional<QString> url_;
    bool opening_ = false;
    bool edited_ = false;
    int ownSteps_ = 0;
    std::vector<std::function<void()>> waiting_;
};

} // namespace vexa::app
