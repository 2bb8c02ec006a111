#pragma once

namespace vexa::app {

// What `vexa-editor --help` prints: the launch options, grouped as the launch
// task runs them.
const char* launchUsage();

} // namespace vexa::app
