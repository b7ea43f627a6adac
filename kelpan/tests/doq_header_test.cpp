// The DOQ header reader: fields, the three places, record lengths, errors.
#include "kelpan/doq_header.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "kelpan/tests/kelpan_fixture.hpp"
#include "platform/errors.hpp"
#include "testsupport/captured_state.hpp"
#include "testsupport/support.hpp"

namespace vorn::kelpan {
namespace {

using test::doq_fields;
using test::doq_header_text;

using Capture = vorn::test::CapturedState<KelpanState>;

// Checks the header reader from its smallest parts upwards: trimming, whole numbers, reals, then
// complete header files written into a temporary directory. The number readers return 0 on bad
// input and set header_error in the shared state, and read_doq_header turns that flag into a
// warning and an empty result. A header that is nowhere to be found also gives an empty result,
// but with the flag clear and nothing printed, so the flag tells the two apart. The file tests
// build a header from named fields, change what matters and compare the box, the flag and the
// printed text.
TEST(TrimBlanks, RemovesSpacesAndNulBytesAtBothEnds) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL bytes, since a plain literal would be cut at the first one when
  // turned into a string. The last pair is split before the 2 because \02 would be read as a
  // single escape. Tabs and inner NUL bytes must survive the trimming.
  const std::pair<std::string, std::string> cases[] = {{"  12  ", "12"},
                                                       {"12", "12"},
                                                       {"", ""},
                                                       {"    ", ""},
                                                       {" a b ", "a b"},
                                                       {"\t1 ", "\t1"},
                                                       {"12\0\0\0"s, "12"},
                                                       {"\0\0 7000"s, "7000"},
                                                       {"\0\0\0\0"s, ""},
                                                       {"1\0"
                                                        "2"s,
                                                        "1\0"
                                                        "2"s}};
  for (const auto& [in, expected] : cases) {
    // trim_blanks changes its argument in place, so it works on a copy and the original is still
    // there for the failure text.
    std::string text = in;
    trim_blanks(text);
    EXPECT_EQ(text, expected) << '"' << in << '"';
  }
}

struct IntegerCase {
  const char* field;
  int32_t value;
  bool error;
};

// The whole field must be a number once trimmed, so 12a and 1 2 fail instead of giving 12 or 1.
// The value 3000000000 fails because the largest 32-bit signed number is 2147483647. Each failure
// gives 0.
TEST(HeaderInteger, ReadsTrimmedWholeNumbers) {
  const IntegerCase cases[] = {
      {"  7000", 7000, false}, {"6000  ", 6000, false}, {" -12 ", -12, false},
      {"      ", 0, true},     {"", 0, true},           {" 12a ", 0, true},
      {"1 2", 0, true},        {"3000000000", 0, true}, {"1.5", 0, true}};
  for (const IntegerCase& c : cases) {
    // A fresh state for each case, because the error flag is not cleared by the next good field
    // and would spoil the cases that follow.
    Capture cap;
    EXPECT_EQ(header_integer(cap.state, c.field), c.value) << c.field;
    EXPECT_EQ(cap.state.header_error, c.error) << c.field;
  }
}

// As the flag stays set, one check after a group of fields still notices a failure in any of them.
TEST(HeaderInteger, ErrorStaysSetByLaterGoodFields) {
  Capture cap;
  header_integer(cap.state, "x");
  header_integer(cap.state, "5");
  EXPECT_TRUE(cap.state.header_error);
}

struct RealCase {
  const char* field;
  int32_t value;
  bool error;
};

// The D marks a power of ten, so 0.482345D+06 is 482345 and 0.5D-01 is 0.05, which rounds to 0.
// Rounding happens after the exponent is applied: 0.25D+01 is 2.5 and goes to the even 2. The
// value 0.1D+11 is ten thousand million and does not fit in 32 bits.
TEST(HeaderReal, PlainAndDExponentFormsRoundToIntegers) {
  const RealCase cases[] = {
      {"   0.482345000000000D+06", 482345, false},
      {"4823455.6", 4823456, false},
      {"0.5D+01", 5, false},
      {"0.5D-01", 0, false},
      {"  -0.123456700000000D+07", -1234567, false},
      {"0.25D+01", 2, false},  // 2.5: halves to even
      {"0.35D+01", 4, false},  // 3.5
      {"12", 12, false},
      {"1.5E+02", 150, false},
      {"D", 0, true},  // the last character is never the exponent letter
      {"5D", 0, true},
      {"D+06", 0, true},  // no mantissa
      {"0.5D+0x", 0, true},
      {"0.5D", 0, true},
      {"abc", 0, true},
      {"", 0, true},
      {"        ", 0, true},
      {"0.5d+01", 0, true},  // only an upper-case D
      {"0.1D+11", 0, true},  // beyond 32 bits
  };
  for (const RealCase& c : cases) {
    Capture cap;
    EXPECT_EQ(header_real(cap.state, c.field), c.value) << c.field;
    EXPECT_EQ(cap.state.header_error, c.error) << c.field;
  }
}

// Header files in a temporary current directory with the three places.
class HeaderFiles : public ::testing::Test {
 protected:
  // The three places are relative names, so they are found only while the temporary directory is
  // the current one. They differ so that the printed path shows which place was used.
  HeaderFiles() : cwd_(dir_.path()) {
    cap_.state.data_dir = "data";
    cap_.state.doqfirst_dir = "first";
    cap_.state.doqsrc_dir = "src";
  }
  void put(const std::string& relative, const std::string& text) {
    vorn::test::write_file(dir_ / relative, text);
  }

