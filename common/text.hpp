#pragma once
// Names and settings are held in at most 61 characters, composed paths in at
// most 60; longer values are cut where they are stored.
#include <string>
#include <string_view>

namespace vorn {

template <size_t Limit>
class LimitedText {
 public:
  LimitedText() = default;
  LimitedText(std::string_view text) : text_(text.substr(0, Limit)) {}    // NOLINT: cuts on store
  LimitedText(const char* text) : LimitedText(std::string_view(text)) {}  // NOLINT
  LimitedText(const std::string& text) : LimitedText(std::string_view(text)) {}  // NOLINT
  LimitedText& operator=(std::string_view text) {
    text_ = std::string(text.substr(0, Limit));
    return *this;
  }
  // Literals and strings would otherwise match both the assignment above and
  // the copy assignment through a converting constructor.
  LimitedText& operator=(const char* text) { return *this = std::string_view(text); }
  LimitedText& operator=(const std::string& text) { return *this = std::string_view(text); }
  const std::string& str() const { return text_; }
  operator const std::string&() const { return text_; }  // NOLINT
  operator std::string_view() const { return text_; }    // NOLINT
  bool empty() const { return text_.empty(); }
  size_t size() const { return text_.size(); }
  static constexpr size_t limit = Limit;
  friend bool operator==(const LimitedText& a, std::string_view b) { return a.text_ == b; }

 private:
  std::string text_;
};

using Text61 = LimitedText<61>;  // names and settings
using Path60 = LimitedText<60>;  // composed file paths

inline std::string operator+(const std::string& a, const Text61& b) { return a + b.str(); }
inline std::string operator+(const Text61& a, const std::string& b) { return a.str() + b; }
inline std::string operator+(const Text61& a, const char* b) { return a.str() + b; }
inline std::string operator+(const char* a, const Text61& b) { return a + b.str(); }

}  // namespace vorn
