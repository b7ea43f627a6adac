/*
 * Keeps text written to three streams as pieces in the order written, for replay() to send on
 * later. The buffers set up no put area, so characters reach append() at once and the order
 * between streams holds.
 */
#include "host/script/transcript.hpp"

namespace vorn::host {

void Transcript::append(Stream stream, const char* s, size_t n) {
  // Writes out, out, err make two pieces, not three.
  if (pieces_.empty() || pieces_.back().first != stream) pieces_.emplace_back(stream, "");
  pieces_.back().second.append(s, n);
}

Transcript::Buffer::int_type Transcript::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  owner_.append(stream_, &ch, 1);
  return c;
}

std::streamsize Transcript::Buffer::xsputn(const char* s, std::streamsize n) {
  owner_.append(stream_, s, static_cast<size_t>(n));
  return n;
}

void Transcript::replay(std::ostream& out, std::ostream& err, std::ostream& notes) const {
  for (const auto& [stream, text] : pieces_) {
    std::ostream& to = stream == kOut ? out : stream == kErr ? err : notes;
    to << text;
    to.flush();
  }
}

}  // namespace vorn::host
