/*
 * Supplies the read and track functions of an EngineJobs::Work that a test steers from outside.
 * Both hold the mutex-guarded state through a shared_ptr, so a read still under way can outlast
 * the fake. send queues a step and wakes the reads; each read loops, taking the first step meant
 * for it, until a success, a failure or a stop ends it. Tracking waits for nothing and returns a
 * flat reading.
 */
#include "FakeEngineWork.h"

#include <QTest>
#include <algorithm>
#include <stdexcept>

namespace vexa::app::test {

FakeEngineWork::FakeEngineWork() : shared_(std::make_shared<Shared>()) {}

EngineJobs::Work FakeEngineWork::work() const {
    auto shared = shared_;
    EngineJobs::Work work;
    work.read = [shared](const Ride& ride, const EngineProfile& bike, std::stop_token stop,
                         const Progress& progress) -> std::shared_ptr<const EngineEvidence> {
        std::unique_lock lock(shared->lock);
        const size_t index = shared->reads.size();
        shared->reads.push_back(ride.name());
        ++shared->running;
        // Counts the read out however it ends, by return or exception.
        struct Leave {
            Shared& shared;
            ~Leave() { --shared.running; }
        } leave{*shared};
        // With a step for read 1 queued ahead of an open one, read 0 passes over the first and
        // takes the second.
        const auto mine = [&] {
            return std::find_if(shared->steps.begin(), shared->steps.end(),
                                [&](const auto& step) { return !step.first || *step.first == index; });
        };
        const auto waiting = [&] { return mine() != shared->steps.end(); };
        for (;;) {
            // A step already queued wins over a stop: the wait returns false only when a stop is
            // requested and no step fits.
            const bool ready = shared->ignoreStops ? (shared->changed.wait(lock, waiting), true)
                                                   : shared->changed.wait(lock, stop, waiting);
            if (!ready) throw Cancelled();
            const auto found = mine();
            Step step = std::move(found->second);
            shared->steps.erase(found);
            if (const double* fraction = std::get_if<double>(&step)) {
                // The callback runs unlocked, so it may call the fake's own methods without
                // deadlock. The queue can change meanwhile, which is why the loop searches it
                // afresh.
                lock.unlock();
                progress(*fraction);
                lock.lock();
                continue;
            }
            if (const Fail* failure = std::get_if<Fail>(&step)) throw std::runtime_error(failure->message);
            auto evidence = std::make_shared<EngineEvidence>();
            evidence->duration = 60;
            evidence->pulsesPerRev = bike.pulsesPerRev();
            evidence->rpmRange = {shared->low, shared->high};
            return evidence;
        }
    };
    work.track = [shared](const EngineEvidence& evidence, const EngineProfile& bike,
                          const EngineTuning& tuning) {
        {
            const std::lock_guard lock(shared->lock);
            ++shared->tracks;
        }
        EngineAnalysis reading;
        reading.profile = bike;
        reading.tuning = tuning;
        reading.duration = evidence.duration;
        reading.rate = 10;
        // The 60 seconds of the evidence at 10 samples a second give 600 entries, and each series
        // below takes the same length.
        reading.rpm.assign(size_t(evidence.duration * 10), 4000);
        reading.confidence.assign(reading.rpm.size(), 80);
        reading.source.assign(reading.rpm.size(), 1);
        reading.line.assign(reading.rpm.size(), -1);
        reading.speed.assign(reading.rpm.size(), -1);
        return reading;
    };
    return work;
}

void FakeEngineWork::send(Step step, std::optional<size_t> read) {
    {
        const std::lock_guard lock(shared_->lock);
        shared_->steps.emplace_back(read, std::move(step));
    }
    // Wakes every read, since a single wake could go to one the step is not meant for.
    shared_->changed.notify_all();
}

// Takes effect at a read's next wait; one already waiting with its stop token still ends on a
// stop.
void FakeEngineWork::ignoreStops() {
    const std::lock_guard lock(shared_->lock);
    shared_->ignoreStops = true;
}

void FakeEngineWork::coverRange(double low, double high) {
    const std::lock_guard lock(shared_->lock);
    shared_->low = low;
    shared_->high = high;
}

std::vector<std::string> FakeEngineWork::reads() const {
    const std::lock_guard lock(shared_->lock);
    return shared_->reads;
}

int FakeEngineWork::running() const {
    const std::lock_guard lock(shared_->lock);
    return shared_->running;
}

int FakeEngineWork::tracks() const {
    const std::lock_guard lock(shared_->lock);
    return shared_->tracks;
}

// Gives up after 20 seconds and returns false.
bool FakeEngineWork::waitForReads(size_t count) const {
    return QTest::qWaitFor([&] { return reads().size() >= count; }, 20000);
}

EngineProfile fakeBike(const std::string& name, double idle, double max) {
    EngineProfile bike;
    bike.id = UUID::random();
    bike.name = name;
    bike.cycle = EngineProfile::Cycle::twoStroke;
    bike.cylinders = 1;
    bike.idleRPM = idle;
    bike.maxRPM = max;
    return bike;
}

} // namespace vexa::app::test
