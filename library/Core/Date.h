#pragma once

#include <chrono>

namespace vexa {

// UTC instants carried by telemetry and activities.
using Date = std::chrono::sys_time<std::chrono::duration<double>>;

} // namespace vexa
