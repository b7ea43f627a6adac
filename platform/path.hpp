#pragma once
// DOS paths on Linux. "\" and "/" both separate; "X:" is the directory in
// VORN_DRIVE_X (else /mnt/x); each component resolves to its exact name, else
// to the first case-insensitive match in byte order, else stays as written.
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// The host directory a drive letter stands for.
std::string drive_root(char letter);

// The host path of a DOS path, every existing component matched without regard
// to case. Relative paths stay relative to the current directory.
std::string host_path(std::string_view dos_path);

// Splits a DOS path into its directory part (with its trailing separator, or
// empty) and its last component.
std::pair<std::string, std::string> split_dos_path(std::string_view dos_path);

// ASCII upper-casing, as DOS compares names.
std::string upper(std::string_view text);
bool same_name(std::string_view a, std::string_view b);

}  // namespace vorn
