#pragma once

#include "Core/CountCap.h"
#include "Core/JSONCoding.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vexa::app {

// Writes the user's defaults file behind the changes, so a dragged handle or
// slider never waits on the disk: the first change waits `delay` for others to
// join it, then the newest values are encoded, written atomically and synced
// off the main thread, unless the file holds them already, however laid out
// (rewrite, as for every stored kind).
// A write that fails stays due (the next change and flush() try again) and is
// reported once until a write succeeds.
class DefaultsWriter : public QObject {
    Q_OBJECT

  public:
    static constexpr int delayMilliseconds = 400;
    // The largest file the defaults read back; a larger text is not written.
    static constexpr size_t largestFile = 16 * 1024 * 1024;
    // The most entries of a list or object the defaults read: the longest
    // list a setting keeps (saved looks, bikes). The parser keeps one past,
    // so a list of millions is read past, not built.
    static constexpr std::size_t mostEntries = mostSaved;

    // The file's text: indented, or compact when indenting would make it too large.
    static std::string encoded(const JSON& values);

    // The file's whole contents as one object, made from values taken at a
    // change; it may run on another thread, so it holds its own copy of them.
    using Contents = std::function<JSON()>;

    // `snapshot` takes the values, quickly, on the main thread.
    DefaultsWriter(QString file, std::function<Contents()> snapshot);
    // Writes what is still due, silently.
    ~DefaultsWriter() override;

    // The values changed: a write is due.
    void changed();
    // Writes what is due now on the calling thread, after a write under way;
    // true when the file holds the newest values.
    bool flush();
    bool isDue() const { return written_ < version_; }
    // Never writes the file: it holds what could not be read nor kept aside,
    // or what no copy kept whole. Every write then fails, saying `why`.
    void hold(const QString& why);

  signals:
    // The first failure since the last good write: what failed and why.
    void writeFailed(QString message);

  private:
    struct Shared;
    struct Values {
        Contents contents;
        uint64_t version = 0;
    };
    struct Outcome {
        uint64_t version = 0; // 0: nothing was waiting
        QString error;        // empty when the write succeeded
    };
    // The values handed over last, if a write has not taken them yet.
    static Outcome writeNewest(Shared& shared);
    // `newest` itself, after a write under way; values handed over are dropped.
    static Outcome writeNow(Shared& shared, const Values& newest);
    static Outcome writeFile(const Shared& shared, const Values& values);
    void hand(uint64_t version);
    void writeBehind();
    void finished(const Outcome& outcome);

    std::shared_ptr<Shared> shared_;
    std::function<Contents()> snapshot_;
    QTimer timer_;
    uint64_t version_ = 0; // of the values, one up for every change
    uint64_t written_ = 0; // the newest version in the file
    bool reported_ = false;
};

} // namespace vexa::app
