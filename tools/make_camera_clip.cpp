// Writes a short camera recording with a GPMF telemetry track, for trying the
// editor and the readers by hand.
//
//   make_camera_clip <folder> [--duration s] [--chapter s] [--fps n[/d]]
//                    [--size WxH] [--speed m/s] [--lean degrees] [--recording n]
//                    [--no-video] [--gps9]
//   make_camera_clip --help
#include "support/CameraClip.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

void printUsage(std::FILE* to) {
    std::fprintf(
        to, "usage: make_camera_clip <folder> [--duration s] [--chapter s] [--fps n[/d]] [--size WxH]\n"
            "                        [--speed m/s] [--lean degrees] [--recording n] [--no-video] [--gps9]\n");
}

int usage() {
    printUsage(stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help") {
            printUsage(stdout);
            return 0;
        }
    }
    // An option where the folder belongs is a slip, never a folder to fill.
    if (argc < 2 || argv[1][0] == '-') return usage();
    vexa::test::CameraClipOptions options;
    const std::filesystem::path folder = argv[1];
    try {
        for (int i = 2; i < argc; ++i) {
            const std::string flag = argv[i];
            if (flag == "--no-video") {
                options.video = false;
                continue;
            }
            if (flag == "--gps9") {
                options.gps9 = true;
                continue;
            }
            if (i + 1 >= argc) return usage();
            const std::string value = argv[++i];
            if (flag == "--duration")
                options.duration = std::stod(value);
            else if (flag == "--chapter")
                options.chapterDuration = std::stod(value);
            else if (flag == "--speed")
                options.speed = std::stod(value);
            else if (flag == "--recording")
                options.recordingNumber = std::stoi(value);
            else if (flag == "--fps") {
                const auto slash = value.find('/');
                options.frameRateNumerator = std::stoi(value.substr(0, slash));
                options.frameRateDenominator =
                    slash == std::string::npos ? 1 : std::stoi(value.substr(slash + 1));
            } else if (flag == "--size") {
                const auto x = value.find('x');
                if (x == std::string::npos) return usage();
                options.width = std::stoi(value.substr(0, x));
                options.height = std::stoi(value.substr(x + 1));
            } else if (flag == "--lean") {
                // Swings from side to side every 8 s.
                const double amplitude = std::stod(value);
                options.leanDegrees = [amplitude](double t) {
                    return amplitude * std::sin(t * 2 * 3.14159265358979 / 8);
                };
            } else {
                return usage();
            }
        }
        std::filesystem::create_directories(folder);
        for (const auto& file : vexa::test::writeCameraClip(folder, options))
            std::printf("%s\n", file.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_camera_clip: %s\n", error.what());
        return 1;
    }
    return 0;
}
