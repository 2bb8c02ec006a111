#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace vexa::app {

// The process arguments as the launch task reads them (the program's own path
// first). A flag is given by an argument equal to its name; a valued option
// reads "--name=value" wherever it stands, else the argument after the first
// "--name" when that one does not begin with "-".
class LaunchOptions {
  public:
    explicit LaunchOptions(QStringList arguments);

    const QStringList& arguments() const { return arguments_; }

    std::optional<QString> value(const QString& name) const;
    bool flag(const QString& name) const;
    // Whether some argument begins with `prefix` ("--analyze-engine…").
    bool hasPrefix(const QString& prefix) const;
    // The value split at ",", empty pieces dropped, pieces not trimmed.
    std::optional<QStringList> list(const QString& name) const;
    // The value as a finite decimal number read in the C locale, the whole text.
    std::optional<double> number(const QString& name) const;

    // "--import": the comma list, then the plain arguments that follow its value.
    std::optional<QStringList> importPaths() const;
    // Seconds to wait before the snapshot: 6 when absent or not a number, never
    // below 0.
    double snapshotDelay() const;
    // Developer option "--window-size WxH": the window's size for snapshots.
    std::optional<QSize> windowSize() const;

  private:
    QStringList arguments_;
};

// A list value split at ",", empty pieces dropped.
QStringList splitList(const QString& value);
// A whole text read as a finite decimal number; "nan", "inf", hexadecimal,
// blanks and trailing text give nothing.
std::optional<double> readNumber(const QString& text);

} // namespace vexa::app
