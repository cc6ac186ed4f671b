#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tolvane::platform {

// A hidden NewFile stays behind where its process was killed during the write, or could not
// remove it. Its name says what it is: ".tolvane-" and six letters or digits.
bool is_leftover_name(std::string_view name);

// A name of that kind, drawn at random, for a new hidden file.
std::string random_leftover_name();

// Removes from `folder` the leftovers no process holds open any more, which only a killed run's
// are: the files of runs in progress, in this process or another, stay. What cannot be removed is
// left alone, silently. Only a regular file of that name goes, never a link or a folder; on POSIX
// systems only one of this user's.
void remove_leftovers(const std::filesystem::path& folder);

// The same, once per folder in the life of the process (the same folder by whatever name).
void remove_leftovers_once(const std::filesystem::path& folder);

}  // namespace tolvane::platform
