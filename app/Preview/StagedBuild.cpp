#include "app/Preview/StagedBuild.h"

#include <QTimer>
#include <utility>

namespace vexa::app {

StagedBuild::StagedBuild(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    // A timer, not a posted call: the loop's other timers and its painting get
    // their turn between two stages.
    timer_->setSingleShot(true);
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, &StagedBuild::runNext);
}

void StagedBuild::add(std::function<void()> stage) {
    stages_.push_back(std::move(stage));
    if (!timer_->isActive()) timer_->start();
}

void StagedBuild::finish() {
    timer_->stop();
    while (!stages_.empty())
        runNext();
}

void StagedBuild::runNext() {
    if (stages_.empty()) return;
    auto stage = std::move(stages_.front());
    stages_.pop_front();
    stage();
    if (!stages_.empty() && !timer_->isActive()) timer_->start();
}

} // namespace vexa::app
