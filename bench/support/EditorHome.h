#pragma once

#include <QTemporaryDir>
#include <filesystem>
#include <string>

namespace vexa::bench {

// A home of its own for one run of the editor: its projects folder under
// Videos, its settings under config, and the project `name` in its folder.
struct EditorHome {
    explicit EditorHome(std::string name) : name(std::move(name)) {}

    QTemporaryDir dir;
    std::string name;
    std::filesystem::path projects() const {
        return std::filesystem::path(dir.filePath("Videos").toStdString()) / "Vexa Editor";
    }
    std::filesystem::path projectFolder() const { return projects() / name; }
    std::filesystem::path project() const { return projectFolder() / (name + ".json"); }
    std::filesystem::path config() const { return dir.filePath("config/Vexa/Vexa Editor").toStdString(); }
};

} // namespace vexa::bench
