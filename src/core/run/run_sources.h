#pragma once

#include "core/job_settings.h"
#include "core/run/file_plan.h"
#include "platform/file_status.h"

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

    // The source of the run other than `own` that writing `output` would replace; empty for none.
    std::string other_source_at(const std::filesystem::path& output, const std::string& own) const;

  private:
    std::filesystem::path folder_;
    std::set<std::string> names_;
    std::map<platform::FileIdentity, std::string> files_;  // by identity, for other spellings
};

// Whether names that differ only in letter case reach one file in `folder`, as on Windows, on FAT
// and exFAT or in a folder with ext4's casefold: learnt by making a folder of a lower-case name
// there and looking for it under the upper-case one, then removing it. False when it cannot be
// made (a folder the run could not write into anyway).
bool folds_case(const std::filesystem::path& folder);

// For tests: folds_case answers true for every folder while on, as for a stick formatted FAT.
void _simulate_case_folding(bool on);

// The outputs of a run, one source to a name. Without it a later source would replace an earlier
// one's output with overwriting on, or be skipped with it off as if that output had been there
// before the run (a.jpg, a.png and a.gif all written as a.jpg). Names meet within one output
// folder, ignoring case where the destination does.
class RunOutputs {
  public:
    // The names the sources `names` claim in `dst` under the settings as the run starts. A source
    // whose output keeps its own name (a.jpg into JPEG) holds it; any other name goes to the first
    // source in list order that forms it.
    RunOutputs(const JobSettings& settings, const std::filesystem::path& dst,
               const std::vector<std::string>& names, const RunSources& sources);

    // Throws a FailureError when the suffix would send the output of the source `own` out of its
    // folder, or when another source holds the name of that output. An output that lands on a
    // source of the run (a folder converted into itself) is left to RunSources and the skip, as
    // before any output was claimed.
    //
    // The window may change the suffix or the format during a run, and each file reads them as it
    // starts: the output checked is the one its plan formed, from the file's own snapshot. A name
    // claimed by no source at the start, or by this one, goes ahead; a name another source
    // claimed fails even if that source, started later, forms another one. That keeps the rule
    // simple: files meet on no name formed at the start; two outputs of names first formed by a
    // change made during the run are left to the skip and to overwriting, as before.
    void check_output(const FilePlan& plan) const;
    // The same for the source `own` planned by a snapshot of `settings`.
    void check_output(const JobSettings& settings, const std::string& own) const;

  private:
    std::string key_of(const std::string& relative) const;

    std::filesystem::path dst_;
    const RunSources& sources_;
    bool folds_case_ = false;
    std::map<std::string, std::string> holders_;  // an output's key -> the source holding it
};

}  // namespace tolvane
