#pragma once

#include <QString>

class QWidget;

namespace vexa::app {

// A PNG of the first visible window, for scripted runs: "snapshot: wrote
// <absolute path> <W>x<H>" once the file is written, a failed write on
// standard error, "snapshot: no visible window (N windows)" without one.
namespace DevSnapshot {

// The first visible top-level widget, in the order its windows were made.
QWidget* firstVisibleWindow();
// Writes the PNG; true once the file is written and its line printed.
bool write(const QString& path);

} // namespace DevSnapshot

} // namespace vexa::app
