#pragma once

#include "app/Core/Task.h"

#include <utility>

namespace vexa::app {

// Runs `work` as a quick task and hands the context and the result to `done`
// on the main thread, only while `context` lives. Being replaced by runTask.
template <class Context, class Work, class Done>
void runInBackground(Context* context, Work work, Done done) {
    runTask(context, std::move(work), [context, done = std::move(done)](auto outcome) mutable {
        if (outcome.value) done(context, std::move(*outcome.value));
    });
}

} // namespace vexa::app
