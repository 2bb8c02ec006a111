// Draws the full overlay of a real ride (all nineteen widget kinds) for 600
// consecutive frame times at 1080p and at 4K, on the calling thread alone.
// Targets: under 4 ms a frame at 1920 × 1080 and under 12 ms at 3840 × 2160.
#include "support/RideOverlay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Figures {
    double mean = 0;
    double p95 = 0;
    size_t widgets = 0;
};

Figures measure(int width, int height) {
    using Clock = std::chrono::steady_clock;
    const auto overlay = vexa::test::realRideOverlay(width, height, 1200, 600);
    const double frame = 1.0 / 30;
    overlay.renderer->render(0); // faces drawn once per composition, as in an export
    std::vector<double> times;
    size_t widgets = 0;
    for (int i = 0; i < 600; ++i) {
        const auto start = Clock::now();
        // The compositor lets go of a frame's widgets before it asks for the next.
        widgets = overlay.renderer->render(1 + i * frame).size();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    double sum = 0;
    for (double t : times)
        sum += t;
    std::sort(times.begin(), times.end());
    return {sum / times.size(), times[times.size() * 95 / 100], widgets};
}

bool report(const char* name, const Figures& figures, double target) {
    const double budget = 1000.0 / 30;
    std::printf("  %s: mean %.2f ms, p95 %.2f ms a frame (%zu widgets); %.1f %% of a 30 fps frame; target < "
                "%.0f ms%s\n",
                name, figures.mean, figures.p95, figures.widgets, 100 * figures.mean / budget, target,
                figures.mean < target ? "" : "  MISSED");
    return figures.mean < target;
}

} // namespace

int main() {
    std::printf("full overlay of a real ride, 600 consecutive frames, one core:\n");
    const bool hd = report("1920x1080", measure(1920, 1080), 4);
    const bool uhd = report("3840x2160", measure(3840, 2160), 12);
    return hd && uhd ? 0 : 1;
}
