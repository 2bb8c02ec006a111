#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace vexa::app {

// Where deleted posts go: the desktop's Trash, or a test's stand-in.
class PostTrash {
  public:
    virtual ~PostTrash() = default;
    // Moves the file or folder to the Trash; the failure's description, or none.
    virtual std::optional<QString> moveToTrash(const QString& path) = 0;

    // The freedesktop Trash of the user's home.
    static std::unique_ptr<PostTrash> system();
};

// Moves the file or folder to the freedesktop Trash of the user's home; the
// failure's description, or none.
std::optional<QString> moveToSystemTrash(const QString& path);

} // namespace vexa::app
