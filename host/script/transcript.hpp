#pragma once
// What a command writes on the engine's streams, kept in the order written
// so that it can be shown later, after the commands before it.
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace vorn::host {

class Transcript {
 public:
  enum Stream { kOut, kErr, kNotes };

  Transcript() : out_buf_(*this, kOut), err_buf_(*this, kErr), notes_buf_(*this, kNotes) {}
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }
  std::ostream& notes() { return notes_; }

  // Writes everything in its order, each stream flushed as it was.
  void replay(std::ostream& out, std::ostream& err, std::ostream& notes) const;

 private:
  class Buffer : public std::streambuf {
   public:
    Buffer(Transcript& owner, Stream stream) : owner_(owner), stream_(stream) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

   private:
    Transcript& owner_;
    Stream stream_;
  };
  void append(Stream stream, const char* s, size_t n);

  std::vector<std::pair<Stream, std::string>> pieces_;
  Buffer out_buf_, err_buf_, notes_buf_;
  std::ostream out_{&out_buf_}, err_{&err_buf_}, notes_{&notes_buf_};
};

}  // namespace vorn::host
