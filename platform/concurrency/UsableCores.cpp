#include "platform/concurrency/UsableCores.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>
#include <utility>

namespace vexa::concurrency {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A whole positive number filling all of `text`, or nothing.
std::optional<int64_t> positiveNumber(std::string_view text) {
    text = trimmed(text);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

// Cores a quota of `quota` microseconds per `period` grants, rounded up.
std::optional<int64_t> quotaCores(std::optional<int64_t> quota, std::optional<int64_t> period) {
    if (!quota || !period) return std::nullopt;
    return *quota / *period + (*quota % *period != 0 ? 1 : 0);
}

std::optional<int64_t> cpuMaxCores(std::string_view cpuMax) {
    cpuMax = trimmed(cpuMax);
    const auto space = cpuMax.find_first_of(" \t");
    if (space == std::string_view::npos) return std::nullopt;
    return quotaCores(positiveNumber(cpuMax.substr(0, space)), positiveNumber(cpuMax.substr(space + 1)));
}

// At most 4 KB: a cgroup file is a line, and anything else is not one.
std::string smallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(4096, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return text;
}

// The process's cgroup folders: the v2 one and the v1 one holding the cpu
// controller, from /proc/self/cgroup ("0::/path", "4:cpu,cpuacct:/path").
struct CgroupPaths {
    std::string v2;
    std::string v1Cpu;
};

CgroupPaths cgroupPaths(std::string_view procSelfCgroup) {
    CgroupPaths paths;
    while (!procSelfCgroup.empty()) {
        const auto end = procSelfCgroup.find('\n');
        const std::string_view line = procSelfCgroup.substr(0, end);
        procSelfCgroup = end == std::string_view::npos ? std::string_view{} : procSelfCgroup.substr(end + 1);
        const auto first = line.find(':');
        const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        if (line.substr(0, first) == "0" && controllers.empty()) paths.v2 = path;
        for (std::string_view rest = controllers; !rest.empty();) {
            const auto comma = rest.find(',');
            if (rest.substr(0, comma) == "cpu") paths.v1Cpu = path;
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        }
    }
    return paths;
}

// Only relative paths below `root`: the file's text decides nothing outside it.
std::filesystem::path below(const std::filesystem::path& root, std::string_view path) {
    const std::filesystem::path relative = std::filesystem::path(path).relative_path().lexically_normal();
    if (relative.empty() || *relative.begin() == "..") return root;
    return root / relative;
}

// cgroup v1's quota and period: the cpu controller is mounted under one of two
// names, and inside a container the process's own folder is the mount itself.
std::pair<std::string, std::string> cfsFiles(const std::filesystem::path& root, std::string_view cgroup) {
    for (const char* mount : {"cpu,cpuacct", "cpu"}) {
        for (const auto& folder : {below(root / mount, cgroup), root / mount}) {
            std::string quota = smallFile(folder / "cpu.cfs_quota_us");
            std::string period = smallFile(folder / "cpu.cfs_period_us");
            if (quotaCores(positiveNumber(quota), positiveNumber(period))) return {quota, period};
        }
    }
    return {};
}

int affinityCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

int readUsableCores() {
    const std::filesystem::path root = "/sys/fs/cgroup";
    const CgroupPaths paths = cgroupPaths(smallFile("/proc/self/cgroup"));
    // Every level up to the root may hold a quota; the tightest one counts.
    std::vector<std::string> texts;
    for (std::filesystem::path folder = below(root, paths.v2);; folder = folder.parent_path()) {
        texts.push_back(smallFile(folder / "cpu.max"));
        if (folder == root || !folder.has_relative_path()) break;
    }
    const auto [quota, period] = cfsFiles(root, paths.v1Cpu);
    return usableCores(affinityCores(), std::vector<std::string_view>(texts.begin(), texts.end()), quota,
                       period);
}

} // namespace

int usableCores(int affinityCores, const std::vector<std::string_view>& cgroupV2Max,
                std::string_view cfsQuota, std::string_view cfsPeriod) {
    int64_t cores = std::max(affinityCores, 1);
    for (const auto text : cgroupV2Max)
        if (const auto limit = cpuMaxCores(text)) cores = std::min(cores, *limit);
    if (const auto limit = quotaCores(positiveNumber(cfsQuota), positiveNumber(cfsPeriod)))
        cores = std::min(cores, *limit);
    return static_cast<int>(std::max<int64_t>(cores, 1));
}

int usableCores() {
    static const int cores = readUsableCores();
    return cores;
}

} // namespace vexa::concurrency
