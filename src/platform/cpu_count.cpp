#include "platform/cpu_count.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace gridwork {

namespace {

unsigned affinity_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // A machine of more processors than a cpu_set_t holds is counted whole.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::thread::hardware_concurrency();
  return static_cast<unsigned>(CPU_COUNT(&set));
}

std::optional<uint64_t> number(std::string_view text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The process's control group under the unified hierarchy, as "/a/b", or
// none without one.
std::optional<std::string> own_cgroup() {
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    if (line.starts_with("0::/")) return line.substr(3);
  }
  return std::nullopt;
}

// A quota may be set on any group above the process's own, and the
// smallest holds.
std::optional<unsigned> quota_cpus() {
  std::optional<std::string> group = own_cgroup();
  if (!group) return std::nullopt;
  std::optional<unsigned> smallest;
  for (;;) {
    std::ifstream file("/sys/fs/cgroup" + *group + (group->ends_with('/') ? "" : "/") + "cpu.max");
    std::string text;
    if (std::getline(file, text)) {
      if (std::optional<unsigned> cpus = cpu_quota(text))
        smallest = std::min(smallest.value_or(*cpus), *cpus);
    }
    if (*group == "/") return smallest;
    group->erase(std::max<size_t>(group->rfind('/'), 1));
  }
}

}  // namespace

std::optional<unsigned> cpu_quota(std::string_view cpu_max) {
  const size_t space = cpu_max.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::optional<uint64_t> quota = number(cpu_max.substr(0, space));
  const std::optional<uint64_t> period = number(cpu_max.substr(space + 1));
  if (!quota || !period || *quota == 0 || *period == 0) return std::nullopt;
  return static_cast<unsigned>(std::min<uint64_t>((*quota + *period - 1) / *period, UINT32_MAX));
}

unsigned usable_cpus() {
  unsigned cpus = std::max(1u, affinity_cpus());
  if (std::optional<unsigned> quota = quota_cpus()) cpus = std::min(cpus, *quota);
  return cpus;
}

}  // namespace gridwork
