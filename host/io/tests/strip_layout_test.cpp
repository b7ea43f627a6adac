// The layout an export's cells are copied into, read back from small TIFF
// and Erdas LAN files made here: anything the copy could not rely on, or that
// would make it write over bytes that are not cells, is refused.
#include "host/io/strip_layout.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vorn::host {
namespace {

// One directory field. The count written to the file is values.size(), so an empty list gives a
// field of no values.
struct Entry {
  uint16_t tag, type;
  std::vector<uint32_t> values;
};

// Low byte first, as the II byte order wants. This and put32 overwrite in place, so the string
// must already be long enough.
void put16(std::string& out, size_t at, uint32_t v) {
  out[at] = static_cast<char>(v & 0xff);
  out[at + 1] = static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, size_t at, uint32_t v) {
  for (int b = 0; b < 4; ++b) out[at + b] = static_cast<char>((v >> (8 * b)) & 0xff);
}

// A TIFF of `entries` (SHORT and LONG values; other types as that many
// zero bytes per value), its directory at 8 followed by the values kept out
// of line, padded with 'c' to `size` bytes.
std::string tiff(const std::vector<Entry>& entries, size_t size, uint32_t next = 0) {
  std::string out(8, '\0');
  out[0] = out[1] = 'I';
  put16(out, 2, 42);
  put32(out, 4, 8);
  // A directory is a 2-byte count, 12 bytes per field and the 4-byte offset of the next directory.
  // With the 11 fields below, table is 8 + 2 + 132 + 4 = 146.
  const size_t directory = 8, table = directory + 2 + 12 * entries.size() + 4;
  out.resize(table, '\0');
  put16(out, directory, static_cast<uint32_t>(entries.size()));
  put32(out, table - 4, next);
  for (size_t e = 0; e < entries.size(); ++e) {
    const Entry& f = entries[e];
    const size_t at = directory + 2 + 12 * e;
    put16(out, at, f.tag);
    put16(out, at + 2, f.type);
    put32(out, at + 4, static_cast<uint32_t>(f.values.size()));
    // Bytes per value: 2 for SHORT, 4 for LONG, 8 for DOUBLE (type 12), and 1 for the rest.
    const size_t width = f.type == 3 ? 2 : f.type == 4 ? 4 : f.type == 12 ? 8 : 1;
    std::string bytes(width * f.values.size(), '\0');
    for (size_t k = 0; k < f.values.size(); ++k) {
      if (width == 2) put16(bytes, 2 * k, f.values[k]);
      if (width == 4) put32(bytes, 4 * k, f.values[k]);
    }
    // Up to four bytes sit in the field itself. Longer values go to the current end of the file
    // and the field keeps their offset: with the fields below, the strip offsets land at 146, the
    // strip sizes at 158 and the values of 33550 at 170 to 194.
    if (bytes.size() <= 4) {
      std::memcpy(&out[at + 8], bytes.data(), bytes.size());
    } else {
      put32(out, at + 8, static_cast<uint32_t>(out.size()));
      out += bytes;
    }
  }
  // Only grows the file, so a small `size` cannot cut off the directory or its values.
  if (out.size() < size) out.resize(size, 'c');
  return out;
}

// 20 rows of 10 cells in strips of 8 rows (80, 80 and 40 bytes) at 512.
constexpr int32_t kRows = 20, kColumns = 10;
// The well-formed start that the cases change. Tags 256 and 257 are width and height, 273 the
// strip offsets, 278 the rows per strip and 279 the strip sizes in bytes.
std::vector<Entry> fields() {
  return {{256, 3, {kColumns}}, {257, 3, {kRows}},     {258, 3, {8}},
          {259, 3, {1}},        {262, 3, {3}},         {273, 4, {512, 592, 672}},
          {277, 3, {1}},        {278, 3, {8}},         {279, 4, {80, 80, 40}},
          {284, 3, {1}},        {33550, 12, {0, 0, 0}}};
}
// The cells end the file: 512 + 200.
constexpr size_t kSize = 712;

// Finds the field or appends it as a SHORT without values. The reference holds only until the next
// push_back, so the changes below use it at once.
Entry& field(std::vector<Entry>& entries, uint16_t tag) {
  for (Entry& e : entries)
    if (e.tag == tag) return e;
  entries.push_back({tag, 3, {}});
  return entries.back();
}

ReadBytes reader_of(const std::string& file) {
  // Captures by reference, so the file must outlive the reader.
  return [&file](uint64_t offset, size_t count, uint8_t* out) {
    // Subtracting avoids an overflow in offset + count, and the first test keeps the subtraction
    // from wrapping below zero.
    if (offset > file.size() || count > file.size() - offset) return false;
    std::memcpy(out, file.data() + offset, count);
    return true;
  };
}

std::optional<StripLayout> layout_of(const std::string& file, int32_t rows = kRows,
                                     int32_t columns = kColumns) {
  return tiff_strip_layout(reader_of(file), file.size(), rows, columns);
}

TEST(StripLayout, ATiffOfWholeRowStripsGivesItsStrips) {
  const std::string file = tiff(fields(), kSize);
  auto layout = layout_of(file);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->rows_per_strip, 8);
  EXPECT_EQ(layout->strips, (std::vector<ByteRange>{{512, 592}, {592, 672}, {672, 712}}));
  // Ranges stop before their second number; 0 to 8 is the file header.
  EXPECT_EQ(layout->structure.front(), (ByteRange{0, 8}));
}

