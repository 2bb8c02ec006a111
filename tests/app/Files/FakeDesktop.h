/*
 * Launches nothing: each call appends a verb and its argument to one shared list, in call order,
 * so a test can compare the whole sequence at once.
 */
#pragma once

#include "app/Files/Desktop.h"

#include <QStringList>

// Records what the views asked of the desktop.
class FakeDesktop final : public vexa::app::Desktop {
  public:
    // Mutable because the overrides are const and still have to record.
    mutable QStringList calls;

    void open(const QString& file) const override { calls << QStringLiteral("open ") + file; }
    void showInFileManager(const QString& file) const override { calls << QStringLiteral("show ") + file; }
    void openFolder(const QString& folder) const override { calls << QStringLiteral("folder ") + folder; }
    void copyFile(const QString& file) const override { calls << QStringLiteral("copy file ") + file; }
    void copyPath(const QString& file) const override { calls << QStringLiteral("copy path ") + file; }
    void openURL(const QString& url) const override { calls << QStringLiteral("url ") + url; }
};
