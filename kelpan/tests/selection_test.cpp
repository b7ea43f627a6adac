// Quarter-quad selection: the area tests, overlap sizes, the order of the
// list and the removal of covered slivers.
#include "kelpan/selection.hpp"

#include <gtest/gtest.h>

#include "kelpan/doq_header.hpp"
#include "kelpan/tests/kelpan_fixture.hpp"
#include "testsupport/captured_state.hpp"
#include "testsupport/support.hpp"

namespace vorn::kelpan {
namespace {

using Capture = vorn::test::CapturedState<KelpanState>;

// The order is west, south, east, north, as in the brace lists given to set_sheet_box;
// quad_envelope differs, holding both eastings before both northings.
void set_area(KelpanState& s, int32_t x_min, int32_t y_min, int32_t x_max, int32_t y_max) {
  s.aoi_extent = {x_min, y_min, x_max, y_max};
}

struct RangeCase {
  const char* what;
  AoiExtent area;
  bool meets;
};

// The four misses lie one metre past an edge while touching an edge counts as meeting, so a strict
// comparison and a one-metre margin would both fail here.
TEST(QuadIntersectsArea, ClosedIntervalsInBothDirections) {
  // The quad's envelope: eastings 1000..2000, northings 5000..6000.
  const RangeCase cases[] = {
      {"area inside the quad", {1200, 5200, 1800, 5800}, true},
      {"quad inside the area", {0, 4000, 3000, 7000}, true},
      {"x_max touches the least easting", {500, 5200, 1000, 5800}, true},
      {"x_min touches the greatest easting", {2000, 5200, 2500, 5800}, true},
      {"y_max touches the least northing", {1200, 4000, 1800, 5000}, true},
      {"west of the quad", {500, 5200, 999, 5800}, false},
      {"east of the quad", {2001, 5200, 2500, 5800}, false},
      {"south of the quad", {1200, 4000, 1800, 4999}, false},
      {"north of the quad", {1200, 6001, 1800, 7000}, false},
      {"overlapping the north-east corner", {1900, 5900, 2500, 6500}, true},
  };
  for (const RangeCase& c : cases) {
    Capture cap;
    cap.state.quad_envelope = {1000.0, 2000.0, 5000.0, 6000.0};
    cap.state.aoi_extent = c.area;
    EXPECT_EQ(quad_intersects_area(cap.state), c.meets) << c.what;
  }
}

// The overlap is divided by the cell size once, not by its square: 1,000 x 3,000 / 2 = 1,500,000.
// The small boxes pin the rounding: truncation would make 1 of 1.67, and rounding halves up would
// make 3 of 2.5.
TEST(QuarterQuadOverlap, SizeIsTheOverlapAreaOverTheCellSize) {
  Capture cap;
  KelpanState& s = cap.state;
  s.cell_size = 2;
  set_area(s, 500000, 5000000, 501000, 5003000);
  set_sheet_box(s, {499000, 4990000, 510000, 5010000});
  EXPECT_EQ(quarter_quad_overlap(s), 1500000);  // 1,000 m x 3,000 m at 2 m cells

  s.cell_size = 3;
  set_area(s, 0, 0, 1, 5);  // 5 / 3 = 1.67 -> 2; the box is the area's
  set_sheet_box(s, {0, 0, 1, 5});
  EXPECT_EQ(quarter_quad_overlap(s), 2);

  s.cell_size = 2;
  set_sheet_box(s, {0, 0, 1, 5});  // 5 / 2 = 2.5 -> 2, halves to even
  EXPECT_EQ(quarter_quad_overlap(s), 2);

  set_area(s, 10, 10, 20, 20);
  set_sheet_box(s, {20, 20, 30, 30});  // touching at a corner
  EXPECT_EQ(quarter_quad_overlap(s), 0);

  // The box starts at 21, one metre past the area's eastern edge at 20. No overlap gives nullopt,
  // which keeps it apart from the size 0 of a box that only touches.
  set_sheet_box(s, {21, 10, 30, 20});
  EXPECT_EQ(quarter_quad_overlap(s), std::nullopt);
}

// West and south take the larger value, east and north the smaller: 100 from 50 and 100, 250 from
// 250 and 200, 250 from 250 and 300, 400 from 450 and 400.
TEST(ClipToArea, IntersectionOfBoxAndArea) {
  Capture cap;
  set_area(cap.state, 100, 200, 300, 400);
  set_sheet_box(cap.state, {50, 250, 250, 450});
  const WholeBox b = clip_to_area(cap.state);
  EXPECT_EQ(b.west, 100);
  EXPECT_EQ(b.south, 250);
  EXPECT_EQ(b.east, 250);
  EXPECT_EQ(b.north, 400);
}

struct SortCase {
  std::vector<std::pair<const char*, int32_t>> entries;
  std::vector<const char*> order;
};

// Equal sizes need not keep their input order. In the last case a stable sort would give B D F A C
// E instead of D B F A E C, so replacing the algorithm changes the list even though the sizes
// still descend.
TEST(SortBySize, LargestFirstWithEqualSizesInTheQuicksortsOrder) {
  const SortCase cases[] = {
      {{{"A", 5}, {"B", 9}, {"C", 5}, {"D", 7}}, {"B", "D", "A", "C"}},
      {{{"A", 1}}, {"A"}},
      {{{"A", 3}, {"B", 3}}, {"A", "B"}},
      {{{"A", 4}, {"B", 4}, {"C", 4}}, {"A", "B", "C"}},
      {{{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}}, {"E", "D", "C", "B", "A"}},
      {{{"A", 5}, {"B", 4}, {"C", 3}, {"D", 2}, {"E", 1}}, {"A", "B", "C", "D", "E"}},
      {{{"A", 2}, {"B", 7}, {"C", 2}, {"D", 7}, {"E", 2}, {"F", 7}},
       {"D", "B", "F", "A", "E", "C"}},
  };
  for (const SortCase& c : cases) {
    Capture cap;
    KelpanState& s = cap.state;
    for (const auto& [name, size] : c.entries) {
      s.quarter_quads[static_cast<size_t>(s.sheet_count)] = {name, size};
      ++s.sheet_count;
    }
    sort_by_size(s);
    std::string got, want;
    for (int16_t i = 0; i < s.sheet_count; ++i)
      got += s.quarter_quads[static_cast<size_t>(i)].name.str() + " ";
    for (const char* n : c.order) want += std::string(n) + " ";
    EXPECT_EQ(got, want);
  }
}

// Quarter-quad headers on disk for the sliver step.
class Slivers : public ::testing::Test {
 protected:
  // The relative data directory and tmp$qq.lst both resolve inside the temporary directory. With a
  // cell size of 1, overlap sizes equal square metres.
  Slivers() : cwd_(dir_.path()) {
    cap_.state.data_dir = "data";
    cap_.state.cell_size = 1;
  }
  // Writes a header whose rows and columns are the box's height and width at 1 m cells, then reads
  // it back and stores the size clipped to the area. The area must therefore be set before the
  // first call, and a box that misses it fails the assertion.
  void add(const std::string& name, const test::Box& box) {
    vorn::test::write_file(dir_ / ("data/" + name),
                           test::doq_header_text(test::doq_fields(
                               box.north - box.south, box.east - box.west, box.west, box.north)));
    KelpanState& s = cap_.state;
    const std::optional<DoqHeader> h = read_doq_header(s, name);
    ASSERT_TRUE(h);
    set_sheet_box(s, h->box);
    const std::optional<int32_t> size = quarter_quad_overlap(s);
    ASSERT_TRUE(size);
    s.quarter_quads[static_cast<size_t>(s.sheet_count)] = {name, *size};
    ++s.sheet_count;
  }
  // A space follows each name, the last one included, so expected strings end in a space.
  std::string names() const {
    std::string out;
    for (int16_t i = 0; i < cap_.state.sheet_count; ++i)
      out += cap_.state.quarter_quads[static_cast<size_t>(i)].name.str() + " ";
    return out;
  }

