// Progress: scaled sub-ranges, the terminal percentage and the rows of a
// split operation.
#include "host/script/progress.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <vector>

#include "host/script/progress_meter.hpp"
#include "host/store/parallel.hpp"

namespace vorn::host {
namespace {

// Checks how reported fractions travel: through nested sub-ranges to a callback, through a meter
// to text on a stream, and from the row blocks of a split loop. The callbacks record what reaches
// them, and the meter writes to a string stream so that its exact characters can be compared.
TEST(Progress, SubRangesScaleIntoTheirParent) {
  std::vector<double> seen;
  const Progress whole([&](double f) { seen.push_back(f); });
  const struct {
    double from, to, report, expected;
  } cases[] = {
      {0.0, 1.0, 0.5, 0.5},  {0.2, 0.8, 0.5, 0.5}, {0.2, 0.8, 0.0, 0.2},
      {0.2, 0.8, 1.0, 0.8},  {0.5, 1.0, 2.0, 1.0},  // beyond the range: its end
      {0.5, 1.0, -1.0, 0.5},
  };
  for (const auto& c : cases) {
    seen.clear();
    whole.sub(c.from, c.to)(c.report);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_DOUBLE_EQ(seen[0], c.expected) << c.from << " " << c.to << " " << c.report;
  }
  // A part of a part.
  seen.clear();
  // The inner half of the upper half runs from 0.75 to 1.0, so its start arrives as 0.75.
  whole.sub(0.5, 1.0).sub(0.5, 1.0)(0.0);
  EXPECT_DOUBLE_EQ(seen.at(0), 0.75);
  // The default reports nowhere and says so.
  EXPECT_TRUE(Progress().silent());
  EXPECT_FALSE(whole.silent());
  Progress()(0.5);
}

TEST(ProgressMeter, ShowsNothingDuringTheFirstSecond) {
  std::ostringstream out;
  {
    ProgressMeter meter(out, "buffer");
    meter.progress()(0.5);
    meter.finish();
  }
  // The report comes before the meter's default delay has passed, so finish() has nothing to clear
  // either.
  EXPECT_EQ(out.str(), "");
}

TEST(ProgressMeter, RewritesThePercentageInPlaceAndClearsIt) {
  std::ostringstream out;
  // A delay of zero lets the very first report show.
  ProgressMeter meter(out, "proj", std::chrono::milliseconds(0));
  const Progress p = meter.progress();
  p(0.25);
  p(0.25);  // unchanged: not written again
  p(0.1);   // never goes back
  p(1.0);
  meter.finish();
  // The ten blanks cover "proj: 100%", which is ten characters long.
  EXPECT_EQ(out.str(), "\rproj:  25%\rproj: 100%\r          \r");
  meter.finish();  // nothing more to clear
  EXPECT_EQ(out.str(), "\rproj:  25%\rproj: 100%\r          \r");
}

TEST(ParallelProgress, RowsReportedUpToTheWholeAndEveryRowDoneOnce) {
  const int32_t rows = 5000;
  std::vector<int> hits(rows, 0);
  std::mutex lock;
  double highest = 0;
  int reports = 0;
  const Progress p([&](double f) {
    // Blocks may report from several threads, hence the lock; the highest value is kept because
    // reports may arrive out of order.
    std::lock_guard<std::mutex> hold(lock);
    highest = std::max(highest, f);
    ++reports;
  });
  for_row_blocks(
      rows, 4000,
      [&](int32_t first, int32_t end) {
        // Needs no lock as long as no row belongs to two blocks; the final count of 1 checks that.
        for (int32_t i = first; i < end; ++i) ++hits[static_cast<size_t>(i)];
      },
      p);
  EXPECT_DOUBLE_EQ(highest, 1.0);
  EXPECT_GT(reports, 1);
  for (int32_t i = 0; i < rows; ++i) ASSERT_EQ(hits[static_cast<size_t>(i)], 1) << i;
}

}  // namespace
}  // namespace vorn::host
