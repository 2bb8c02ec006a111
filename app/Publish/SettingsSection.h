#pragma once

#include "app/Publish/PostSection.h"

#include <map>
#include <string>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace vexa::app {

// The choices to make on the platform's upload page, one row each, kept with
// the post: a picker for a setting with options, else a text field with a
// copy button. Every edit is stored, an emptied one too.
class SettingsSection : public PostSection {
    Q_OBJECT

  public:
    explicit SettingsSection(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);

    void refresh(const PublishPost& post, const ResolvedPost& resolved) override;

    QComboBox* picker(const std::string& id) const;
    QLineEdit* field(const std::string& id) const;
    QToolButton* copyButton(const std::string& id) const;

  private:
    struct Row {
        QComboBox* picker = nullptr;
        QLineEdit* field = nullptr;
        QToolButton* copy = nullptr;
    };
    void store(const std::string& id, const QString& value);

    std::map<std::string, Row> rows_;
};

} // namespace vexa::app
