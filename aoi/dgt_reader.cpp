#include <algorithm>
#include <array>

#include "aoi/boundary.hpp"
#include "aoi/dgt_record.hpp"
#include "aoi/real_to_int.hpp"
#include "common/frame.hpp"
#include "platform/file.hpp"

namespace vorn {

namespace {

constexpr int32_t kNoLabel = -1;
// East and north are rounded up to whole metres unless within a millimetre above one.
constexpr long double kOutwardRounding = 0.999L;

// Passes over a record's coordinate data; false when the file ends inside it.
bool skip_data(File& file, size_t size) {
  std::array<unsigned char, dgt::kDataChunk> buffer;
  while (size > 0) {
    size_t piece = std::min(size, buffer.size());
    if (file.read_some(buffer.data(), piece) != piece) return false;
    size -= piece;
  }
  return true;
}

void note_label(RunState& state, int32_t value, int32_t& found) {
  if (value == kNoLabel) fatal_message(state, "Fatal Error DGT label value cannot be -1");
  if (found != kNoLabel)
    fatal_message(state, "Fatal Error DGT file cannot have more than one label");
  found = value;
}

}  // namespace

void read_dgt_extent(RunState& state) {
  int32_t label = kNoLabel;
  // Read only: a boundary on a CD or marked read-only must work; it is never written.
  File file = File::open(state.dgt_name, File::Mode::read);
  std::array<unsigned char, dgt::kHeaderSize> header;
  file.read_exact(header.data(), header.size());
  for (;;) {
    dgt::RecordHead head;
    // A record cut short by the end of the file ends the reading without complaint.
    if (file.read_some(head.bytes, dgt::kRecordHeadSize) != dgt::kRecordHeadSize) break;
    size_t size = dgt::data_size(head);
    if (size == 0 && head.label() != 0) note_label(state, head.label(), label);
    if (!skip_data(file, size)) break;
  }
  file.close();
  const dgt::HeaderBox box = dgt::decode_box(header.data());
  const long double west = box.west;
  const long double south = box.south;
  const long double east = box.east;
  const long double north = box.north;
  state.aoi_extent.x_min = truncate_to_int32(west);
  state.aoi_extent.y_min = truncate_to_int32(south);
  state.aoi_extent.x_max = truncate_to_int32(east + kOutwardRounding);
  state.aoi_extent.y_max = truncate_to_int32(north + kOutwardRounding);
}

}  // namespace vorn
