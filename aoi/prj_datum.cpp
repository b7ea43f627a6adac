/*
 * Stops the run when the .prj beside a boundary names a datum other than the result's. The text is
 * searched for its datum node, the name found there is matched against known spellings, and the
 * ellipsoid decides only when the datum is left unnamed. Each doubtful outcome, such as no file, a
 * failed read or an unfamiliar name, becomes nullopt and lets the run go on.
 */
#include "aoi/prj_datum.hpp"

#include <array>
#include <cctype>

#include "common/frame.hpp"
#include "platform/errors.hpp"
#include "platform/file.hpp"
#include "platform/path.hpp"

namespace vorn {

namespace {

// A .prj holds one coordinate system; anything longer is not one.
constexpr size_t kLongestPrj = 1 << 20;

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The cast is needed because isalnum is undefined for negative char values. Counting the
// underscore as part of a word keeps DATUM from matching inside a longer name such as X_DATUM.
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The quoted name of the first WKT node, from `at` on, whose keyword is one
// of `keywords` (the text upper-cased); `at` is left after the name.
template <size_t N>
std::optional<std::string> node_name(const std::string& text,
                                     const std::array<std::string_view, N>& keywords, size_t& at) {
  for (size_t i = at; i < text.size(); ++i) {
    // Matching starts only at the beginning of a word, so VERTICALDATUM is not taken for DATUM.
    if (!word_char(text[i]) || (i > 0 && word_char(text[i - 1]))) continue;
    size_t end = i;
    while (end < text.size() && word_char(text[end])) ++end;
    const std::string_view word(text.data() + i, end - i);
    size_t open = end;
    while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open]))) ++open;
    bool known = false;
    for (std::string_view k : keywords) known = known || word == k;
    if (!known || open >= text.size() || (text[open] != '[' && text[open] != '(')) {
      // Jumps to the last character of the word; the loop's increment then moves past it.
      i = end - 1;
      continue;
    }
    size_t quote = open + 1;
    while (quote < text.size() && std::isspace(static_cast<unsigned char>(text[quote]))) ++quote;
    // A known keyword with no quoted name after its bracket ends the search; later nodes are not
    // tried.
    if (quote >= text.size() || text[quote] != '"') return std::nullopt;
    const size_t close = text.find('"', quote + 1);
    if (close == std::string::npos) return std::nullopt;
    // Lets the next search continue behind this name; on nullopt the caller's position is
    // unchanged.
    at = close + 1;
    return text.substr(quote + 1, close - quote - 1);
  }
  return std::nullopt;
}

// The engine's rules for a datum name (upper case).
std::optional<int16_t> datum_of_name(const std::string& name) {
  if (contains(name, "1927") || contains(name, "NAD27") || contains(name, "NAD_27")) return 27;
  if (contains(name, "1983") || contains(name, "NAD83") || contains(name, "NAD_83")) return 83;
  if (contains(name, "WGS") && contains(name, "84")) return 83;
  // The WKT2 name of the WGS 84 ensemble, which the engine reads as WGS_1984.
  if (contains(name, "WORLD GEODETIC SYSTEM 1984")) return 83;
  return std::nullopt;
}

// Tells a placeholder from a real but unfamiliar name: only a placeholder lets datum_of_prj go on
// to the ellipsoid.
bool names_no_datum(const std::string& name) {
  return name.empty() || contains(name, "UNKNOWN") || contains(name, "UNNAMED") ||
         contains(name, "USER") || contains(name, "NOT_SPECIFIED") ||
         contains(name, "NOT SPECIFIED");
}

// Anything but 27 prints as NAD83, so a result datum of 0 must be turned away before this is
// called.
std::string datum_text(int16_t datum) { return datum == 27 ? "NAD27" : "NAD83"; }

// PARK.SHP gives PARK.PRJ.
std::string prj_name_for(std::string_view boundary) {
  return std::string(boundary.substr(0, boundary.size() >= 3 ? boundary.size() - 3 : 0)) + "PRJ";
}

}  // namespace

// DATUM["D_North_American_1927", ...] gives 27 by its name; DATUM["Unknown", SPHEROID["GRS_1980",
// ...]] gives 83 by its ellipsoid.
std::optional<int16_t> datum_of_prj(std::string_view wkt) {
  const std::string text = upper(wkt);
  size_t at = 0;
  constexpr std::array<std::string_view, 4> kDatum = {"DATUM", "GEODETICDATUM", "TRF", "ENSEMBLE"};
  const std::optional<std::string> datum = node_name(text, kDatum, at);
  if (!datum) return std::nullopt;
  if (auto known = datum_of_name(*datum)) return known;
  // A real name that is not recognised must stop here: ETRS89 also uses GRS 80 and would otherwise
  // pass for NAD83.
  if (!names_no_datum(*datum)) return std::nullopt;
  // A datum left unnamed goes by its ellipsoid.
  constexpr std::array<std::string_view, 2> kEllipsoid = {"SPHEROID", "ELLIPSOID"};
  // Searches on from the end of the datum's name, so an ellipsoid standing earlier in the text is
  // not used.
  const std::optional<std::string> ellipsoid = node_name(text, kEllipsoid, at);
  if (!ellipsoid) return std::nullopt;
  if ((contains(*ellipsoid, "GRS") && contains(*ellipsoid, "80")) ||
      (contains(*ellipsoid, "WGS") && contains(*ellipsoid, "84")))
    return 83;
  if (contains(*ellipsoid, "CLARKE") && contains(*ellipsoid, "1866")) return 27;
  return std::nullopt;
}

std::optional<std::string> prj_beside(std::string_view boundary) {
  std::optional<File> file = File::try_open(prj_name_for(boundary), File::Mode::read);
  if (!file) return std::nullopt;
  std::string text;
  try {
    char buffer[4096];
    while (size_t n = file->read_some(buffer, sizeof buffer)) {
      text.append(buffer, n);
      // Checked after each piece, so an oversized file is given up early; exactly 1048576 bytes is
      // still accepted.
      if (text.size() > kLongestPrj) return std::nullopt;
    }
  } catch (const RuntimeError&) {
    // A read failure counts as having no .prj, and does not stop the run.
    return std::nullopt;
  }
  return text;
}

void refuse_boundary_on_other_datum(RunState& state, std::string_view boundary) {
  if (state.result_datum == 0) return;
  const std::optional<std::string> prj = prj_beside(boundary);
  if (!prj) return;
  const std::optional<int16_t> datum = datum_of_prj(*prj);
  // Only a datum that is both recognised and different stops the run; with a result on 83, a .prj
  // naming WGS 84 passes.
  if (!datum || *datum == state.result_datum) return;
  const std::string prj_name = split_dos_path(prj_name_for(boundary)).second;
  fatal_message(state, "The boundary file " + std::string(boundary) + " is on " +
                           datum_text(*datum) + " (" + prj_name + "), the result on " +
                           datum_text(state.result_datum) + ": reproject the boundary first");
}

}  // namespace vorn
