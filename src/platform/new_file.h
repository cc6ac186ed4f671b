#pragma once

#include "platform/file_handle.h"

#include <filesystem>
#include <string>

namespace tolvane::platform {

enum class Placed {
    placed,
    name_taken,  // without replacing, the name was found taken
    failed,
};

struct PlaceOutcome {
    Placed placed = Placed::failed;
    int error = 0;  // the system's code, when failed
};

// A file written in full before it gets its name (an output, a settings file), so that a reader
// never sees half of it and a file it replaces stays whole until then. It is made in the folder
// of its final name: unnamed where the system can, so that a killed process leaves nothing;
// elsewhere hidden under a name remove_leftovers knows (platform/leftover_files.h), held so that
// no other process takes it for a leftover while it is written. Windows has no unnamed files:
// there every new file is hidden, and a killed process leaves it for the next run to remove.
// Unless placed, it is removed when this object goes.
class NewFile {
  public:
    // Made in `folder`; when the system refuses, no file is made and error() says why.
    explicit NewFile(const std::filesystem::path& folder);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // 0 once made, else the system's code.
    int error() const { return error_; }
    // The file's handle, which gives it its dates and bits and flushes it.
    FileHandle::Native handle() const { return file_.native(); }
    // A name (UTF-8) by which the file opens again while it is written: one of the open file under
    // /proc for an unnamed file, its hidden path otherwise (on Windows with the \\?\ prefix
    // where it is longer than 260 characters). Never a name to show anyone.
    const std::string& name() const { return name_; }

    // Gives the complete file the name `path`, which is in the folder it was made in. Without
    // `replace` a name that exists is never replaced, even one that appeared during the write
    // (Placed::name_taken); with it, what stands under the name (a link included, never what it
    // points to) is replaced at once. On a file system that can neither link nor rename without
    // replacing (FAT, exFAT through FUSE), the name is first reserved by an empty file made only
    // where nothing has it, and the file renamed over that: a kill in between leaves the empty
    // file. On Windows the no-replace rename holds on every file system; the file shows (loses its
    // hidden attribute) as it gets its name.
    PlaceOutcome place(const std::filesystem::path& path, bool replace);

  private:
    FileHandle file_;
    int error_ = 0;
    std::string name_;
    bool placed_ = false;
    std::filesystem::path folder_;
    std::filesystem::path hidden_path_;  // empty while unnamed
};

// Whether anything has the name `path` itself (a link counts, wherever it leads).
bool name_taken(const std::filesystem::path& path);

// For tests: every NewFile made meets what a file system without hard links, unnamed files or the
// rename that refuses to replace answers (FAT, exFAT through FUSE), until called again with false.
// Windows' own placement is the same on every file system, and ignores it.
void _simulate_file_system_without_links(bool on);

// For tests: the same for a file system that has links and the no-replace rename but no unnamed
// files (NFS, some FUSE), so that every file is hidden while written.
void _simulate_file_system_without_unnamed_files(bool on);

}  // namespace tolvane::platform
