#pragma once

#include "Publish/PlaceName.h"
#include "Publish/PublishField.h"
#include "app/Publish/PostSection.h"

#include <optional>
#include <string>

class QGridLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace vexa::app {

class SegmentedChoice;

// "Facts": where the post's facts come from, units, how much of the place to
// name, the start place (typed, looked up again, or being looked up), the
// sport, and every field with its value for this post now.
class FactsSection : public PostSection {
    Q_OBJECT

  public:
    explicit FactsSection(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);

    void refresh(const PublishPost& post, const ResolvedPost& resolved) override;

    SegmentedChoice* scopePicker() const { return scope_; }
    SegmentedChoice* unitsPicker() const { return units_; }
    SegmentedChoice* detailPicker() const { return detail_; }
    QLineEdit* placeField(int part) const { return placeFields_[part]; }
    QPushButton* lookUpButton() const { return lookUp_; }
    QLabel* lookingLabel() const { return looking_; }
    QPushButton* typeItInButton() const { return typeItIn_; }
    QLineEdit* sportField() const { return sport_; }
    QToolButton* everyFieldToggle() const { return everyField_; }
    // The value shown for a field in "Every field".
    QString shownValue(PublishField field) const;

    // Edits one part of the start place; the end place follows while it equals the start.
    void setPlacePart(int part, const QString& text);
    // Asks again where the ride starts; an earlier place comes back when nothing is found.
    void lookUpAgain();

    static constexpr int namePart = 0;
    static constexpr int townPart = 1;
    static constexpr int regionPart = 2;

  private:
    void buildFieldList();

    SegmentedChoice* scope_;
    SegmentedChoice* units_;
    SegmentedChoice* detail_;
    QProgressBar* busy_;
    QWidget* placeRow_;
    QLineEdit* placeFields_[3];
    QWidget* lookUpRow_;
    QPushButton* lookUp_;
    QWidget* lookingRow_;
    QLabel* looking_;
    QWidget* typeItInRow_;
    QPushButton* typeItIn_;
    QLineEdit* sport_;
    QToolButton* everyField_;
    QWidget* fieldList_;
    std::vector<std::pair<PublishField, QLabel*>> fieldValues_;
};

// The place with one part changed: an empty text makes the part missing.
PlaceName withPart(PlaceName place, int part, const QString& text);

} // namespace vexa::app
