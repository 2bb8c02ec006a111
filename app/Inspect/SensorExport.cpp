/*
 * Names, writes and reports CSV exports of sensor streams. fileNames returns one name per stream
 * in the same order, write stores the files one after another on the calling thread, and toast
 * words the result.
 */
#include "app/Inspect/SensorExport.h"

#include "Core/Job.h"
#include "Core/VexaError.h"
#include "app/Core/RecentProjects.h"
#include "app/Core/SafeFiles.h"
#include "app/Files/FileText.h"
#include "platform/format/AtomicFile.h"

#include <QFileInfo>

namespace vexa::app::SensorExport {

QStringList fileNames(const QString& rideName, const std::vector<SensorStream>& streams) {
    QStringList names;
    for (const SensorStream& stream : streams) {
        const QString stem = safeFileName(rideName + QLatin1Char('-') + QString::fromStdString(stream.key));
        QString name;
        // The name starts empty, so number 1 is tried first. Case is ignored because some file
        // systems treat names differing only in case as one file.
        for (int n = 1; name.isEmpty() || names.contains(name, Qt::CaseInsensitive); ++n)
            name = numberedStem(stem, n) + QStringLiteral(".csv");
        names << name;
    }
    return names;
}

void write(const std::vector<File>& files, std::stop_token stop) {
    for (const File& file : files) {
        // A stop takes effect between files, and those already written stay. The check sits
        // outside the try block, so cancelling is not reported as a write error.
        throwIfStopped(stop);
        const std::string text = file.stream.csv();
        try {
            format::writeFileAtomically(file.path.toStdString(), text);
        } catch (const std::runtime_error& error) {
            throw VexaError::invalidFile(file.path.toStdString(),
                                         std::string("couldn't be written (") + error.what() + ")");
        }
    }
}

QString toast(const QStringList& written) {
    if (written.size() == 1) return QObject::tr("Saved %1").arg(QFileInfo(written.front()).fileName());
    return QObject::tr("Saved %1").arg(countText(written.size(), QStringLiteral("CSV file")));
}

} // namespace vexa::app::SensorExport
