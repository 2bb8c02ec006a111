/*
 * Answers the three export questions with Qt dialogs that do not block. Each request creates a
 * dialog, connects its finished signal to the caller's callback and returns at once, so the answer
 * comes later from the event loop. The dialogs delete themselves on closing, and they hold no
 * state in the chooser.
 */
#include "app/Files/FileChooser.h"

#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace vexa::app {

namespace {

class DialogChooser : public FileChooser {
  public:
    void saveFile(QWidget* parent, const QString& suggested, const QString& filter, Chosen chosen) override {
        auto* dialog = new QFileDialog(parent, QObject::tr("Export"), suggested, filter);
        // QFileDialog is made for opening files by default; this lets the user type a name that
        // does not exist yet.
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        open(dialog, std::move(chosen));
    }

    void chooseFolder(QWidget* parent, Chosen chosen) override {
        auto* dialog = new QFileDialog(parent, QObject::tr("Choose a Folder for the CSV Files"));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        open(dialog, std::move(chosen));
    }

    void confirmReplace(QWidget* parent, const QStringList& names,
                        std::function<void(bool)> answer) override {
        // names must not be empty, as front() is read in both cases. One name is quoted alone;
        // with three, the text gives the count 3 and the first name as an example.
        const QString text = names.size() == 1
                                 ? QObject::tr("“%1” already exists. Replace it?").arg(names.front())
                                 : QObject::tr("%1 of these files already exist, such as “%2”. Replace them?")
                                       .arg(QLocale().toString(names.size()), names.front());
        auto* box = new QMessageBox(QMessageBox::Warning, QObject::tr("Replace Files"), text,
                                    QMessageBox::Cancel, parent);
        QPushButton* replace = box->addButton(QObject::tr("Replace"), QMessageBox::DestructiveRole);
        // Return picks Cancel, so replacing files takes a deliberate choice.
        box->setDefaultButton(QMessageBox::Cancel);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, box, [box, replace, answer] {
            // The button itself is compared because a custom button has no standard result code.
            // Cancel and Escape both answer false.
            answer(box->clickedButton() == static_cast<QAbstractButton*>(replace));
        });
        box->setWindowModality(Qt::WindowModal);
        box->open();
    }

  private:
    static void open(QFileDialog* dialog, Chosen chosen) {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        // finished comes for accepting and cancelling alike, so the callback hears of both; a
        // cancelled dialog gives nullopt even if a file was selected.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
            const QStringList files = dialog->selectedFiles();
            chosen(result == QDialog::Accepted && !files.isEmpty() ? std::optional(files.front())
                                                                   : std::nullopt);
        });
        dialog->open();
    }
};

} // namespace

std::shared_ptr<FileChooser> FileChooser::dialogs() {
    return std::make_shared<DialogChooser>();
}

} // namespace vexa::app
