#pragma once
// Files moved out of the way under a name of their own, so that their name is
// free and they can still be put back.
#include <string>
#include <string_view>

namespace vorn {

struct AsideFile {
  std::string original;  // host path the file had
  std::string aside;     // host path it has now
};

// Moves an existing file to a free name beside it: "." + its name +
// ".kept-" + this process's id (+ "-N" when taken). No DOS name can meet
// such a name, and no wildcard of the tools lists it. Checked: a failure is a
// run-time error naming the file.
AsideFile move_aside(std::string_view dos_name);
// Puts the file back under its old name, replacing what is there now.
// Unchecked: false when it cannot.
bool move_back(const AsideFile& file);
// Removes the moved file. Unchecked: false when it cannot.
bool remove_aside(const AsideFile& file);

}  // namespace vorn