  // Declared before cwd_ because the constructor passes its path on; members are destroyed in
  // reverse, so the directory outlives cwd_.
  vorn::test::TempDir dir_;
  vorn::test::ScopedCwd cwd_;
  Capture cap_;
};

TEST_F(Slivers, SingleEntryIsKeptAndNoListIsWritten) {
  set_area(cap_.state, 1000, 2000, 3000, 4000);
  add("O4509257.NEH", {0, 0, 5000, 5000});
  // Drops whatever add() printed, so that the comparison sees the output of remove_slivers alone.
  cap_.out.str("");
  remove_slivers(cap_.state);
  EXPECT_EQ(cap_.out.str(),
            "Bounding Box:       1000      2000      3000      4000\n"
            "Reading File: data\\O4509257.NEH\n"
            "Quarter quads not needed because of overlap\n");
  EXPECT_EQ(names(), "O4509257.NEH ");
  // The list file appears only when an entry has been dropped; compare the CRLF list in the next
  // test.
  EXPECT_FALSE(vorn::test::file_exists(dir_ / "tmp$qq.lst"));
}

TEST_F(Slivers, CoveredSmallEntryIsDroppedThroughTheListFile) {
  // The area's southern 150 m fall into the southern quarter quads, which
  // the northern ones overlap by 100 m: those strips are covered.
  set_area(cap_.state, 0, 9950, 2000, 20000);
  add("O4509257.NEH", {1000, 9900, 2100, 20100});  // 10,050,000: too large to drop
  add("O4509257.NWH", {-100, 9900, 1100, 20100});
  // Clipped to the area this is 900..2000 by 9950..10100, or 165,000. NWH reaches only to 1100 and
  // NEH starts at 1000, so neither covers it alone: it goes only because the larger entries are
  // taken together.
  add("O4509257.SEH", {900, 0, 2100, 10100});
  add("O4509257.SWH", {-100, 0, 1100, 10100});
  sort_by_size(cap_.state);
  // SWH and SEH both have size 165,000, and the sort puts SWH first although it was added last.
  // The order of the dropped names checked below depends on this tie.
  ASSERT_EQ(names(), "O4509257.NWH O4509257.NEH O4509257.SWH O4509257.SEH ");
  cap_.out.str("");
  remove_slivers(cap_.state);
  EXPECT_EQ(names(), "O4509257.NWH O4509257.NEH ");
  EXPECT_EQ(cap_.state.quarter_quads[0].size, 1100 * 10050);
  EXPECT_EQ(cap_.state.quarter_quads[1].size, 1000 * 10050);
  EXPECT_EQ(vorn::test::read_file(dir_ / "tmp$qq.lst"), "O4509257.NWH\r\nO4509257.NEH\r\n");
  const std::string out = cap_.out.str();
  EXPECT_NE(out.find("Quarter quads not needed because of overlap\nO4509257.SWH\nO4509257.SEH\n"),
            std::string::npos)
      << out;
}

// The smaller entry clips to 0..1150 by 9950..10100, and the larger one ends at 1100. The
// remaining 50 m x 150 m strip is enough to keep it.
TEST_F(Slivers, PartlyCoveredEntryStays) {
  set_area(cap_.state, 0, 9950, 2000, 20000);
  add("O4509257.NWH", {-100, 9900, 1100, 20100});
  // Reaches 50 m further east than the larger one covers.
  add("O4509257.SWH", {-100, 0, 1150, 10100});
  sort_by_size(cap_.state);
  remove_slivers(cap_.state);
  EXPECT_EQ(names(), "O4509257.NWH O4509257.SWH ");
  EXPECT_FALSE(vorn::test::file_exists(dir_ / "tmp$qq.lst"));
}

// The limit is exclusive: 4000 x 2500 is exactly 10,000,000 and stays although fully covered. The
// next test takes one row off, giving 4000 x 2499 = 9,996,000, and the entry goes.
TEST_F(Slivers, EntriesOfTenMillionOrMoreAreNeverDropped) {
  set_area(cap_.state, 0, 0, 4000, 4000);
  add("O4509257.NWH", {-100, -100, 4100, 4100});  // 16,000,000
  add("O4509257.SWH", {0, 0, 4000, 2500});        // 10,000,000, wholly covered
  sort_by_size(cap_.state);
  remove_slivers(cap_.state);
  EXPECT_EQ(names(), "O4509257.NWH O4509257.SWH ");
}

TEST_F(Slivers, EntryJustBelowTenMillionIsDroppedWhenCovered) {
  set_area(cap_.state, 0, 0, 4000, 4000);
  add("O4509257.NWH", {-100, -100, 4100, 4100});
  add("O4509257.SWH", {0, 0, 4000, 2499});  // 9,996,000
  sort_by_size(cap_.state);
  remove_slivers(cap_.state);
  EXPECT_EQ(names(), "O4509257.NWH ");
}

// The name is printed before the file is looked for, so the absent NWH still gets a line but no
// "Reading File". NEH spans 504830..509830 by 4989950..4996950, which leaves 1170 x 2000 in the
// area; SWH ends at 105000, is read, and is not stored.
TEST_F(Slivers, CheckQuarterQuadAppendsPresentOverlappingCandidates) {
  set_area(cap_.state, 504000, 4990000, 506000, 4992000);
  vorn::test::write_file(dir_ / "data/O4509257.NEH",
                         test::doq_header_text(test::doq_fields(7000, 5000, 504830, 4996950)));
  vorn::test::write_file(dir_ / "data/O4509257.SWH",
                         test::doq_header_text(test::doq_fields(7000, 5000, 100000, 4996950)));
  check_quarter_quad(cap_.state, "3535", ".NEH");
  check_quarter_quad(cap_.state, "3535", ".NWH");  // no such file
  check_quarter_quad(cap_.state, "3535", ".SWH");  // far west of the area
  EXPECT_EQ(names(), "O4509257.NEH ");
  EXPECT_EQ(cap_.state.quarter_quads[0].size, 1170 * 2000);
  EXPECT_EQ(cap_.out.str(),
            "O4509257.NEH\n"
            "Reading File: data\\O4509257.NEH\n"
            "O4509257.NWH\n"
            "O4509257.SWH\n"
            "Reading File: data\\O4509257.SWH\n");
}

// A bad header is skipped whatever the area: once it was skipped only because
// a box of -1 happened to miss the area, and an area over (-1, -1) took it.
TEST_F(Slivers, CheckQuarterQuadSkipsABadHeaderEvenWhereTheAreaCoversMinusOne) {
  // With its rows intact the box would run from 0 to 5000 east and from -5000 to 2000 north,
  // inside this area. Only the blank row count can therefore cause the skip.
  set_area(cap_.state, -5000, -5000, 5000, 5000);
  auto fields = test::doq_fields(7000, 5000, 0, 2000);
  fields.rows = "";
  vorn::test::write_file(dir_ / "data/O4509257.NEH", test::doq_header_text(fields));
  Capture cap("\n");
  cap.state.data_dir = "data";
  cap.state.cell_size = 1;
  cap.state.aoi_extent = cap_.state.aoi_extent;
  check_quarter_quad(cap.state, "3535", ".NEH");
  EXPECT_EQ(cap.state.sheet_count, 0);
  EXPECT_EQ(cap.state.quarter_quads_qualified, 0);
  EXPECT_NE(cap.out.str().find("The quarter quad will be skipped"), std::string::npos);
}

// The header is the overlapping one from the append test, so only the full table keeps it out.
// quarter_quads_qualified goes on counting and can exceed sheet_count, so it must not be used as
// an index limit.
TEST_F(Slivers, CandidatesBeyondTheTableAreCountedNotStored) {
  set_area(cap_.state, 504000, 4990000, 506000, 4992000);
  vorn::test::write_file(dir_ / "data/O4509257.NEH",
                         test::doq_header_text(test::doq_fields(7000, 5000, 504830, 4996950)));
  cap_.state.sheet_count = kMaxQuarterQuads;
  cap_.state.quarter_quads_qualified = kMaxQuarterQuads;
  check_quarter_quad(cap_.state, "3535", ".NEH");
  EXPECT_EQ(cap_.state.sheet_count, kMaxQuarterQuads);
  EXPECT_EQ(cap_.state.quarter_quads_qualified, kMaxQuarterQuads + 1);
}

}  // namespace
}  // namespace vorn::kelpan
