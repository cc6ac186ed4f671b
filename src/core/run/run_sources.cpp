#include "run_sources.h"

#include "core/failure.h"

#include <sys/stat.h>

#include <stdexcept>

namespace tolvane {

namespace fs = std::filesystem;

RunSources::RunSources(const fs::path& folder, const std::vector<std::string>& names)
    : folder_(folder), names_(names.begin(), names.end()) {
    for (const auto& name : names) {
        struct stat st {};
        if (::stat((folder / name).c_str(), &st) == 0)
            files_.emplace(std::make_pair(st.st_dev, st.st_ino), name);
    }
}

void RunSources::check_output(const fs::path& output, const std::string& own) const {
    struct stat st {};
    if (::stat(output.c_str(), &st) != 0)
        return;  // nothing there to replace
    std::string other;
    // The same file under another name (a link, a folder reached by two paths, a file system
    // that ignores case), as it was listed...
    // A source that replaced itself freed its identity for reuse: only a source still holding it
    // counts.
    const auto at = files_.find({st.st_dev, st.st_ino});
    struct stat listed {};
    if (at != files_.end() && at->second != own &&
        ::stat((folder_ / at->second).c_str(), &listed) == 0 && listed.st_dev == st.st_dev &&
        listed.st_ino == st.st_ino) {
        other = at->second;
    }
    // ...or by name in the source's own folder, since a source that already replaced itself is no
    // longer the file that was listed.
    std::error_code ec;
    const fs::path own_folder = fs::path(own).parent_path();
    const std::string name = (own_folder / output.filename()).generic_string();
    if (other.empty() && name != own && names_.count(name) != 0 &&
        fs::equivalent(output.parent_path(), folder_ / own_folder, ec)) {
        other = name;
    }
    if (!other.empty())
        throw FailureError(FailureKind::would_replace_source, {{"other", other}});
}

}  // namespace tolvane
