/*
 * Decides whether a .prj text names UTM zone 15 north in metres and on which datum. The text is
 * first screened for stray characters, then parsed into a tree of nodes, and the tree is compared
 * piece by piece with the one accepted shape: projection, parameters, linear unit, then the
 * geographic part down to its ellipsoid. Each step answers with nothing at the first difference,
 * so an extra element is as much a refusal as a wrong value. The datum is returned only after
 * every other check has passed.
 */
#include "host/io/prj_utm.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "geodesy/geodesy.hpp"
#include "platform/path.hpp"

namespace vorn::host {

namespace {

// Bounds the recursion between node() and value(), whatever the text holds. The root is at depth
// 0, and the accepted form goes no deeper than 3: PROJCS, GEOGCS, DATUM, SPHEROID.
constexpr size_t kMaxDepth = 8;

// One WKT element: KEYWORD[value,...], each value a quoted text, a number or
// an element.
struct Node {
  // Values are sorted by kind, so the order between a text and a number is not kept; the checks
  // count each kind separately.
  std::string keyword;
  std::vector<std::string> texts;  // quoted values, in order
  std::vector<double> numbers;     // number values, in order
  std::vector<Node> children;
};

// Recursive descent over a view of the text, which must outlive the parser. The position only
// moves forward, so one parser serves one parse, and after a failure the tree is left partly
// filled.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The whole text as one element, or false.
  bool parse(Node& root) { return node(root, 0) && at_ == text_.size(); }