// What GDAL writes for strips of nothing but nodata: at the end, after the
// others. Order does not matter, sharing bytes does.
TEST(StripLayout, StripsOutOfFileOrderAreTheirOwn) {
  auto entries = fields();
  // With sizes 80, 80 and 40 these fill 512 to 712 without gap or overlap, the last strip coming
  // first in the file.
  field(entries, 273).values = {552, 632, 512};
  auto layout = layout_of(tiff(entries, kSize));
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->strips, (std::vector<ByteRange>{{552, 632}, {632, 712}, {512, 552}}));
}

TEST(StripLayout, WithoutRowsPerStripAllRowsAreOneStrip) {
  auto entries = fields();
  // With the field gone, the single strip must hold all 20 rows, 200 bytes.
  std::erase_if(entries, [](const Entry& e) { return e.tag == 278; });
  field(entries, 273).values = {512};
  field(entries, 279).values = {200};
  auto layout = layout_of(tiff(entries, kSize));
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->rows_per_strip, kRows);
  EXPECT_EQ(layout->strips, (std::vector<ByteRange>{{512, 712}}));
}

TEST(StripLayout, AnythingTheCopyCannotRelyOnIsRefused) {
  // `change` edits the fields before the file is built; `size` lets a case ask for a shorter file.
  struct Case {
    const char* what;
    std::function<void(std::vector<Entry>&)> change;
    size_t size = kSize;
  };
  const std::vector<Case> cases = {
      {"compressed", [](auto& e) { field(e, 259).values = {5}; }},
      {"16-bit samples", [](auto& e) { field(e, 258).values = {16}; }},
      {"three samples",
       [](auto& e) {
         field(e, 258).values = {8, 8, 8};
         field(e, 277).values = {3};
       }},
      {"a predictor", [](auto& e) { field(e, 317).values = {2}; }},
      {"tiles", [](auto& e) { field(e, 322).values = {16}; }},
      {"an extra sample", [](auto& e) { field(e, 338).values = {0}; }},
      {"another width", [](auto& e) { field(e, 256).values = {11}; }},
      {"another height", [](auto& e) { field(e, 257).values = {19}; }},
      {"no width", [](auto& e) { std::erase_if(e, [](const Entry& f) { return f.tag == 256; }); }},
      {"no strip offsets",
       [](auto& e) { std::erase_if(e, [](const Entry& f) { return f.tag == 273; }); }},
      {"no rows per strip of 0", [](auto& e) { field(e, 278).values = {0}; }},
      {"a strip short of its rows",
       [](auto& e) {
         // Eight rows of 10 cells need 80 bytes.
         field(e, 279).values = {80, 79, 40};
       }},
      {"a strip past its rows",
       [](auto& e) {
         // The last strip holds the 4 rows left after 16, so 40 bytes are exact and 41 one too
         // many.
         field(e, 279).values = {80, 80, 41};
       }},
      {"one strip too few",
       [](auto& e) {
         // Two strips of 8 rows cover only 16 of the 20.
         field(e, 273).values = {512, 592};
         field(e, 279).values = {80, 80};
       }},
      {"a strip past the end of the file",
       [](auto& e) {
         // 673 + 40 = 713, one byte past the file's 712.
         field(e, 273).values = {512, 592, 673};
       }},
      {"strips sharing bytes",
       [](auto& e) {
         // The second strip starts on byte 591, the last one of the first strip.
         field(e, 273).values = {512, 591, 672};
       }},
      {"a strip over the directory",
       [](auto& e) {
         // Bytes 10 to 90 lie within the directory, which takes up 8 to 146.
         field(e, 273).values = {10, 592, 672};
       }},
      {"a strip over the header",
       [](auto& e) {
         field(e, 273).values = {0, 592, 672};
       }},
      {"a strip over a value kept out of line",
       [](auto& e) {
         // Bytes 160 to 200 run into the strip sizes at 158 to 170 and the values of 33550 behind
         // them.
         field(e, 273).values = {512, 592, 160};
       }},
      {"a field twice",
       [](auto& e) {
         // The same value as the first 259, so the repetition itself is what gets refused.
         e.push_back({259, 3, {1}});
       }},
      {"a field of a type classic TIFF lacks",
       [](auto& e) {
         e.push_back({40000, 16, {1}});
       }},
      {"offsets as bytes", [](auto& e) { field(e, 273).type = 1; }},
      // Found by the fuzz target: a field of no values was copied from null.
      {"strip offsets of no values", [](auto& e) { field(e, 273).values = {}; }},
      {"a width of no values", [](auto& e) { field(e, 256).values = {}; }},
      {"a short file", [](auto&) {}, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto entries = fields();
    c.change(entries);
    EXPECT_FALSE(layout_of(tiff(entries, c.size)));
  }
}

TEST(StripLayout, FilesOfAnotherShapeAreRefused) {
  const std::string good = tiff(fields(), kSize);
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
  };
  // These changes work on the finished bytes. Offset 8 + 2 + 12 * 11 = 142 is the pointer to the
  // next directory, and 8 + 2 + 12 * 10 + 8 = 138 is the value slot of the last field. Sixty
  // fields would need the file to reach byte 734, and it ends at 712.
  const std::vector<Case> cases = {
      {"big-endian", [](std::string& f) { f[0] = f[1] = 'M'; }},
      {"BigTIFF", [](std::string& f) { put16(f, 2, 43); }},
      {"a directory past the end", [](std::string& f) { put32(f, 4, 5000); }},
      {"a directory inside the header", [](std::string& f) { put32(f, 4, 4); }},
      {"a directory of no fields", [](std::string& f) { put16(f, 8, 0); }},
      {"a directory of more fields than the file holds", [](std::string& f) { put16(f, 8, 60); }},
      {"a second image", [](std::string& f) { put32(f, 8 + 2 + 12 * 11, 8); }},
      {"a value out of line past the end",
       [](std::string& f) { put32(f, 8 + 2 + 12 * 10 + 8, 4000); }},
      {"cut after the header", [](std::string& f) { f.resize(8); }},
      {"empty", [](std::string& f) { f.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = good;
    c.change(file);
    EXPECT_FALSE(layout_of(file));
  }
  // The file is the good one here; it is the caller's rows or columns that are refused.
  EXPECT_FALSE(layout_of(good, 0, kColumns));
  EXPECT_FALSE(layout_of(good, kRows, -1));
  // The file's own reads failing.
  EXPECT_FALSE(
      tiff_strip_layout([](uint64_t, size_t, uint8_t*) { return false; }, kSize, kRows, kColumns));
}

// `cells` is given apart from columns and rows, so that a case can make the file's length disagree
// with its header.
std::string lan(uint16_t pack, uint16_t bands, uint32_t columns, uint32_t rows, size_t cells) {
  std::string out(128, '\0');
  std::memcpy(out.data(), "HEAD74", 6);
  put16(out, 6, pack);
  put16(out, 8, bands);
  put32(out, 16, columns);
  put32(out, 20, rows);
  return out + std::string(cells, 'c');
}

TEST(StripLayout, AnErdasFileIsItsRowsAfterTheHeader) {
  const std::string good = lan(0, 1, 10, 20, 200);
  // Rows come before columns here, the other way round from lan().
  auto layout = lan_row_layout(reader_of(good), good.size(), 20, 10);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->rows_per_strip, 20);
  // The 128-byte header, then 20 * 10 cells: 128 + 200 = 328.
  EXPECT_EQ(layout->strips, (std::vector<ByteRange>{{128, 328}}));
  struct Case {
    const char* what;
    std::string file;
  };
  std::string other_magic = good;
  other_magic[4] = '8';
  // The file of two bands has 400 cells, so its length agrees with its header and only the band
  // count is at odds.
  const std::vector<Case> cases = {
      {"another magic", other_magic},
      {"16-bit cells", lan(1, 1, 10, 20, 200)},
      {"two bands", lan(0, 2, 10, 20, 400)},
      {"another width", lan(0, 1, 11, 20, 200)},
      {"another height", lan(0, 1, 10, 21, 200)},
      {"a byte more", lan(0, 1, 10, 20, 201)},
      {"a byte less", lan(0, 1, 10, 20, 199)},
      {"only a header", lan(0, 1, 10, 20, 0).substr(0, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(lan_row_layout(reader_of(c.file), c.file.size(), 20, 10));
  }
}

}  // namespace
}  // namespace vorn::host
