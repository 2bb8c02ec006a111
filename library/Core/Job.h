#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <type_traits>

namespace vexa {

// How every long library call runs (loading a ride, reading a song, the engine
// sound, lining up an activity, building a composition, exporting):
//
//     Result call(inputs…, std::stop_token stop = {}, const Progress& progress = {});
//
// - The inputs come first, then the stop token, then the progress.
// - It returns its result. An empty answer (std::nullopt, an empty list) means
//   the data held nothing to find; it never means the call was stopped.
// - Once `stop` is requested it throws `Cancelled`, soon: callers treat that as
//   silent and show nothing.
// - Every other failure is an exception whose text for a person is
//   `describe(std::current_exception())` (Core/ErrorText.h).
// - `progress` gets fractions from 0 to 1, never smaller than the one before,
//   thinned out, from whichever thread does the work but never from two at
//   once. A call that succeeds ends with exactly 1.
// - Calls run on the caller's thread, or wait for the worker pool's tasks they
//   start; none returns while work of its own still runs.

// The outcome of a call whose stop token was requested.
class Cancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Throws Cancelled once `stop` has been requested.
void throwIfStopped(const std::stop_token& stop);

// A job's progress reporter. Wraps the caller's function and keeps the promise
// above: values are clamped to 0...1 (NaN is dropped), a value below the last
// one reported is not passed on, calls closer than a five-hundredth to the last
// one are left out (except 1), and a lock keeps two threads from calling the
// function at once. Copies share that state, so a job can hand copies to its
// workers. The function must not call the same reporter again.
class Progress {
  public:
    using Function = std::function<void(double)>;

    Progress() = default;
    template <typename F>
    requires(std::invocable<F&, double> && !std::same_as<std::remove_cvref_t<F>, Progress>)
        Progress(F&& function)
        : Progress(Function(std::forward<F>(function)), 0.0, 1.0) {}

    // Reports the fraction done of this job (or of this part, see part()).
    void operator()(double fraction) const;

    // A reporter for one stage of the job that covers `from`...`to` of it: its
    // 0...1 maps onto that span. Stages are reported one after another.
    Progress part(double from, double to) const;

    explicit operator bool() const { return state_ != nullptr; }

  private:
    struct State;
    Progress(Function function, double from, double to);

    std::shared_ptr<State> state_;
    double from_ = 0;
    double to_ = 1;
};

} // namespace vexa
