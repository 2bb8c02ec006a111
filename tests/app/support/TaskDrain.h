#pragma once

#include "app/Core/Task.h"

#include <QCoreApplication>

namespace vexa::app::test {

// Runs every task to its end and hands over every outcome, including those of
// tasks the outcomes start, so a test counts what arrived instead of waiting.
inline void drainTasks() {
    do {
        waitForTasks();
        QCoreApplication::sendPostedEvents();
    } while (pendingTasks() > 0);
}

} // namespace vexa::app::test
