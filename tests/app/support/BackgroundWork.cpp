#include "BackgroundWork.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace vexa::test {

void drainBackgroundWork() {
    QThreadPool& pool = *QThreadPool::globalInstance();
    do {
        pool.waitForDone();
        // Replies may start more work.
        QCoreApplication::sendPostedEvents();
    } while (pool.activeThreadCount() > 0);
}

} // namespace vexa::test
