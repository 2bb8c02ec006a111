#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

// A watchdog for the main thread: while its heartbeat is older than the limit,
// a second thread samples the main thread's stack every few milliseconds (a
// signal handler takes the backtrace), and when the stall ends it prints how
// long it lasted and the stacks seen, most frequent first. The benchmarks
// turn it on with VEXA_BENCH_STACKS=1 and beat it from their 2 ms timer.
namespace vexa::bench {

class StallStacks {
  public:
    static constexpr int depth = 48;

    // To be made on the thread to watch.
    explicit StallStacks(double limitMs = 50) : limit_(limitMs), target_(pthread_self()), start_(now()) {
        void* warm[1];
        backtrace(warm, 1); // loads what backtrace needs before a signal handler calls it
        struct sigaction action {};
        action.sa_handler = [](int) {
            Sample& sample = current();
            sample.frames = backtrace(sample.stack, depth);
            sample.taken.store(true, std::memory_order_release);
        };
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGUSR2, &action, nullptr);
        beat();
        watcher_ = std::thread([this] { watch(); });
    }

    ~StallStacks() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        watcher_.join();
    }

    StallStacks(const StallStacks&) = delete;
    StallStacks& operator=(const StallStacks&) = delete;

    // The watched thread is alive and answering.
    void beat() { lastBeat_.store(now(), std::memory_order_release); }

  private:
    struct Sample {
        void* stack[depth];
        int frames = 0;
        std::atomic<bool> taken{false};
    };

    static Sample& current() {
        static Sample sample;
        return sample;
    }

    static int64_t now() {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    static std::string frameName(void* address) {
        Dl_info info{};
        if (!dladdr(address, &info) || !info.dli_fname) return "?";
        char text[64];
        std::snprintf(
            text, sizeof text, "+0x%lx",
            static_cast<unsigned long>(static_cast<char*>(address) - static_cast<char*>(info.dli_fbase)));
        std::string module = info.dli_fname;
        module = module.substr(module.rfind('/') + 1);
        if (!info.dli_sname) return module + text;
        int status = 0;
        std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
        std::string name = status == 0 && demangled ? demangled.get() : info.dli_sname;
        if (name.size() > 160) name = name.substr(0, 157) + "...";
        return name + "  (" + module + text + ")";
    }

    void report(int64_t stallStart, int64_t stalledUs, const std::map<std::vector<void*>, int>& stacks) {
        std::vector<std::pair<int, const std::vector<void*>*>> ordered;
        for (const auto& [stack, count] : stacks)
            ordered.push_back({count, &stack});
        std::sort(ordered.begin(), ordered.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        std::fprintf(stderr, "== main thread stalled %.0f ms from %.0f ms; %zu stacks sampled\n",
                     stalledUs / 1000.0, (stallStart - start_) / 1000.0, stacks.size());
        for (const auto& [count, stack] : ordered) {
            std::fprintf(stderr, "-- seen %d times\n", count);
            // The first frames are the signal handler's own.
            for (size_t i = 2; i < stack->size(); ++i)
                std::fprintf(stderr, "   %s\n", frameName((*stack)[i]).c_str());
        }
        std::fflush(stderr);
    }

    void watch() {
        std::unique_lock lock(mutex_);
        std::map<std::vector<void*>, int> stacks;
        int64_t stallStart = 0;
        while (!stopping_) {
            wake_.wait_for(lock, std::chrono::milliseconds(5));
            const int64_t beat = lastBeat_.load(std::memory_order_acquire);
            const int64_t since = now() - beat;
            if (since > static_cast<int64_t>(limit_ * 1000)) {
                stallStart = beat;
                Sample& sample = current();
                sample.taken.store(false, std::memory_order_relaxed);
                pthread_kill(target_, SIGUSR2);
                for (int i = 0; i < 200 && !sample.taken.load(std::memory_order_acquire); ++i)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                if (sample.taken.load(std::memory_order_acquire))
                    ++stacks[std::vector<void*>(sample.stack, sample.stack + sample.frames)];
            } else if (!stacks.empty()) {
                report(stallStart, beat - stallStart, stacks);
                stacks.clear();
            }
        }
    }

    double limit_;
    pthread_t target_;
    int64_t start_;
    std::atomic<int64_t> lastBeat_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread watcher_;
};

} // namespace vexa::bench
