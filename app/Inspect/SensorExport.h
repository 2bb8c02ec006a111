#pragma once

#include "Telemetry/SensorStream.h"

#include <QString>
#include <QStringList>
#include <stop_token>
#include <vector>

namespace vexa::app::SensorExport {

// One CSV file per stream: "<ride>-<key>.csv" by the project's file-name rule,
// with " 2", " 3"… for a name already given in the same export.
QStringList fileNames(const QString& rideName, const std::vector<SensorStream>& streams);

struct File {
    QString path;
    SensorStream stream; // a copy: the writer reads nothing shared
};

// Writes each file's CSV (UTF-8, no byte-order mark) atomically, in order.
// Throws VexaError naming the file that failed; throws Cancelled once `stop` is asked.
void write(const std::vector<File>& files, std::stop_token stop = {});

// The confirmation for `written` files: "Saved Morning-ACCL.csv" or "Saved 12 CSV files".
QString toast(const QStringList& written);

} // namespace vexa::app::SensorExport
