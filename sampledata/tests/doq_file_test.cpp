/*
 * Checks the orthophoto writer in three stages: numbers become D-exponent text, the text lands at
 * fixed characters of four header records, and records plus samples become a file that GDAL opens.
 * The header and image tests start from sample_header, whose differing row and column counts would
 * expose a swap of the two.
 */
#include "sampledata/doq_file.hpp"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <memory>

#include "testsupport/support.hpp"

namespace vorn::sample {
namespace {

// Characters first..last (1-based) of record `n` (1-based) with blanks trimmed.
std::string field(const std::string& records, int columns, int n, int first, int last) {
  // Record 3, character 289 at 610 columns starts at offset 2 * 610 + 288 = 1508.
  std::string f = records.substr(static_cast<size_t>((n - 1) * columns + first - 1),
                                 static_cast<size_t>(last - first + 1));
  size_t a = f.find_first_not_of(' '), b = f.find_last_not_of(' ');
  // An all-blank field has no first character to cut from; substr would throw at npos.
  return a == std::string::npos ? "" : f.substr(a, b - a + 1);
}

DoqHeader sample_header(Datum datum, int zone) {
  DoqHeader h;
  h.quad_name = "TARNIA SAMPLE O4609664";
  h.quadrant = "SE";
  h.rows = 520;
  h.columns = 610;
  h.frame = {datum, zone};
  h.first_x = 731234;
  h.first_y = 5098765;
  // Latitude and longitude pairs in the order north-west, north-east, south-west, south-east.
  h.corners = {46.0625, -96.0625, 46.0625, -96.0, 46.0, -96.0625, 46.0, -96.0};
  return h;
}

TEST(SampleDoqFile, DExponentFields) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {482345.0, "0.482345000000000D+06"},
      {5.0, "0.500000000000000D+01"},
      {-96.0625, "-0.960625000000000D+02"},
      {0.0123, "0.123000000000000D-01"},
      {0.0, "0.000000000000000D+00"},
      {5098765.0, "0.509876500000000D+07"},
      {999999.9999999999999, "0.100000000000000D+07"},  // rounding carries into the exponent
  };
  for (const auto& c : cases) {
    std::string f = d_exponent_field(c.value);
    // The longest text here, with a minus sign, takes 22 characters; blanks on the left fill the
    // field to 24.
    EXPECT_EQ(f.size(), 24u) << c.text;
    EXPECT_EQ(f.substr(f.find_first_not_of(' ')), c.text);
  }
}

TEST(SampleDoqFile, HeaderFieldsSitAtTheirCharacters) {
  DoqHeader h = sample_header(Datum::nad27, 14);
  std::string rec = doq_header_records(h);
  // Each record is as long as an image row, so the header takes the space of exactly four rows.
  ASSERT_EQ(rec.size(), 4u * 610u);
  EXPECT_EQ(rec.find_first_of("\r\n"), std::string::npos) << "records hold no line ends";
  EXPECT_EQ(field(rec, 610, 1, 145, 150), "520");
  EXPECT_EQ(field(rec, 610, 1, 151, 156), "610");
  EXPECT_EQ(field(rec, 610, 1, 168, 169), "1");
  EXPECT_EQ(field(rec, 610, 1, 196, 198), "1");
  EXPECT_EQ(field(rec, 610, 1, 199, 204), "14");
  EXPECT_EQ(field(rec, 610, 1, 208, 231), "0.460625000000000D+02");
  // The eighth corner value: seven fields of 24 characters after 208 comes 376.
  EXPECT_EQ(field(rec, 610, 1, 376, 399), "-0.960000000000000D+02");
  EXPECT_EQ(field(rec, 610, 3, 289, 312), "0.731234000000000D+06");
  EXPECT_EQ(field(rec, 610, 3, 313, 336), "0.509876500000000D+07");
  EXPECT_EQ(std::stod(field(rec, 610, 4, 60, 71)), 1.0);
  EXPECT_EQ(std::stod(field(rec, 610, 4, 72, 83)), 1.0);
  // The datum field holds 1 for NAD27, checked above, and 4 for NAD83.
  EXPECT_EQ(field(doq_header_records(sample_header(Datum::nad83, 15)), 610, 1, 168, 169), "4");
}

TEST(SampleDoqFile, RefusesRecordsShorterThanTheFixedFields) {
  DoqHeader h = sample_header(Datum::nad83, 15);
  h.columns = 400;
  EXPECT_THROW(doq_header_records(h), std::invalid_argument);
  // The width is valid again, so the short record cannot cause the next throw: the header calls
  // for 520 * 610 = 317200 samples and gets 10.
  h.columns = 610;
  EXPECT_THROW(write_doq_image("/nonexistent/x.NEC", h, std::vector<uint8_t>(10)),
               std::invalid_argument);
}

struct DatasetCloser {
  void operator()(GDALDataset* ds) const { GDALClose(ds); }
};

TEST(SampleDoqFile, ImageReadsBackThroughGdal) {
  struct Case {
    Datum datum;
    int zone;
    int epsg;
  };
  for (const Case& c : {Case{Datum::nad27, 14, 26714}, Case{Datum::nad83, 15, 26915}}) {
    SCOPED_TRACE(c.epsg);
    vorn::test::TempDir dir;
    DoqHeader h = sample_header(c.datum, c.zone);
    std::vector<uint8_t> samples(static_cast<size_t>(h.rows * h.columns));
    // 610 is no multiple of 251, so neighbouring rows start with different values (0, then 108)
    // and a shift by a whole row shows.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i % 251);
    std::string path = dir / "O4609664.SEC";
    write_doq_image(path, h, samples);
    EXPECT_EQ(vorn::test::read_file(path).size(), 4u * 610u + samples.size());

    GDALAllRegister();
    // Declared after dir and so destroyed first: the dataset closes before the directory object
    // goes.
    std::unique_ptr<GDALDataset, DatasetCloser> ds(
        static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly)));
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->GetRasterXSize(), 610);
    EXPECT_EQ(ds->GetRasterYSize(), 520);
    double gt[6];
    ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
    // The reader takes pixel (1,1)'s coordinates for the pixel's outer corner.
    EXPECT_DOUBLE_EQ(gt[0], 731234);
    EXPECT_DOUBLE_EQ(gt[3], 5098765);
    EXPECT_DOUBLE_EQ(gt[1], 1.0);
    // Negative because rows run from north to south.
    EXPECT_DOUBLE_EQ(gt[5], -1.0);
    ASSERT_NE(ds->GetSpatialRef(), nullptr);
    OGRSpatialReference expected;
    expected.importFromEPSG(c.epsg);
    // The order in which the axes map to the data must not make equal systems differ.
    const char* options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
    EXPECT_TRUE(ds->GetSpatialRef()->IsSame(&expected, options));
    std::vector<uint8_t> back(samples.size());
    // Window and buffer have the same size, so GDAL returns the cells without resampling.
    ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 610, 520, back.data(), 610, 520,
                                             GDT_Byte, 0, 0),
              CE_None);
    EXPECT_EQ(back, samples);
  }
}

}  // namespace
}  // namespace vorn::sample
