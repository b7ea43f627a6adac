// A host run that fails (killed, crashed, status 2) at each of MORVIK's runs:
// the boundary conversion, the sheet boundaries, the main image, the
// corrections and the export. The run stops there with its message and exit
// status 1, no later script is run, and the previous result is back byte for
// byte. A completed run replaces it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "morvik/tests/run_fixture.hpp"
#include "testsupport/previous_result.hpp"
#include "testsupport/recording_host.hpp"

namespace vorn::morvik::test_run {
namespace {

struct Request {
  const char* what;
  std::vector<std::string> args;
  int runs;
  // Sets up the request; the files each run leaves, and half-made ones on
  // the failing run (0: none fails).
  std::function<void(MorvikRequest&, int failing_run)> prepare;
};

const std::vector<Request>& requests() {
  static const std::vector<Request> list = {
      {"shape boundary, datum 83, shortened northings, clip, TIFF",
       {"AREA.SHP", "out", "E", "83", "T", "y", "20"},
       5,
       [](MorvikRequest& r, int failing) {
         r.sheets({"O44093A1.TIF", "O44093B1.TIF"});
         r.write_work("AREA.SHP", "shape");
         r.plan(1, "AREA.DGT", dgt_header(492000, 174000, 498000, 180000) + dgt_record(0, 4));
         r.plan(2, "dgt$1.dgt", sheet_dgt(1));
         r.plan(3, "OUT.VRN", raster_block(raster(2477, 2478, 4879808, 4873768, 491995, 498035)));
         r.plan(5, "OUT.TIF", "new tiff");
         r.plan(5, "OUT.TFW", "new world file");
         if (failing == 3) r.plan(3, "OUT.VRN", "half");
         if (failing == 4) r.plan(4, "OUT.VRN", "half");
         if (failing == 5) r.plan(5, "OUT.TIF", "half");
       }},
      {"datum 83 to Erdas",
       {"edge", "out", "E", "83", "g", "N", "0"},
       4,
       [](MorvikRequest& r, int failing) {
         r.sheets({"O44093A1.TIF", "O44093B1.TIF", "O44093A2.TIF", "O44093C1.TIF"});
         r.write_work("EDGE.DGT", dgt_header(492000, 4885600, 498000, 4890000));
         for (int n = 1; n <= 2; ++n) r.plan(1, "dgt$" + std::to_string(n) + ".dgt", sheet_dgt(n));
         const std::string even =
             raster_block(raster(1805, 2460, 4889788, 4885388, 492015, 498015));
         r.plan(2, "OUT.VRN", even);
         r.plan(3, "OUT.VRN", even);
         r.plan(4, "OUT.GIS", "new erdas");
         r.plan(4, "OUT.TRL", "new trailer");
         if (failing == 4) r.plan(4, "OUT.GIS", "half");
       }},
      {"VORN raster, clipped",
       {"park", "out", "E", "27", "E", "Y", "0"},
       3,
       [](MorvikRequest& r, int failing) {
         r.sheets({"O44093A1.TIF"});
         r.write_work("PARK.DGT", dgt_header(492000.7, 4874000.0, 497999.2, 4880000.0) +
                                      dgt_record(0, 6) + dgt_record(7, 0));
         r.plan(1, "dgt$1.dgt", sheet_dgt(1));
         r.plan(2, "OUT.VRN", raster_block(raster(2461, 2460, 4880000, 4874000, 492000, 498000)));
         if (failing >= 2) r.plan(failing, "OUT.VRN", "half");
       }},
  };
  return list;
}

TEST(MorvikFailedHost, EachRunKeepsThePreviousResult) {
  for (const Request& request : requests()) {
    for (int run = 1; run <= request.runs; ++run) {
      for (const test::HostFailure& failure : test::host_failures()) {
        SCOPED_TRACE(std::string(request.what) + ", run " + std::to_string(run) + ", " +
                     failure.plan);
        MorvikRequest r;
        request.prepare(r, run);
        const auto previous = test::put_previous_result(r.work, "OUT");
        // The host was writing the result when it failed.
        r.plan(run, "OUT.TIF.$$$", "half");
        test::plan_host_end(r.host, run, failure.plan);
        const auto result = r.run(request.args);
        EXPECT_EQ(result.exit_code, 1);
        const std::string end = test::failed_host_ending("vorn.vrc", failure.cause, true);
        ASSERT_GE(result.out.size(), end.size());
        EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
        EXPECT_EQ(r.host_runs(), run);
        test::expect_previous_result(r.work, previous);
      }
    }
  }
}

// A last run that ends with status 1 and no result (its mosaic, clip or
// export failed) is not a completed run: it stops with the result it did not
// make, and the previous result stays.
TEST(MorvikFailedHost, ALastRunThatMakesNoResultKeepsThePreviousResult) {
  for (const Request& request : requests()) {
    SCOPED_TRACE(request.what);
    const char type = request.args[4][0] & ~0x20;
    const std::string made = type == 'T' ? "OUT.TIF" : type == 'G' ? "OUT.GIS" : "OUT.VRN";
    MorvikRequest r;
    request.prepare(r, 0);
    test::write_file(r.host + "/plan/delete-" + std::to_string(request.runs) + ".txt", made + "\n");
    test::plan_host_end(r.host, request.runs, "exit 1");
    const auto previous = test::put_previous_result(r.work, "OUT");
    const auto result = r.run(request.args);
    EXPECT_EQ(result.exit_code, 1);
    const std::string end = test::failed_host_ending("vorn.vrc", made + " was not made", true);
    ASSERT_GE(result.out.size(), end.size());
    EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
    EXPECT_EQ(r.host_runs(), request.runs);
    test::expect_previous_result(r.work, previous);
  }
}

TEST(MorvikFailedHost, ACompletedRunReplacesThePreviousResult) {
  for (const Request& request : requests()) {
    SCOPED_TRACE(request.what);
    MorvikRequest r;
    request.prepare(r, 0);
    const auto previous = test::put_previous_result(r.work, "OUT");
    const auto result = r.run(request.args);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(r.host_runs(), request.runs);
    const char type = request.args[4][0] & ~0x20;
    const std::vector<std::string> made =
        type == 'T'   ? std::vector<std::string>{"OUT.TIF", "OUT.TFW"}
        : type == 'G' ? std::vector<std::string>{"OUT.GIS", "OUT.TRL"}
                      : std::vector<std::string>{"OUT.VRN"};
    for (const auto& [name, bytes] : previous) {
      bool is_made = std::find(made.begin(), made.end(), name) != made.end();
      if (is_made) {
        EXPECT_NE(r.work_file(name), bytes) << name;
      } else if (name == "OUT.VRN") {
        EXPECT_FALSE(r.in_work(name));  // the intermediate of the export
      } else {
        EXPECT_EQ(r.work_file(name), bytes) << name;  // not this run's
      }
    }
    for (const std::string& name : r.work_listing()) EXPECT_NE(name[0], '.') << name;
  }
}

}  // namespace
}  // namespace vorn::morvik::test_run