 private:
  bool node(Node& out, size_t depth) {
    if (depth > kMaxDepth) return false;
    // Digits count only after the first character, so that a keyword such as TOWGS84 is read whole
    // while a number is not taken for a keyword.
    const size_t start = at_;
    while (at_ < text_.size() &&
           (std::isupper(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_' ||
            (at_ > start && std::isdigit(static_cast<unsigned char>(text_[at_])))))
      ++at_;
    if (at_ == start || !take('[')) return false;
    // take() has already stepped over the bracket, hence the 1 taken off the length.
    out.keyword = std::string(text_.substr(start, at_ - 1 - start));
    do {
      if (!value(out, depth)) return false;
    } while (take(','));
    return take(']');
  }

  bool value(Node& out, size_t depth) {
    if (take('"')) {
      const size_t end = text_.find('"', at_);
      if (end == std::string_view::npos) return false;
      out.texts.emplace_back(text_.substr(at_, end - at_));
      at_ = end + 1;
      return true;
    }
    // A capital letter opens a nested element. This is tested before numbers, so the E of an
    // exponent is met only inside a number that has already begun.
    if (at_ < text_.size() && std::isupper(static_cast<unsigned char>(text_[at_]))) {
      out.children.emplace_back();
      return node(out.children.back(), depth + 1);
    }
    const size_t start = at_;
    while (at_ < text_.size() &&
           (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '-' ||
            text_[at_] == '+' || text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E'))
      ++at_;
    if (at_ == start) return false;
    const std::string number(text_.substr(start, at_ - start));
    // The scan takes any run of number characters, "1-2" included, so strtod must use up the whole
    // run. A value too large for a double comes back infinite and is refused too.
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !std::isfinite(v)) return false;
    out.numbers.push_back(v);
    return true;
  }

  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
};

// An element of one text and `numbers` numbers, nothing else.
bool plain(const Node& n, const char* keyword, size_t numbers) {
  return n.keyword == keyword && n.texts.size() == 1 && n.children.empty() &&
         n.numbers.size() == numbers;
}

bool near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// A datum with the ellipsoid it must be given on. Both spellings of each name are accepted
// independently, so an ESRI datum name may stand with a GDAL ellipsoid name.
struct KnownDatum {
  const char* names[2];  // as ESRI and as GDAL write it
  const char* ellipsoids[2];
  double semi_major;          // metres
  double inverse_flattening;  // as the .prj texts give it
  Datum datum;
};

constexpr KnownDatum kDatums[] = {
    {{"D_North_American_1983", "North_American_Datum_1983"},
     {"GRS_1980", "GRS 1980"},
     geodesy::grs80.a,
     298.257222101,
     Datum::nad83},
    {{"D_North_American_1927", "North_American_Datum_1927"},
     {"Clarke_1866", "Clarke 1866"},
     geodesy::clarke1866.a,
     294.978698213898,
     Datum::nad27},
};

std::optional<Datum> datum_of(const Node& n) {
  // DATUM["name",SPHEROID["name",a,rf]]
  if (n.keyword != "DATUM" || n.texts.size() != 1 || !n.numbers.empty() || n.children.size() != 1)
    return std::nullopt;
  const Node& spheroid = n.children[0];
  if (!plain(spheroid, "SPHEROID", 2)) return std::nullopt;
  for (const KnownDatum& known : kDatums) {
    if (n.texts[0] != known.names[0] && n.texts[0] != known.names[1]) continue;
    // Once the datum name has matched, a different ellipsoid ends the search: no other entry has
    // that name. A familiar name on altered figures is therefore refused and not taken for the
    // standard datum.
    if (spheroid.texts[0] != known.ellipsoids[0] && spheroid.texts[0] != known.ellipsoids[1])
      return std::nullopt;
    if (!near(spheroid.numbers[0], known.semi_major, 1e-3) ||
        !near(spheroid.numbers[1], known.inverse_flattening, 1e-6)) {
      return std::nullopt;
    }
    return known.datum;
  }
  return std::nullopt;
}

std::optional<Datum> geographic_datum(const Node& n) {
  // GEOGCS["name",DATUM[...],PRIMEM["Greenwich",0],UNIT["Degree",0.0174532925199433]]
  if (n.keyword != "GEOGCS" || n.texts.size() != 1 || !n.numbers.empty() ||
      n.children.size() != 3) {
    return std::nullopt;
  }
  const Node& primem = n.children[1];
  const Node& unit = n.children[2];
  if (!plain(primem, "PRIMEM", 1) || upper(primem.texts[0]) != "GREENWICH" ||
      primem.numbers[0] != 0.0) {
    return std::nullopt;
  }
  // The tolerance admits a degree written as 0.0174532925199433 but not one rounded to
  // 0.01745329252, which is off by about 6e-14.
  if (!plain(unit, "UNIT", 1) || upper(unit.texts[0]) != "DEGREE" ||
      !near(unit.numbers[0], geodesy::deg_to_rad, 1e-15)) {
    return std::nullopt;
  }
  return datum_of(n.children[0]);
}

// The five parameters of UTM zone 15 north, each once.
bool utm15_parameters(const std::vector<Node>& nodes) {
  struct Wanted {
    const char* name;
    double value;
    bool seen;
  };
  // The values are compared exactly, with no tolerance. The central meridian of zone 15 is -93
  // degrees.
  Wanted wanted[] = {{"FALSE_EASTING", geodesy::false_easting, false},
                     {"FALSE_NORTHING", 0.0, false},
                     {"CENTRAL_MERIDIAN", static_cast<double>(central_meridian_degrees(15)), false},
                     {"SCALE_FACTOR", geodesy::k0, false},
                     {"LATITUDE_OF_ORIGIN", 0.0, false}};
  size_t parameters = 0;
  for (const Node& n : nodes) {
    if (n.keyword != "PARAMETER") continue;
    ++parameters;
    if (!plain(n, "PARAMETER", 1)) return false;
    bool known = false;
    for (Wanted& w : wanted) {
      if (upper(n.texts[0]) != w.name) continue;
      // A repeated parameter is refused even when its value is right. With unknown names refused
      // as well, a count of five at the end proves that each wanted one was present.
      if (w.seen || n.numbers[0] != w.value) return false;
      w.seen = known = true;
    }
    if (!known) return false;
  }
  return parameters == 5;
}

}  // namespace

std::optional<Datum> plain_utm15_prj(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // Printable ASCII on one line, blanks only inside names.
  bool inside = false;
  // The parser skips no blanks, so one outside quotes is refused here already. A quote left open
  // passes this loop and fails in the parser, which finds no closing one.
  for (const char c : text) {
    if (c == '"') inside = !inside;
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f || (!inside && c == ' ')) return std::nullopt;
  }
  Node root;
  if (!Parser(text).parse(root)) return std::nullopt;
  // PROJCS["name",GEOGCS[...],PROJECTION["Transverse_Mercator"],PARAMETER[...] x5,UNIT["Meter",1]]
  if (root.keyword != "PROJCS" || root.texts.size() != 1 || !root.numbers.empty() ||
      root.children.size() != 8) {
    return std::nullopt;
  }
  const Node& projection = root.children[1];
  const Node& unit = root.children.back();
  if (!plain(projection, "PROJECTION", 0) || projection.texts[0] != "Transverse_Mercator") {
    return std::nullopt;
  }
  // The root's eight children are GEOGCS, PROJECTION, five parameters and UNIT, so this takes
  // children 2 to 6. The parameters may come in any order among themselves.
  const std::vector<Node> parameters(root.children.begin() + 2, root.children.end() - 1);
  if (!utm15_parameters(parameters)) return std::nullopt;
  if (!plain(unit, "UNIT", 1) || unit.numbers[0] != 1.0) return std::nullopt;
  const std::string unit_name = upper(unit.texts[0]);
  if (unit_name != "METER" && unit_name != "METRE") return std::nullopt;
  return geographic_datum(root.children[0]);
}

}  // namespace vorn::host
