#pragma once

#include "app/Core/Job.h"
#include "app/Core/JobList.h"

namespace vexa::app::test {

// Starts a media copy job whose work names `step`, reports `fraction` and then
// holds its thread until it is asked to stop, like the copy of a large card.
// The step reaches the job before the progress.
Job* startHeldCopy(JobList& jobs, JobStep step, double fraction);

} // namespace vexa::app::test