  // Must stay above cwd_, because members are built in the order of declaration and cwd_ needs the
  // path of this directory.
  vorn::test::TempDir dir_;
  vorn::test::ScopedCwd cwd_;
  Capture cap_;
};

// A pixel counts as one metre and the first pixel is the north-west corner. East is 504830 + 5000
// = 509830 and south is 4996950 - 7000 = 4989950.
TEST_F(HeaderFiles, ReadsRowsColumnsAndFirstPixelIntoTheBox) {
  put("data/O4509257.NEH", doq_header_text(doq_fields(7000, 5000, 504830, 4996950)));
  KelpanState& s = cap_.state;
  const std::optional<DoqHeader> h = read_doq_header(s, "O4509257.NEH");
  ASSERT_TRUE(h);
  EXPECT_FALSE(s.header_error);
  EXPECT_EQ(h->rows, 7000);
  EXPECT_EQ(h->columns, 5000);
  EXPECT_EQ(h->first_pixel_x, 504830);
  EXPECT_EQ(h->first_pixel_y, 4996950);
  EXPECT_EQ(h->box.west, 504830);
  EXPECT_EQ(h->box.east, 509830);
  EXPECT_EQ(h->box.south, 4989950);
  EXPECT_EQ(h->box.north, 4996950);
  EXPECT_EQ(cap_.out.str(), "Reading File: data\\O4509257.NEH\n");
}

TEST_F(HeaderFiles, FieldsPaddedWithNulBytesReadAsIfBlank) {
  // Every blank of the header a NUL byte, as some writers pad their fields.
  std::string text = doq_header_text(doq_fields(7000, 5000, 504830, 4996950));
  // This changes the spaces between and inside the padded fields alike, yet the box must be the
  // same as in the test above.
  std::replace(text.begin(), text.end(), ' ', '\0');
  put("data/O4509257.NEH", text);
  KelpanState& s = cap_.state;
  const std::optional<DoqHeader> h = read_doq_header(s, "O4509257.NEH");
  ASSERT_TRUE(h);
  EXPECT_FALSE(s.header_error) << s.header_error_field;
  EXPECT_EQ(h->box.west, 504830);
  EXPECT_EQ(h->box.east, 509830);
  EXPECT_EQ(h->box.south, 4989950);
  EXPECT_EQ(h->box.north, 4996950);
  EXPECT_EQ(cap_.out.str(), "Reading File: data\\O4509257.NEH\n");
}

// The three copies differ in their first pixel, 1000, 2000 and 3000, so the value read tells which
// file was taken.
TEST_F(HeaderFiles, SearchesDataThenDoqfirstThenDoqsrc) {
  put("src/O4509257.SWH", doq_header_text(doq_fields(100, 500, 3000, 9000)));
  ASSERT_TRUE(read_doq_header(cap_.state, "O4509257.SWH"));
  // Only the file that was found is announced; the two places tried before it leave no line.
  EXPECT_EQ(cap_.out.str(), "Reading File: src\\O4509257.SWH\n");

  put("first/O4509257.SWH", doq_header_text(doq_fields(100, 500, 2000, 9000)));
  put("data/O4509257.SWH", doq_header_text(doq_fields(100, 500, 1000, 9000)));
  const std::optional<DoqHeader> h = read_doq_header(cap_.state, "O4509257.SWH");
  ASSERT_TRUE(h);
  // With a copy in all three places, 1000 means that the one in data was taken.
  EXPECT_EQ(h->first_pixel_x, 1000);
}

TEST_F(HeaderFiles, MissingEverywhereIsSkippedSilently) {
  // Set beforehand to show that the reader clears a flag left over from an earlier header.
  // Otherwise a missing file would look like a bad one.
  cap_.state.header_error = true;
  EXPECT_FALSE(read_doq_header(cap_.state, "O4509257.NWH"));
  EXPECT_FALSE(cap_.state.header_error);
  EXPECT_EQ(cap_.out.str(), "");
}

TEST_F(HeaderFiles, RereadSetsTheSheetBoxOrLeavesItWhenTheHeaderIsGone) {
  put("data/O4509257.NEH", doq_header_text(doq_fields(7000, 5000, 504830, 4996950)));
  reread_sheet_box(cap_.state, "O4509257.NEH");
  EXPECT_EQ(cap_.state.sheet_box.west, 504830);
  EXPECT_EQ(cap_.state.sheet_box.south, 4989950);
  // There is no such header, so the box of the previous sheet stays in the state. A caller gets no
  // sign of this from the box itself.
  reread_sheet_box(cap_.state, "O4509257.NWH");
  EXPECT_EQ(cap_.state.sheet_box.west, 504830);
  EXPECT_EQ(cap_.state.sheet_box.south, 4989950);
}

// The easting is at 289-312 of record 3, which here starts at byte 2 * 6000 = 12000. The reader
// gets there only if it skips the 5,600 remaining characters of both earlier records.
TEST_F(HeaderFiles, LongRecordsAreSkippedPastTheirFirst400Characters) {
  // 6000-character records: 5,600 characters of each are skipped.
  auto fields = doq_fields(7000, 6000, 500000, 4990000);
  std::string text = doq_header_text(fields);
  // Four records of 6,000 characters. If the helper built shorter ones, the test would no longer
  // exercise the skip.
  ASSERT_EQ(text.size(), 24000u);
  put("data/O4509257.NEH", text);
  const std::optional<DoqHeader> h = read_doq_header(cap_.state, "O4509257.NEH");
  ASSERT_TRUE(h);
  EXPECT_FALSE(cap_.state.header_error);
  EXPECT_EQ(h->box.east, 506000);
}

TEST_F(HeaderFiles, ZoneFourteenFirstPixelIsMovedIntoZone15) {
  // (46.0 N, 97.0 W) in zone 14 is (190279.320, 5101830.715) in zone 15.
  auto fields = doq_fields(7000, 5000, 654864, 5095992);
  put("data/O4609640.NEH", doq_header_text(fields));
  const std::optional<DoqHeader> h = read_doq_header(cap_.state, "O4609640.NEH");
  ASSERT_TRUE(h);
  // The tolerance of 1 covers the rounding of the converted position, such as 5101830.715, to
  // whole metres.
  EXPECT_NEAR(h->first_pixel_x, 190279, 1);
  EXPECT_NEAR(h->first_pixel_y, 5101831, 1);
  // Only the first pixel moves; the box keeps its size in metres.
  EXPECT_EQ(h->box.east - h->box.west, 5000);
  EXPECT_EQ(h->box.north - h->box.south, 7000);
}

// Headers that must give the warning and the skip, never a crash or a hang.
struct BadHeaderCase {
  const char* what;
  // A function, so each header is built inside the test that uses it.
  std::function<std::string()> text;
  const char* field;  // the warning's line naming the bad field
};

// The parameter comes in through WithParamInterface because HeaderFiles already derives from Test.
// TestWithParam would bring in that base a second time.
class BadHeaders : public HeaderFiles, public ::testing::WithParamInterface<BadHeaderCase> {};

TEST_P(BadHeaders, WarnWaitForEnterAndAnswerSkip) {
  put("data/O4509257.NEH", GetParam().text());
  // Replaces the fixture's cap_ here, since the warning waits for Enter and needs a line of input
  // to read.
  Capture cap("\n");
  cap.state.data_dir = "data";
  // The empty result alone would also fit a missing file. It is the flag checked next that marks
  // this header as bad.
  EXPECT_FALSE(read_doq_header(cap.state, "O4509257.NEH"));
  EXPECT_TRUE(cap.state.header_error);
  EXPECT_EQ(cap.out.str(),
            "Reading File: data\\O4509257.NEH\n"
            "\n"
            "Warning: ****** Header Record Error ******\n"
            "File Name: data\\O4509257.NEH\n"
            "Bad Field: " +
                std::string(GetParam().field) +
                "\n"
                "The quarter quad will be skipped\n"
                "\n"
                "Press the ENTER key to continue...");
  EXPECT_TRUE(cap.in.eof() || cap.in.peek() == EOF);  // the Enter was read
}

// Starts from a header that reads without error and applies one change, so the warning can be
// traced to that change alone.
std::string spoiled(const std::function<void(test::DoqHeaderFields&)>& spoil) {
  auto fields = doq_fields(7000, 5000, 504830, 4996950);
  spoil(fields);
  return doq_header_text(fields);
}

// The positions in the texts count from 1 within a record. A wrong column count can surface
// elsewhere, because it also sets how far the reader skips: zero_columns is reported as a blank
// easting. Only one field is named even when several are unreadable, as with the empty file, where
// every field is blank and the warning names the columns. The short file ends at character 700,
// inside record 1, so record 3 is never reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadHeaders,
    ::testing::Values(
        BadHeaderCase{"blank_rows", [] { return spoiled([](auto& s) { s.rows = ""; }); },
                      "rows (record 1, 145-150) \"\""},
        BadHeaderCase{"bad_columns", [] { return spoiled([](auto& s) { s.columns = "50x0"; }); },
                      "columns (record 1, 151-156) \"50x0\""},
        BadHeaderCase{"zero_columns", [] { return spoiled([](auto& s) { s.columns = "0"; }); },
                      "easting (record 3, 289-312) \"\""},
        BadHeaderCase{"negative_rows", [] { return spoiled([](auto& s) { s.rows = "-7000"; }); },
                      "rows or columns not above 0"},
        BadHeaderCase{"bad_integer_field", [] { return spoiled([](auto& s) { s.zone = "x"; }); },
                      "code (record 1, 168-169) \"x\""},
        BadHeaderCase{"bad_validated_real",
                      [] { return spoiled([](auto& s) { s.reals[7] = "1.0Q+01"; }); },
                      "corner (record 1, 376-399) \"1.0Q+01\""},
        BadHeaderCase{"blank_easting", [] { return spoiled([](auto& s) { s.x = ""; }); },
                      "easting (record 3, 289-312) \"\""},
        BadHeaderCase{"bad_northing", [] { return spoiled([](auto& s) { s.y = "0.49D+"; }); },
                      "northing (record 3, 313-336) \"0.49D+\""},
        // A column count far beyond the file: the skip stops at its end.
        BadHeaderCase{"huge_columns",
                      [] {
                        return spoiled([](auto& s) {
                          // After the first 400 characters this count asks for a skip of 999,599
                          // more, while the file's own records are 5,000 long.
                          s.columns = "999999";
                          s.record_length = 5000;
                        });
                      },
                      "easting (record 3, 289-312) \"\""},
        BadHeaderCase{"short_file", [] { return spoiled([](auto&) {}).substr(0, 700); },
                      "easting (record 3, 289-312) \"\""},
        BadHeaderCase{"empty_file", [] { return std::string(); },
                      "columns (record 1, 151-156) \"\""},
        // Line ends stop the 200-character pieces early.
        BadHeaderCase{"line_ends", [] { return std::string("header\r\nwith\r\nlines\r\n"); },
                      "columns (record 1, 151-156) \"\""}),
    [](const auto& info) { return std::string(info.param.what); });

