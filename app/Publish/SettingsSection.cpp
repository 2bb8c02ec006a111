/*
 * Builds one row for each setting that the post's platform lists and ties it to the post by the
 * setting's id. An edit goes through store into the post's settings; refresh brings the resolved
 * values back into the widgets. The two do not set each other off, because the rows listen to
 * signals that only the user's own input emits.
 */
#include "app/Publish/SettingsSection.h"

#include "Core/TextCap.h"
#include "app/Core/QtText.h"
#include "app/Publish/CopyButton.h"
#include "app/Publish/PostBinding.h"
#include "app/Style/ElidingLineEdit.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/SymbolIcon.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace vexa::app {

// The post is copied to the base rather than moved: the title argument reads it in the same call,
// and arguments have no fixed order of evaluation.
SettingsSection::SettingsSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(post, qText(info(post->get().platform).settingsPlace), parent) {
    setFooter(tr("There's no direct upload: pick these on the platform. They're kept with the post."));
    for (const PublishSetting& setting : info(binding()->get().platform).settings) {
        Row row;
        auto* content = new QWidget(this);
        auto* layout = new QHBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        if (!setting.options.empty()) {
            row.picker = new QComboBox(content);
            for (const std::string& option : setting.options)
                row.picker->addItem(QString::fromStdString(option));
            // activated is not emitted by refresh's setCurrentIndex. The id is captured by value
            // and the row looked up when called, as both loop variables are gone by then.
            connect(row.picker, &QComboBox::activated, this,
                    [this, id = setting.id](int index) { store(id, rows_.at(id).picker->itemText(index)); });
            layout->addWidget(row.picker, 1);
        } else {
            row.field = new ElidingLineEdit(content);
            row.field->setPlaceholderText(setting.help ? QString::fromStdString(*setting.help) : QString());
            row.field->setAlignment(Qt::AlignRight);
            limitCharacters(*row.field, longestLine);
            // textEdited, unlike textChanged, stays silent when refresh calls setText.
            connect(row.field, &QLineEdit::textEdited, this,
                    [this, id = setting.id](const QString& text) { store(id, text); });
            row.copy = new QToolButton(content);
            row.copy->setAutoRaise(true);
            row.copy->setIcon(symbolIcon(QStringLiteral("doc.on.doc")));
            row.copy->setToolTip(tr("Copy"));
            connect(row.copy, &QToolButton::clicked, this,
                    [this, id = setting.id] { copyPlainText(rows_.at(id).field->text()); });
            layout->addWidget(row.field, 1);
            layout->addWidget(row.copy);
        }
        rows()->addWidget(labelledRow(QString::fromStdString(setting.title), content, this));
        rows_[setting.id] = row;
    }
}

void SettingsSection::store(const std::string& id, const QString& value) {
    binding()->edit([&](PublishPost& post) { post.settings[id] = value.toStdString(); });
}

// Expects the platform the rows were built for: a setting without a row makes at() throw.
void SettingsSection::refresh(const PublishPost& post, const ResolvedPost& resolved) {
    for (const PublishSetting& setting : info(post.platform).settings) {
        const Row& row = rows_.at(setting.id);
        const QString value = QString::fromStdString(post.setting(setting, resolved.values));
        // A value that is not among the options gives -1, which leaves the picker with nothing
        // chosen.
        if (row.picker) row.picker->setCurrentIndex(row.picker->findText(value));
        if (row.field) {
            // setText would send the cursor to the end, so a field that already holds the value is
            // left alone.
            if (row.field->text() != value) row.field->setText(value);
            row.copy->setVisible(!value.isEmpty());
        }
    }
}

// Null when the setting has a text field instead; an unknown id throws, here and in the two below.
QComboBox* SettingsSection::picker(const std::string& id) const {
    return rows_.at(id).picker;
}

QLineEdit* SettingsSection::field(const std::string& id) const {
    return rows_.at(id).field;
}

QToolButton* SettingsSection::copyButton(const std::string& id) const {
    return rows_.at(id).copy;
}

} // namespace vexa::app
