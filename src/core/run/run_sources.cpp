#include "run_sources.h"

#include "core/failure.h"
#include "core/text_rules.h"
#include "core/writing/output_name.h"
#include "platform/case_folding.h"
#include "platform/utf8_paths.h"

#include <atomic>
#include <optional>
#include <set>
#include <stdexcept>

namespace tolvane {

namespace fs = std::filesystem;

namespace {

using platform::FileIdentity;
using platform::identity_of;
using platform::path_from_utf8;

// A relative name as the run's names are written: UTF-8, '/' between folders.
std::string generic_name(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// Whether both paths lead to one file, through links; false when either leads nowhere.
bool same_file(const fs::path& a, const fs::path& b) {
    const std::optional<FileIdentity> first = identity_of(a);
    return first && first == identity_of(b);
}

std::atomic<bool> g_simulated_folding{false};

}  // namespace

RunSources::RunSources(const fs::path& folder, const std::vector<std::string>& names)
    : folder_(folder), names_(names.begin(), names.end()) {
    for (const auto& name : names) {
        if (const auto id = identity_of(folder / path_from_utf8(name)))
            files_.emplace(*id, name);
    }
}

void RunSources::check_output(const fs::path& output, const std::string& own) const {
    const std::string other = other_source_at(output, own);
    if (!other.empty())
        throw FailureError(FailureKind::would_replace_source, {{"other", other}});
}

std::string RunSources::other_source_at(const fs::path& output, const std::string& own) const {
    const std::optional<FileIdentity> there = identity_of(output);
    if (!there)
        return {};  // nothing there to replace
    std::string other;
    // The same file under another name (a link, a folder reached by two paths, a file system
    // that ignores case), as it was listed...
    // A source that replaced itself freed its identity for reuse: only a source still holding it
    // counts.
    const auto at = files_.find(*there);
    if (at != files_.end() && at->second != own &&
        identity_of(folder_ / path_from_utf8(at->second)) == there) {
        other = at->second;
    }
    // ...or by name in the source's own folder, since a source that already replaced itself is no
    // longer the file that was listed.
    const fs::path own_folder = path_from_utf8(own).parent_path();
    const std::string name = generic_name(own_folder / output.filename());
    if (other.empty() && name != own && names_.count(name) != 0 &&
        same_file(output.parent_path(), folder_ / own_folder)) {
        other = name;
    }
    return other;
}

bool folds_case(const fs::path& folder) {
    return g_simulated_folding || platform::folder_folds_case(folder);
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
    // The extra outputs' names, claimed after every source's own: (output, source).
    std::vector<std::pair<std::string, std::string>> extras;
    for (const auto& name : names) {
        // Formed by the plan itself, so that a claim is always the name the file's plan checks.
        const FilePlan plan = plan_file(snapshot, "", platform::utf8_of(dst), name);
        outputs.push_back(plan.relative_output());
        exact.insert(outputs.back());
        folded.insert(fold_case(outputs.back()));
        if (snapshot.extra_outputs.ok()) {
            for (const FilePlan& extra : plan.extra_outputs()) {
                extras.emplace_back(extra.relative_output(), name);
                exact.insert(extras.back().first);
                folded.insert(fold_case(extras.back().first));
            }
        }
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
    for (const auto& [output, name] : extras)
        holders_.emplace(key_of(output), name);
}

std::string RunOutputs::key_of(const std::string& relative) const {
    return folds_case_ ? fold_case(relative) : relative;
}

void RunOutputs::check_output(const FilePlan& plan) const {
    const std::string& own = plan.name;
    if (!usable_suffix(plan.suffix))
        throw FailureError(FailureKind::unusable_suffix, {{"text", plan.suffix}});
    const std::string output = plan.relative_output();
    if (!sources_.other_source_at(dst_ / path_from_utf8(output), own).empty())
        return;
    const auto holder = holders_.find(key_of(output));
    if (holder != holders_.end() && holder->second != own)
        throw FailureError(FailureKind::same_output,
                           {{"output", output}, {"source", holder->second}});
}

void RunOutputs::check_output(const JobSettings& settings, const std::string& own) const {
    check_output(plan_file(settings.parsed(), {}, platform::utf8_of(dst_), own));
}

}  // namespace tolvane
