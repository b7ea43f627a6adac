/*
 * Checks that parse_command_line turns a list of arguments, given without a program name, into
 * options and a help flag, and that it throws std::invalid_argument for a faulty list.
 */
#include "sampledata/command_line.hpp"

#include <gtest/gtest.h>

namespace vorn::sample {
namespace {

TEST(SampleCommandLine, ReadsOptionsAndTheDirectory) {
  // The directory stands between options, so its place in the list must not matter.
  CommandLine cl = parse_command_line({"--radius", "400", "out", "--margin", "250.5", "--overedge",
                                       "0", "--collar", "100", "--full", "--sheets-only"});
  EXPECT_EQ(cl.options.root, "out");
  EXPECT_EQ(cl.options.area_radius, 400);
  EXPECT_EQ(cl.options.margin, 250.5);
  EXPECT_EQ(cl.options.overedge, 0);
  EXPECT_EQ(cl.options.collar, 100);
  EXPECT_TRUE(cl.options.full_sheets);
  EXPECT_TRUE(cl.options.sheets_only);
  EXPECT_FALSE(cl.help);

  CommandLine defaults = parse_command_line({"dir"});
  // Compared with a fresh Options, so a changed default radius needs no edit here.
  EXPECT_EQ(defaults.options.area_radius, Options{}.area_radius);
  EXPECT_FALSE(defaults.options.full_sheets);
  EXPECT_FALSE(defaults.options.sheets_only);
  // Help needs no directory, although an empty list is refused.
  EXPECT_TRUE(parse_command_line({"--help"}).help);
}

TEST(SampleCommandLine, RefusesFaultyArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {},                         // no directory
      {"a", "b"},                 // two directories
      {"--radius"},               // value missing
      {"--radius", "9x", "out"},  // not a number
      {"--margin", "", "out"},    // empty number
      {"--colour", "3", "out"},   // unknown option
  };
  for (const auto& args : cases) {
    std::string joined;
    // Brackets keep an empty argument visible in the failure message: "[--margin] [] [out] ".
    for (const auto& a : args) joined += "[" + a + "] ";
    EXPECT_THROW(parse_command_line(args), std::invalid_argument) << joined;
  }
}

}  // namespace
}  // namespace vorn::sample
