#include "run_sources.h"

#include "core/failure.h"
#include "core/text_rules.h"
#include "core/writing/output_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <set>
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
    const std::string other = other_source_at(output, own);
    if (!other.empty())
        throw FailureError(FailureKind::would_replace_source, {{"other", other}});
}

std::string RunSources::other_source_at(const fs::path& output, const std::string& own) const {
    struct stat st {};
    if (::stat(output.c_str(), &st) != 0)
        return {};  // nothing there to replace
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
    return other;
}

namespace {

std::atomic<bool> g_simulated_folding{false};

std::string upper_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

bool folds_case(const fs::path& folder) {
    if (g_simulated_folding)
        return true;
    const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    std::mt19937_64 random(std::random_device{}());
    std::uniform_int_distribution<int> letter('a', 'z');
    bool folds = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string probe = ".tolvane-case-";
        for (int i = 0; i < 12; ++i)
            probe += char(letter(random));
        const std::string upper = upper_ascii(probe);
        // Found by its upper-case name once made, and not before. Not by comparing identities:
        // FUSE FAT gives one file a new inode number under each spelling.
        struct stat st {};
        if (::fstatat(dir, upper.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            continue;
        if (::mkdirat(dir, probe.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        folds = ::fstatat(dir, upper.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        ::unlinkat(dir, probe.c_str(), AT_REMOVEDIR);
        break;
    }
    ::close(dir);
    return folds;
}

void _simulate_case_folding(bool on) {
    g_simulated_folding = on;
}

RunOutputs::RunOutputs(const JobSettings& settings, const fs::path& dst,
                       const std::vector<std::string>& names, const RunSources& sources)
    : dst_(dst), sources_(sources) {
    const SettingsSnapshot snapshot = settings.parsed();
    std::vector<std::string> outputs;
    std::set<std::string> exact, folded;
    for (const auto& name : names) {
        // Formed by the plan itself, so that a claim is always the name the file's plan checks.
        outputs.push_back(plan_file(snapshot, "", dst.string(), name).relative_output());
        exact.insert(outputs.back());
        folded.insert(fold_case(outputs.back()));
    }
    // The destination is asked only when its answer changes something, so that most runs leave
    // no trace of the probe in it.
    folds_case_ = folded.size() < exact.size() && folds_case(dst);
    for (size_t i = 0; i < names.size(); ++i) {
        if (key_of(outputs[i]) == key_of(names[i]))
            holders_.emplace(key_of(outputs[i]), names[i]);
    }
    for (size_t i = 0; i < names.size(); ++i)
        holders_.emplace(key_of(outputs[i]), names[i]);
}

std::string RunOutputs::key_of(const std::string& relative) const {
    return folds_case_ ? fold_case(relative) : relative;
}

void RunOutputs::check_output(const FilePlan& plan) const {
    const std::string& own = plan.name;
    if (!usable_suffix(plan.suffix))
        throw FailureError(FailureKind::unusable_suffix, {{"text", plan.suffix}});
    const std::string output = plan.relative_output();
    if (!sources_.other_source_at(dst_ / output, own).empty())
        return;
    const auto holder = holders_.find(key_of(output));
    if (holder != holders_.end() && holder->second != own)
        throw FailureError(FailureKind::same_output,
                           {{"output", output}, {"source", holder->second}});
}

void RunOutputs::check_output(const JobSettings& settings, const std::string& own) const {
    check_output(plan_file(settings.parsed(), {}, dst_.string(), own));
}

}  // namespace tolvane
