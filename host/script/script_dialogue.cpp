/*
 * Feeds a command its answers from the lines of a script. The text is split into lines once, and a
 * ScriptDialogue then walks them with next_, the first line not consumed, and last_, the line last
 * read. Both ask methods first check for the end of the script and for a new command line, and
 * leave either unconsumed, so a command cannot swallow the one after it. Matching a line against
 * its prompt is left to match_prompt().
 */
#include "host/script/script_dialogue.hpp"

#include <cctype>

namespace vorn::host {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (is_blank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Blank lines are kept, so an index plus one is the script's line number. A final line end adds no
// empty line.
std::vector<std::string> split_script_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// Walks line and prompt side by side, and sets the answer only on success. Blanks are optional
// just where the prompt has them: "First row" matches "Firstrow", but not the other way round.
bool match_prompt(std::string_view line, std::string_view prompt, std::string& answer) {
  prompt = trim(prompt);
  size_t li = 0;
  size_t pi = 0;
  while (li < line.size() && is_blank(line[li])) ++li;
  while (pi < prompt.size()) {
    char p = prompt[pi];
    if (is_blank(p)) {
      while (pi < prompt.size() && is_blank(prompt[pi])) ++pi;
      while (li < line.size() && is_blank(line[li])) ++li;
      continue;
    }
    if (p == '*') {
      ++pi;
      while (pi < prompt.size() && is_blank(prompt[pi])) ++pi;
      if (pi == prompt.size()) {
        li = line.size();
        break;
      }
      // The skip ends at the first such character, without trying later ones. Prompt "Row = *:" on
      // line "Row = 1 : 5" skips "1 ", matches the colon and answers "5".
      char stop = lower(prompt[pi]);
      while (li < line.size() && lower(line[li]) != stop) ++li;
      if (li == line.size()) return false;
      continue;
    }
    if (li >= line.size() || lower(line[li]) != lower(p)) return false;
    ++li;
    ++pi;
  }
  answer = std::string(trim(line.substr(li)));
  return true;
}

bool parse_command_line(std::string_view line, std::string& word, std::string& rest) {
  std::string ignored;
  if (!match_prompt(line, "Command:", ignored)) return false;
  // The match above proves that only blanks and "Command" precede the first colon, so find()
  // cannot fail here.
  size_t pos = line.find(':') + 1;
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  size_t end = pos;
  while (end < line.size() && std::isalnum(static_cast<unsigned char>(line[end]))) ++end;
  // The word ends at the first character that is not a letter or digit: "Command: LOAD/X" gives
  // "LOAD" and "/X". A bare "Command:" gives an empty word and still counts as a command line.
  word = std::string(line.substr(pos, end - pos));
  rest = std::string(trim(line.substr(end)));
  return true;
}

std::string quote_line(std::string_view line) {
  constexpr size_t kShown = 60;
  std::string out = "\"";
  out += line.substr(0, kShown);
  if (line.size() > kShown) out += "...";
  out += "\"";
  return out;
}

// The lines are held by reference, so the caller's vector must outlive the dialogue.
ScriptDialogue::ScriptDialogue(const std::vector<std::string>& lines, size_t command_index)
    : lines_(lines), next_(command_index + 1), last_(command_index) {}

std::string ScriptDialogue::ask(std::string_view prompt) {
  std::string shown(trim(prompt));
  if (next_ >= lines_.size())
    throw CommandError("the script ends where \"" + shown + "\" was expected");
  const std::string& line = lines_[next_];
  std::string word, rest;
  if (parse_command_line(line, word, rest))
    throw CommandError("the next command (line " + std::to_string(next_ + 1) + ") comes where \"" +
                       shown + "\" was expected");
  // The line is consumed before it is matched, so after a wrong answer line_number() names the
  // offending line and position() is past it.
  last_ = next_;
  ++next_;
  std::string answer;
  if (!match_prompt(line, prompt, answer))
    throw CommandError("line " + quote_line(line) + " does not answer \"" + shown + "\"");
  return answer;
}

// Peeks without moving next_, and does not stop at a command line. Lines holding only form feeds
// or the DOS end-of-file character 0x1A count as blank too.
std::vector<std::string> ScriptDialogue::lines_ahead(size_t count) const {
  std::vector<std::string> ahead;
  for (size_t k = next_; k < lines_.size() && ahead.size() < count; ++k)
    if (lines_[k].find_first_not_of(" \t\r\f\x1a") != std::string::npos) ahead.push_back(lines_[k]);
  return ahead;
}

bool ScriptDialogue::ask_optional(std::string_view prompt, std::string& answer) {
  if (next_ >= lines_.size()) return false;
  std::string word, rest;
  if (parse_command_line(lines_[next_], word, rest)) return false;
  if (!match_prompt(lines_[next_], prompt, answer)) return false;
  last_ = next_;
  ++next_;
  return true;
}

}  // namespace vorn::host
