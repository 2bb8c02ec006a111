#pragma once

#include <QString>
#include <functional>

namespace vexa::app {

// Whether a text reads as a web address: http or https with a host.
bool isWebPage(const QString& text);

// What the editor asks of the desktop for a file. Tests put a fake in place.
class Desktop {
  public:
    virtual ~Desktop() = default;

    // Opens the file with its default application.
    virtual void open(const QString& file) const = 0;
    // Shows the file selected in the file manager (the freedesktop FileManager1
    // call), or opens its folder when no file manager answers it.
    virtual void showInFileManager(const QString& file) const = 0;
    // Opens a folder in the file manager.
    virtual void openFolder(const QString& folder) const = 0;
    // Puts the file on the clipboard, as file managers paste it.
    virtual void copyFile(const QString& file) const = 0;
    virtual void copyPath(const QString& file) const = 0;
    // Opens a web page (http or https only) in the default browser.
    virtual void openURL(const QString& url) const = 0;

    // The desktop in use: the system's, unless a test set another.
    static const Desktop& current();
    // Where the system's desktop says that nothing could open or show a file
    // ("No application is set up to open “x.fit”."), so that the person who
    // asked is told; until one is set, only standard error hears of it.
    static void setFailureReport(std::function<void(const QString&)> report);
    // Sets the desktop in use for as long as the scope lives.
    class Override {
      public:
        explicit Override(const Desktop& desktop);
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

      private:
        const Desktop* previous_;
    };
};

} // namespace vexa::app
