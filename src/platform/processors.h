#pragma once

namespace tolvane::platform {

// The processors this process may run on: those of its affinity mask where the system keeps one
// (a `taskset`, a container's or a job's limit), else those of the machine; at least 1.
unsigned usable_processors();

}  // namespace tolvane::platform
