// The CPUs the engine sizes its thread pools by: the affinity mask, a cgroup
// v2 quota on the process's cgroup or an ancestor, and the two together.
#include "platform/cpus.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "testsupport/support.hpp"

namespace vorn {
namespace {

using test::TempDir;

TEST(Cpus, QuotaTexts) {
  struct Case {
    const char* text;
    std::optional<unsigned> cpus;
  };
  const Case cases[] = {
      {"max 100000\n", std::nullopt},                           // no limit
      {"100000 100000\n", 1u},        {"150000 100000\n", 2u},  // part of a CPU counts as one
      {"50000 100000", 1u},                                     // less than one CPU still runs
      {"1200000 100000\n", 12u},      {"0 100000", std::nullopt}, {"100000 0", std::nullopt},
      {"100000", std::nullopt},       {"", std::nullopt},         {"12x 100000", std::nullopt},
      {"-5 100000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cpus_of_quota(c.text), c.cpus) << '"' << c.text << '"';
}

TEST(Cpus, TightestQuotaOfTheCgroupAndItsAncestors) {
  TempDir root;
  test::make_dirs(root / "user.slice/job/step");
  test::write_file(root / "user.slice/cpu.max", "300000 100000\n");
  test::write_file(root / "user.slice/job/cpu.max", "max 100000\n");
  test::write_file(root / "user.slice/job/step/cpu.max", "600000 100000\n");
  struct Case {
    const char* proc_self_cgroup;
    std::optional<unsigned> cpus;
  };
  const Case cases[] = {
      {"0::/user.slice/job/step\n", 3u},  // the ancestor's is the tighter
      {"0::/user.slice/job\n", 3u},
      {"0::/user.slice\n", 3u},
      {"0::/\n", std::nullopt},                         // the root has no cpu.max
      {"0::/elsewhere\n", std::nullopt},                // no file: no limit
      {"12:cpu,cpuacct:/user.slice\n", std::nullopt},   // cgroup v1 only
      {"1:name=systemd:/x\n0::/user.slice/job\n", 3u},  // a hybrid system
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cgroup_cpu_limit(root.path(), c.proc_self_cgroup), c.cpus) << c.proc_self_cgroup;
  test::write_file(root / "user.slice/job/step/cpu.max", "150000 100000\n");
  EXPECT_EQ(cgroup_cpu_limit(root.path(), "0::/user.slice/job/step\n"), 2u);
}

TEST(Cpus, MaskAndQuotaTogether) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  EXPECT_EQ(cpus_in(mask), 0u);
  for (int cpu : {0, 3, 9}) CPU_SET(cpu, &mask);
  EXPECT_EQ(cpus_in(mask), 3u);
  EXPECT_EQ(usable_cpus_from(12, std::nullopt), 12u);
  EXPECT_EQ(usable_cpus_from(12, 4u), 4u);
  EXPECT_EQ(usable_cpus_from(2, 4u), 2u);
  EXPECT_EQ(usable_cpus_from(0, std::nullopt), 1u);
}

TEST(Cpus, ARestrictedThreadFindsOneCpu) {
  // A thread of its own, so that the test's own mask stays.
  unsigned found = 0;
  int set = -1;
  std::thread t([&] {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) return;
    int first = 0;
    while (!CPU_ISSET(first, &mask)) ++first;
    CPU_ZERO(&mask);
    CPU_SET(first, &mask);
    set = sched_setaffinity(0, sizeof mask, &mask);
    found = find_usable_cpus();
  });
  t.join();
  ASSERT_EQ(set, 0);
  EXPECT_EQ(found, 1u);
  EXPECT_GE(usable_cpus(), 1u);
  EXPECT_LE(usable_cpus(), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace vorn