// With 300 columns a record still takes 400 characters, so the easting of record 3 starts 800 +
// 288 = 1,088 characters into the file. Taking 300 as the record length would read it from the
// wrong place.
TEST_F(HeaderFiles, SmallColumnCountReadsRecordsOf400Characters) {
  // Below 400 nothing is skipped; the fields are read where 400-character
  // records put them.
  auto fields = doq_fields(300, 300, 504830, 4996950);
  put("data/O4509257.NEH", doq_header_text(fields));
  const std::optional<DoqHeader> h = read_doq_header(cap_.state, "O4509257.NEH");
  ASSERT_TRUE(h);
  EXPECT_FALSE(cap_.state.header_error);
  // The box still uses the real column count and not the record length: 504830 + 300 = 505130.
  EXPECT_EQ(h->box.east, 505130);
}

// The length is 55 + 1 + 12 = 68, and the cut leaves the directory, the separator and O450. The
// search then goes on to the next place as if the file were missing.
TEST_F(HeaderFiles, ComposedPathIsCutTo60Characters) {
  const std::string long_dir(55, 'd');
  cap_.state.data_dir = long_dir;
  // long_dir + "\" + name is 68 characters; its first 60 name no file.
  put(long_dir + "/O4509257.NEH", doq_header_text(doq_fields(7000, 5000, 1, 4996950)));
  // The copies have different first pixels, 1 and 504830, so the value shows that the one in src
  // was read.
  put("src/O4509257.NEH", doq_header_text(doq_fields(7000, 5000, 504830, 4996950)));
  const std::optional<DoqHeader> h = read_doq_header(cap_.state, "O4509257.NEH");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->first_pixel_x, 504830);
  // The shortened path is not mentioned, so the output gives no hint that a header exists in the
  // long directory.
  EXPECT_EQ(cap_.out.str(), "Reading File: src\\O4509257.NEH\n");
}

}  // namespace
}  // namespace vorn::kelpan
