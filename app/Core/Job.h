#pragma once

#include "Core/UUID.h"
#include "app/Core/Task.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace vexa::app {

// The part of a job of several parts under way: the second of three files.
struct JobStep {
    QString name;
    int64_t number = 0;
    int64_t count = 0;
    bool operator==(const JobStep&) const = default;
};

// One long piece of work the model owns (an export, a media copy, an engine
// reading): what it is, how far it got and how it ended. Views show a job; closing a view
// changes nothing of it. Lives in the JobList, on the main thread.
class Job : public QObject {
    Q_OBJECT

  public:
    enum class Kind { exportMovie, mediaCopy, engineReading };
    enum class State { running, succeeded, failed, cancelled };

    Job(Kind kind, QString title, QString source, QObject* parent = nullptr);

    const UUID& id() const { return id_; }
    Kind kind() const { return kind_; }
    const QString& title() const { return title_; }
    // The view that asked for it ("edit:<ride id>", "timeline"…), which finds it again by this.
    const QString& source() const { return source_; }
    State state() const { return state_; }
    bool isRunning() const { return state_ == State::running; }
    // The fraction done while it runs and after it succeeded.
    std::optional<double> progress() const { return progress_; }
    // Which part runs now, for a job of several parts; none once it ended.
    const std::optional<JobStep>& step() const { return step_; }
    // Seconds since it started, for the time left; once it ended, how long it ran.
    double elapsed() const;
    // The file it made, once it succeeded.
    const QString& result() const { return result_; }
    // Why it failed.
    const QString& error() const { return error_; }
    // An export's preset; empty for other kinds.
    const std::string& presetID() const { return presetID_; }
    // Whether a view showed how it ended; a view opened later adopts only a
    // job that runs or ended unseen.
    bool seen() const { return seen_; }
    void markSeen() { seen_ = !isRunning(); }

    // Asks the work to stop; the job ends cancelled, and reports that come
    // after the request change nothing.
    void cancel();
    bool cancelRequested() const { return task_.stopRequested(); }
    // Notes the part the work has reached (main thread); ignored once it ends
    // or was asked to stop.
    void setStep(JobStep step);

  signals:
    void changed();
    void finished();

  private:
    friend class JobList;
    // What the running work reports, through the job list.
    void attach(Task task) { task_ = std::move(task); }
    void setPresetID(std::string id) { presetID_ = std::move(id); }
    void setProgress(double fraction);
    void succeed(QString result);
    void fail(QString error);
    void endCancelled();
    void end(State state);

    UUID id_ = UUID::random();
    Kind kind_;
    QString title_;
    QString source_;
    State state_ = State::running;
    std::optional<double> progress_ = 0.0;
    std::optional<JobStep> step_;
    QString result_;
    QString error_;
    std::string presetID_;
    bool seen_ = false;
    QElapsedTimer started_;
    std::optional<double> ranFor_;
    Task task_;
};

} // namespace vexa::app
