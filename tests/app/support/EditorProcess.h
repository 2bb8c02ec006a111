#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace vexa::test {

// A program started through posix_spawn, not QProcess: Qt starts a child
// sharing this process's memory until it execs, and ThreadSanitizer's handling
// of that child then marks this whole process as a fork that may start no
// threads. Its standard output and error come through pipes, read whenever it
// is asked about; it is killed and reaped when it goes.
class RunningProgram {
  public:
    // `environment` as KEY=VALUE entries; `folder` is the working directory.
    RunningProgram(const QString& program, const QStringList& arguments, const QStringList& environment,
                   const QString& folder);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid_ > 0; }
    bool isRunning();
    // Waits up to `timeoutMs` for it to end; its exit code then (-1 when a
    // signal ended it), nothing when it still runs.
    std::optional<int> waitForExit(int timeoutMs);
    // The next line it writes to standard output, waiting up to `timeoutMs`.
    std::optional<QByteArray> readLine(int timeoutMs);
    void kill();
    // All it wrote so far: standard output, standard error.
    const QByteArray& output();
    const QByteArray& errors();

  private:
    struct Pipes;
    // Reads what is ready within `timeoutMs`; false when nothing came.
    bool read(int timeoutMs);
    void reap(int options);

    std::unique_ptr<Pipes> pipes_;
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    QByteArray output_, errors_;
    qsizetype lineStart_ = 0; // of output_, for readLine
};

// The editor binary that these tests run.
QString editorProgram();

// One run of the editor binary on the offscreen platform, with HOME and the XDG
// folders inside `home` and the working directory there too.
struct EditorRun {
    bool finished = false;
    int exitCode = -1;
    QStringList lines; // standard output, one report each
    QString errors;    // standard error
};

EditorRun runEditor(const QTemporaryDir& home, const QStringList& arguments, int timeoutMs = 60000);

// The same editor started and left running, for tests that watch what it writes.
std::unique_ptr<RunningProgram> startEditor(const QTemporaryDir& home, const QStringList& arguments);

} // namespace vexa::test
