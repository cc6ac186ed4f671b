#pragma once

#include "core/job_settings.h"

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

// Whether names that differ only in letter case reach one file in `folder`, as on FAT and exFAT or
// in a folder with ext4's casefold: learnt by making a folder of a lower-case name there and
// looking for it under the upper-case one, then removing it. False when it cannot be made (a
// folder the run could not write into anyway).
bool folds_case(const std::filesystem::path& folder);

// For tests: folds_case answers true for every folder while on, as for a stick formatted FAT.
void _simulate_case_folding(bool on);

// The outputs of a run's sources, one source to a name. Without it a later source would replace
// an earlier one's output with overwriting on, or be skipped with it off as if that output had
// been there before the run (a.jpg, a.png and a.gif all written as a.jpg). Names collide within
// one output folder, ignoring case where the destination does.
class RunOutputs {
  public:
    // The names claimed under the settings as the run starts. A source whose output keeps its own
    // name (a.jpg into JPEG) holds it first: converting a folder into itself, any other claimant
    // would have to replace it, which RunSources refuses. Then each name goes to the first source
    // in list order that forms it.
    RunOutputs(const JobSettings& settings, const std::filesystem::path& dst,
               const std::vector<std::string>& names);

    // Throws FailureError naming the holder when the output the source `own` forms under
    // `settings` (its own snapshot) is another source's, or when the suffix would send it out of
    // its folder. The window may change the suffix or the format during a run, and each file
    // reads them as it starts: the check is on the output actually formed, so a name no source
    // claimed at the start, or the file's own claim, goes ahead, and a name another source
    // claimed fails even if that source, read later, forms another one (which keeps this simple
    // and never lets two files meet on one name).
    void check_output(const JobSettings& settings, const std::string& own) const;

  private:
    std::string key_of(const std::string& relative) const;

    bool folds_case_ = false;
    std::map<std::string, std::string> holders_;  // output's key -> the source holding it
};

}  // namespace tolvane
