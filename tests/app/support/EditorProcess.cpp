#include "EditorProcess.h"

#include <QProcess>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vexa::test {

namespace {

QProcessEnvironment editorEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", home.path());
    environment.insert("XDG_VIDEOS_DIR", home.filePath("Videos"));
    environment.insert("XDG_PICTURES_DIR", home.filePath("Pictures"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

// NUL-terminated copies and the pointer array posix_spawn takes.
struct CStrings {
    explicit CStrings(const QStringList& strings) {
        for (const QString& string : strings)
            bytes.push_back(string.toLocal8Bit());
        for (QByteArray& b : bytes)
            pointers.push_back(b.data());
        pointers.push_back(nullptr);
    }
    std::vector<QByteArray> bytes;
    std::vector<char*> pointers;
};

struct Pipe {
    std::array<int, 2> ends{-1, -1};
    Pipe() {
        if (::pipe2(ends.data(), O_CLOEXEC) != 0) ends = {-1, -1};
    }
    ~Pipe() {
        for (int end : ends)
            if (end >= 0) ::close(end);
    }
    void closeEnd(int i) {
        if (ends[i] >= 0) ::close(ends[i]);
        ends[i] = -1;
    }
};

// Reads what is ready on the open read ends into `out`, closing those at their
// end; false when nothing came within `timeoutMs`.
bool readReady(std::array<Pipe*, 2> pipes, std::array<QByteArray*, 2> out, int timeoutMs) {
    std::array<pollfd, 2> fds{};
    for (int i = 0; i < 2; ++i)
        fds[i] = {pipes[i]->ends[0], POLLIN, 0};
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return false;
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[65536];
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0)
            out[i]->append(buffer, got);
        else if (got == 0 || errno != EINTR)
            pipes[i]->closeEnd(0);
    }
    return true;
}

} // namespace

std::unique_ptr<QProcess> startEditor(const QTemporaryDir& home, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(editorEnvironment(home));
    process->setWorkingDirectory(home.path());
    process->start(QStringLiteral(VEXA_EDITOR_PATH), arguments);
    return process;
}

// Started through posix_spawn, not QProcess: Qt starts a child sharing this
// process's memory until it execs, and ThreadSanitizer's handling of that
// child then marks this whole process as a fork that may start no threads.
EditorRun runEditor(const QTemporaryDir& home, const QStringList& arguments, int timeoutMs) {
    EditorRun run;
    Pipe out, err;
    if (out.ends[0] < 0 || err.ends[0] < 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.ends[1], STDERR_FILENO);
    const QByteArray folder = home.path().toLocal8Bit();
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    CStrings argv(QStringList{QStringLiteral(VEXA_EDITOR_PATH)} + arguments);
    CStrings envp(editorEnvironment(home).toStringList());
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, argv.pointers[0], &actions, nullptr, argv.pointers.data(), envp.pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    out.closeEnd(1);
    err.closeEnd(1);
    if (spawned != 0) return run;

    QByteArray output, errors;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (true) {
        readReady({&out, &err}, {&output, &errors}, 50);
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            run.finished = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
    }
    // What the editor wrote just before it ended (a child it left may hold the pipes).
    while ((out.ends[0] >= 0 || err.ends[0] >= 0) && readReady({&out, &err}, {&output, &errors}, 1000)) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.lines = QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(errors);
    return run;
}

} // namespace vexa::test
