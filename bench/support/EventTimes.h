#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaEnum>
#include <cstdio>

// The benchmarks' application: with VEXA_BENCH_EVENTS=N it prints every event
// whose handling took N ms or more, with its receiver and the events sent inside
// it, so a stall shows which handler it was spent in.
namespace vexa::bench {

class BenchApplication : public QApplication {
  public:
    BenchApplication(int& argc, char** argv)
        : QApplication(argc, argv), limitMs_(qEnvironmentVariableIntValue("VEXA_BENCH_EVENTS")) {
        clock_.start();
    }

    bool notify(QObject* receiver, QEvent* event) override {
        if (limitMs_ <= 0) return QApplication::notify(receiver, event);
        const qint64 start = clock_.nsecsElapsed();
        const auto type = event->type();
        ++depth_;
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        const double ms = double(clock_.nsecsElapsed() - start) / 1e6;
        if (ms >= limitMs_) {
            const QMetaObject& meta = QEvent::staticMetaObject;
            const char* name = meta.enumerator(meta.indexOfEnumerator("Type")).valueToKey(type);
            std::fprintf(stderr, "event %*s%.1f ms at %.0f ms: %s to %s \"%s\"\n", depth_ * 2, "", ms,
                         double(start) / 1e6, name ? name : "?", receiver->metaObject()->className(),
                         qPrintable(receiver->objectName()));
        }
        return handled;
    }

  private:
    int limitMs_;
    int depth_ = 0;
    QElapsedTimer clock_;
};

} // namespace vexa::bench
