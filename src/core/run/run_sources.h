#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tolvane {

// The source files of a run, as listed: an output may replace its own source, never another one
// (a.PNG's output a.png landing on the source a.png, or photo.jpeg's on photo.jpg, when a folder
// is converted into itself).
class RunSources {
  public:
    RunSources(const std::filesystem::path& folder, const std::vector<std::string>& names);

    // Throws std::runtime_error naming the source when writing `output` would replace a source
    // file of the run other than `own`. Names are relative to the source folder ("sub/a.png").
    void check_output(const std::filesystem::path& output, const std::string& own) const;

  private:
    std::filesystem::path folder_;
    std::set<std::string> names_;
    std::map<std::pair<dev_t, ino_t>, std::string> files_;  // by identity, for other spellings
};

}  // namespace tolvane
