/*
 * Spawns a child program and gathers its standard output and error through two pipes into growing
 * buffers. No thread reads in the background: bytes move only while a caller is inside isRunning,
 * waitForExit, readLine, output or errors, so a child that fills a pipe blocks until one of these
 * runs. The exit code is stored once, by reap, and from then on the pid is neither signalled nor
 * waited for. runEditor sees one editor run through to its end, while startEditor hands back the
 * program still running.
 */
#include "EditorProcess.h"

#include <QProcessEnvironment>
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

// Inherited variables stay, except that these names are replaced if already set. The runtime
// folder is `home` itself, which exists; the other folders are only named here, not created.
QStringList editorEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", home.path());
    environment.insert("XDG_VIDEOS_DIR", home.filePath("Videos"));
    environment.insert("XDG_PICTURES_DIR", home.filePath("Pictures"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment.toStringList();
}

// NUL-terminated copies and the pointer array posix_spawn takes.
struct CStrings {
    explicit CStrings(const QStringList& strings) {
        for (const QString& string : strings)
            bytes.push_back(string.toLocal8Bit());
        // The pointers lead into `bytes`, so they hold only while this object lives and `bytes` is
        // left unchanged.
        for (QByteArray& b : bytes)
            pointers.push_back(b.data());
        // The null entry is how posix_spawn finds the end of either array, even an empty one.
        pointers.push_back(nullptr);
    }
    std::vector<QByteArray> bytes;
    std::vector<char*> pointers;
};

struct Pipe {
    std::array<int, 2> ends{-1, -1};
    Pipe() {
        // Close-on-exec keeps the original descriptors out of the spawned program; the copies dup2
        // makes there do not inherit the flag.
        if (::pipe2(ends.data(), O_CLOEXEC) != 0) ends = {-1, -1};
    }
    ~Pipe() {
        for (int end : ends)
            if (end >= 0) ::close(end);
    }
    // The -1 keeps the destructor from closing the descriptor again and makes poll skip the entry.
    void closeEnd(int i) {
        if (ends[i] >= 0) ::close(ends[i]);
        ends[i] = -1;
    }
};

} // namespace

struct RunningProgram::Pipes {
    Pipe out, err;
};

RunningProgram::RunningProgram(const QString& program, const QStringList& arguments,
                               const QStringList& environment, const QString& folder)
    : pipes_(std::make_unique<Pipes>()) {
    Pipe& out = pipes_->out;
    Pipe& err = pipes_->err;
    if (out.ends[0] < 0 || err.ends[0] < 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.ends[1], STDERR_FILENO);
    const QByteArray directory = folder.toLocal8Bit();
    // The file actions run in the child before it executes the program, so this process keeps its
    // own folder.
    if (!folder.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    CStrings argv(QStringList{program} + arguments);
    CStrings envp(environment);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, argv.pointers[0], &actions, nullptr, argv.pointers.data(), envp.pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, read would never see the end of the stream after the
    // child is gone.
    out.closeEnd(1);
    err.closeEnd(1);
    if (spawned == 0) pid_ = pid;
}

RunningProgram::~RunningProgram() {
    kill();
}

// Takes at most one buffer from each pipe per call, so callers repeat it until it returns false.
// Reaching the end of a stream also counts as true; with both pipes closed it returns false at
// once, without waiting.
bool RunningProgram::read(int timeoutMs) {
    std::array<Pipe*, 2> pipes{&pipes_->out, &pipes_->err};
    std::array<QByteArray*, 2> into{&output_, &errors_};
    std::array<pollfd, 2> fds{};
    for (int i = 0; i < 2; ++i)
        fds[i] = {pipes[i]->ends[0], POLLIN, 0};
    if (fds[0].fd < 0 && fds[1].fd < 0) return false;
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return false;
    for (int i = 0; i < 2; ++i) {
        // A hang-up is read like data: the bytes left in the pipe come first, then a read of 0,
        // which closes our end.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[65536];
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0)
            into[i]->append(buffer, got);
        else if (got == 0 || errno != EINTR)
            pipes[i]->closeEnd(0);
    }
    return true;
}

// With WNOHANG a child still running makes waitpid return 0, and the exit code stays empty; with 0
// the call blocks until the child ends.
void RunningProgram::reap(int options) {
    if (pid_ <= 0 || exitCode_) return;
    int status = 0;
    if (::waitpid(pid_, &status, options) != pid_) return;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool RunningProgram::isRunning() {
    while (read(0)) {
    }
    reap(WNOHANG);
    return started() && !exitCode_;
}

// Waits in slices of at most 50 ms, so that an exit is noticed even when no output announces it.
std::optional<int> RunningProgram::waitForExit(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (isRunning() && std::chrono::steady_clock::now() < deadline)
        read(50);
    if (isRunning()) return std::nullopt;
    // What it wrote just before it ended (a child it left may hold the pipes).
    while (read(1000)) {
    }
    // Still empty when the program never started.
    return exitCode_;
}

// Keeps the newline in the line and moves only lineStart_, so output() still holds everything.
// With "ab\ncd" read so far it returns "ab\n" and sets lineStart_ to 3; "cd" is not returned until
// its newline comes.
std::optional<QByteArray> RunningProgram::readLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const qsizetype end = output_.indexOf('\n', lineStart_);
        if (end >= 0) {
            const QByteArray line = output_.mid(lineStart_, end + 1 - lineStart_);
            lineStart_ = end + 1;
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || (!read(int(left.count())) && !isRunning())) return std::nullopt;
    }
}

void RunningProgram::kill() {
    // A reaped pid may already belong to another process, so no signal is sent once the exit code
    // is known.
    if (pid_ <= 0 || exitCode_) return;
    ::kill(pid_, SIGKILL);
    reap(0);
}

const QByteArray& RunningProgram::output() {
    isRunning();
    return output_;
}

const QByteArray& RunningProgram::errors() {
    isRunning();
    return errors_;
}

QString editorProgram() {
    return QStringLiteral(VEXA_EDITOR_PATH);
}

EditorRun runEditor(const QTemporaryDir& home, const QStringList& arguments, int timeoutMs) {
    EditorRun run;
    RunningProgram editor(editorProgram(), arguments, editorEnvironment(home), home.path());
    if (!editor.started()) return run;
    const auto exitCode = editor.waitForExit(timeoutMs);
    // Does nothing after a normal end; after a timeout it ends the editor, so the output below is
    // final. `finished` then tells a timeout from a death by signal, as both give -1.
    editor.kill();
    run.finished = exitCode.has_value();
    run.exitCode = exitCode.value_or(-1);
    run.lines = QString::fromUtf8(editor.output()).split('\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(editor.errors());
    return run;
}

std::unique_ptr<RunningProgram> startEditor(const QTemporaryDir& home, const QStringList& arguments) {
    return std::make_unique<RunningProgram>(editorProgram(), arguments, editorEnvironment(home), home.path());
}

} // namespace vexa::test
