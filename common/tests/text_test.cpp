// Names are cut to 61 characters and composed paths to 60 where stored.
#include "common/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// A value of 61 characters is where the two limits part: Text61 keeps it whole and Path60 drops
// the last character.
TEST(LimitedText, CutOnStore) {
  const std::string long_name(70, 'N');
  const struct {
    std::string value;
    size_t text61;
    size_t path60;
  } cases[] = {
      {"", 0, 0},
      {"PARK.DGT", 8, 8},
      {std::string(60, 'a'), 60, 60},
      {std::string(61, 'a'), 61, 60},
      {long_name, 61, 60},
  };
  for (const auto& c : cases) {
    Text61 t = c.value;
    Path60 p = c.value;
    EXPECT_EQ(t.size(), c.text61) << c.value.size();
    EXPECT_EQ(p.size(), c.path60) << c.value.size();
    EXPECT_EQ(t.str(), c.value.substr(0, c.text61));
    // Assignment has its own cut, apart from the constructors', so it is checked against the
    // constructed value.
    Text61 assigned;
    assigned = std::string_view(c.value);
    EXPECT_EQ(assigned.str(), t.str());
  }
}

TEST(LimitedText, ComposesAsText) {
  Text61 dir = "D:\\GIS\\";
  // Joining gives a plain std::string, so the result is not cut again until it is stored in a
  // limited type.
  EXPECT_EQ(dir + "vorn.exe", "D:\\GIS\\vorn.exe");
  EXPECT_EQ("Old file: " + Text61("t$1.vrn"), "Old file: t$1.vrn");
  EXPECT_TRUE(Text61("x") == "x");
  EXPECT_TRUE(Text61().empty());
}

}  // namespace
}  // namespace vorn
