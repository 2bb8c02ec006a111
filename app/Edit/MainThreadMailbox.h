#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace vexa::app {

// Hands results from worker threads to a QObject on the main thread, and only while
// it lives: the owner closes the mailbox in its destructor, after which posts are
// dropped; what was already posted is discarded by Qt with the object. Workers keep
// the mailbox by shared pointer, never the owner itself.
class MainThreadMailbox {
  public:
    explicit MainThreadMailbox(QObject* target) : target_(target) {}

    static std::shared_ptr<MainThreadMailbox> to(QObject* target) {
        return std::make_shared<MainThreadMailbox>(target);
    }

    // Queues `call` on the target's thread; false once the mailbox is closed.
    bool post(std::function<void()> call) {
        std::lock_guard lock(mutex_);
        if (!target_) return false;
        QMetaObject::invokeMethod(target_, std::move(call), Qt::QueuedConnection);
        return true;
    }

    void close() {
        std::lock_guard lock(mutex_);
        target_ = nullptr;
    }

    bool isOpen() {
        std::lock_guard lock(mutex_);
        return target_ != nullptr;
    }

  private:
    std::mutex mutex_;
    QObject* target_;
};

} // namespace vexa::app
