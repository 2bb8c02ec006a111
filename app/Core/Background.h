#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <utility>

namespace vexa::app {

// Runs `work` on the thread pool and hands the context and the result to
// `done` on the main thread, only while `context` still lives. The result
// travels through the application object, so a context destroyed meanwhile is
// never touched; completions get the context as an argument instead of
// capturing it.
template <class Context, class Work, class Done>
void runInBackground(Context* context, Work work, Done done) {
    QPointer<Context> guard(context);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard = std::move(guard), done = std::move(done), result = std::move(result)]() mutable {
                if (guard) done(guard.data(), std::move(result));
            },
            Qt::QueuedConnection);
    });
}

} // namespace vexa::app
