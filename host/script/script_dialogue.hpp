#pragma once
// The script as the command dialogue reads it: lines without their line
// ends, prompts matched without regard to case or runs of blanks.
#include <string>
#include <string_view>
#include <vector>

#include "host/script/command.hpp"

namespace vorn::host {

// The script's lines, CR LF or LF ends removed.
std::vector<std::string> split_script_lines(std::string_view text);

// When `line` begins with `prompt`, sets `answer` to the rest of the line
// without surrounding blanks. Case is ignored and a run of blanks in the
// prompt matches any run of blanks (or none); a "*" in the prompt stands for
// any text up to the prompt's next character (the head dialogue shows the
// current value inside its prompts: "First row = 1 : 1").
bool match_prompt(std::string_view line, std::string_view prompt, std::string& answer);

// True for a "Command: word ..." line; sets the word and the text after it.
bool parse_command_line(std::string_view line, std::string& word, std::string& rest);

// A line cut to a length fit for a message.
std::string quote_line(std::string_view line);

class ScriptDialogue : public Dialogue {
 public:
  // Reads the answers starting at line index `next` (0-based).
  ScriptDialogue(const std::vector<std::string>& lines, size_t command_index);

  std::string ask(std::string_view prompt) override;
  bool ask_optional(std::string_view prompt, std::string& answer) override;
  // 1-based number of the line last read (the command line at first).
  int line_number() const override { return static_cast<int>(last_ + 1); }
  std::vector<std::string> lines_ahead(size_t count) const override;
  // Index of the first line not consumed.
  size_t position() const { return next_; }

 private:
  const std::vector<std::string>& lines_;
  size_t next_;
  size_t last_;
};

}  // namespace vorn::host
