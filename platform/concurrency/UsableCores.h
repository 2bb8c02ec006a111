#pragma once

#include <string_view>
#include <vector>

namespace vexa::concurrency {

// The cores a process may keep busy: those its affinity mask allows (`taskset`,
// a container's cpuset), fewer where a cgroup CPU quota is tighter. Each
// quota rounds up to whole cores. Texts that cannot be read as a quota (empty,
// "max", garbage, a zero or negative figure) set no limit. Never below 1.
//   cgroupV2Max: the contents of each cpu.max on the way from the process's
//     cgroup to the root, e.g. "150000 100000" or "max 100000".
//   cfsQuota, cfsPeriod: cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us.
int usableCores(int affinityCores, const std::vector<std::string_view>& cgroupV2Max,
                std::string_view cfsQuota, std::string_view cfsPeriod);

// The same for this process, read from sched_getaffinity and /sys/fs/cgroup;
// worked out once.
int usableCores();

} // namespace vexa::concurrency
