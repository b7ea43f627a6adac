/*
 * Ties a raster to the polygon its cells came from and carries that polygon to and from bytes.
 * Both directions pass through one lattice comparison: encoding yields nothing once the raster's
 * lattice differs, and decoding attaches nothing unless the stored lattice matches. The raster's
 * header must therefore be set before attach_encoded_outline runs.
 */
#include "host/store/outline.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/little_endian.hpp"
#include "host/store/grid.hpp"

namespace vorn::host {

namespace {

constexpr char kMagic[8] = {'V', 'R', 'N', 'O', 'U', 'T', 'L', '1'};
// 56 bytes, up to and including the ring count; shorter input is refused before a field is read.
constexpr size_t kFixedBytes = 8 + 4 + 4 * 8 + 2 * 4 + 4;
constexpr size_t kPointBytes = 16;

// A header edit that only renumbers rows and columns recomputes the cell size
// from the centres, which may change its last digits: such a raster still
// holds the cells made from the outline.
bool on_lattice_of(const Outline& o, const Raster& r) {
  const auto near = [](double a, double b, double cell) {
    return std::fabs(a - b) <= kCellSlack * cell;
  };
  // The cell size is held tighter than the corner: over 1000 columns each width may differ by a
  // thousandth of the slack, so the far edge drifts by no more than kCellSlack of a cell.
  return o.rows == r.rows && o.columns == r.columns &&
         near(o.cell_width, r.cell_width, o.cell_width / std::max(1, o.columns)) &&
         near(o.cell_height, r.cell_height, o.cell_height / std::max(1, o.rows)) &&
         near(o.left_x, r.left_x, o.cell_width) && near(o.top_y, r.top_y, o.cell_height);
}

void put_u32(std::string& out, uint32_t v) {
  unsigned char b[4];
  le::put32(b, static_cast<int32_t>(v));
  out.append(reinterpret_cast<const char*>(b), 4);
}

void put_f64(std::string& out, double v) {
  unsigned char b[8];
  le::put_double(b, v);
  out.append(reinterpret_cast<const char*>(b), 8);
}

}  // namespace

const Outline* outline_of(const Raster& raster) {
  const Outline* o = raster.outline.get();
  return o != nullptr && on_lattice_of(*o, raster) ? o : nullptr;
}

std::string encode_outline(const Raster& raster) {
  const Outline* o = outline_of(raster);
  if (o == nullptr) return {};
  std::string out(kMagic, sizeof kMagic);
  out += static_cast<char>(o->value);
  out.append(3, '\0');
  for (double v : {o->left_x, o->top_y, o->cell_width, o->cell_height}) put_f64(out, v);
  put_u32(out, static_cast<uint32_t>(o->rows));
  put_u32(out, static_cast<uint32_t>(o->columns));
  put_u32(out, static_cast<uint32_t>(o->rings->size()));
  for (const Ring& ring : *o->rings) {
    put_u32(out, static_cast<uint32_t>(ring.size()));
    for (const MapPoint& p : ring) {
      put_f64(out, p.x);
      put_f64(out, p.y);
    }
  }
  return out;
}

void attach_encoded_outline(Raster& raster, std::string_view bytes) {
  if (bytes.size() < kFixedBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  auto o = std::make_shared<Outline>();
  o->value = b[8];
  // Past the 8 magic bytes, the value and its 3 padding bytes.
  size_t at = 12;
  const auto f64 = [&] {
    double v = le::get_double(b + at);
    at += 8;
    return v;
  };
  const auto u32 = [&] {
    auto v = static_cast<uint32_t>(le::get32(b + at));
    at += 4;
    return v;
  };
  o->left_x = f64();
  o->top_y = f64();
  o->cell_width = f64();
  o->cell_height = f64();
  o->rows = static_cast<int32_t>(u32());
  o->columns = static_cast<int32_t>(u32());
  if (!on_lattice_of(*o, raster)) return;
  const uint32_t ring_count = u32();
  auto rings = std::make_shared<std::vector<Ring>>();
  for (uint32_t r = 0; r < ring_count; ++r) {
    if (bytes.size() - at < 4) return;
    const uint32_t n = u32();
    // Dividing the bytes left, instead of multiplying n, cannot overflow and bounds the allocation
    // below: with 40 bytes left, n may be at most 2.
    if ((bytes.size() - at) / kPointBytes < n) return;
    Ring ring(n);
    for (MapPoint& p : ring) {
      p.x = f64();
      p.y = f64();
    }
    rings->push_back(std::move(ring));
  }
  o->rings = std::move(rings);
  // Reached only when every ring was read whole, so truncated input leaves the raster's outline as
  // it was.
  raster.outline = OutlineRef(std::move(o));
}

}  // namespace vorn::host
