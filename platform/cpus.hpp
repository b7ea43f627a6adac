#pragma once
// The CPUs this process may use: the ones its affinity mask allows, fewer
// when a cgroup v2 CPU quota (cpu.max of its cgroup or an ancestor) grants
// less time than that, and never less than one.
#include <sched.h>

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// The CPUs the process may use, found once (at the first call).
unsigned usable_cpus();

// The same, found now for the calling thread, from the system's files.
unsigned find_usable_cpus();

// The pieces, for tests.
// The CPUs set in `mask`.
unsigned cpus_in(const cpu_set_t& mask);
// The whole CPUs a cpu.max text grants ("150000 100000": quota and period
// in microseconds, rounded up: 2); nullopt for no limit ("max ...") or a text
// that is not one.
std::optional<unsigned> cpus_of_quota(std::string_view cpu_max);
// The tightest quota on the cgroup named in `proc_self_cgroup` (the text of
// /proc/self/cgroup; the v2 line "0::/path") and its ancestors, read from
// the cpu.max files under `cgroup_root` (normally /sys/fs/cgroup); nullopt
// when none limits it or the process is in no v2 cgroup.
std::optional<unsigned> cgroup_cpu_limit(const std::string& cgroup_root,
                                         std::string_view proc_self_cgroup);
// At least one, and no more than the quota grants.
unsigned usable_cpus_from(unsigned allowed, std::optional<unsigned> quota);

}  // namespace vorn
