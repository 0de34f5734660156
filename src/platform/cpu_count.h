#pragma once
// How many processors the process can keep busy at once: those it may run
// on (taskset, a container's cpuset), and no more than its control group's
// processor quota allows (a container limited to 2.5 processors gets 3).
#include <optional>
#include <string_view>

namespace gridwork {

// At least 1; read from the system each time.
unsigned usable_cpus();

// The processors a cgroup v2 "cpu.max" text allows ("quota period",
// rounded up), or none for "max" or a text that is neither.
std::optional<unsigned> cpu_quota(std::string_view cpu_max);

}  // namespace gridwork
