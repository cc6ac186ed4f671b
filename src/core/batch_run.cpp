/*
 * Converts the images of a folder in the background and reports each finished entry, then the
 * whole run. A start checks the folders, lists the sources and groups those whose outputs could
 * coincide, all on the caller's thread, then hands the groups to a worker thread. That thread
 * shares them among lanes, here or in worker processes; a lane's attempt at a file yields an
 * outcome, a failure or, after a stop, nothing. Results meet in a tally kept by list position,
 * which becomes the report once the lanes have ended. Runs share the stop signal and budget
 * pointer, so a start joins the previous thread first.
 */
#include "batch_run.h"

#include "core/control_escapes.h"
#include "core/formats.h"
#include "core/image_conversion.h"
#include "core/run/vips_runtime.h"
#include "core/text_rules.h"
#include "core/writing/output_name.h"
#include "platform/file_status.h"
#include "platform/folders.h"
#include "platform/processors.h"
#include "platform/utf8_paths.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace tolvane {

namespace fs = std::filesystem;

// The settings are kept by reference, so they must outlive this object and its worker thread.
BatchRun::BatchRun(const JobSettings& settings, RunEvents events)
    : settings_(settings), events_(std::move(events)) {}

// The stop comes before the join, or destruction would wait for the whole remaining list. The join
// is needed even after a finished run: destroying a std::thread that is still joinable terminates
// the program.
BatchRun::~BatchRun() {
    stop();
    if (worker_.joinable())
        worker_.join();
}

void BatchRun::stop() {
    // Raised before the wake below, so that a lane woken from its wait for memory can find the
    // stop already there.
    stop_.raise();
    {
        // budget_ points at a local variable of _process, which clears the pointer under this same
        // mutex before that variable goes. Holding the lock through the wake keeps the budget
        // alive meanwhile.
        const std::lock_guard lock(budget_mutex_);
        if (budget_)
            budget_->wake_all();
    }
    stop_workers();
}

namespace {

std::vector<std::vector<size_t>> groups_by_output(const std::vector<ListedSource>& entries);
std::vector<std::vector<size_t>> start_order(std::vector<std::vector<size_t>> groups,
                                             const std::vector<ListedSource>& entries, int lanes);

}  // namespace

std::string run_destination(const std::string& src, const std::string& dst_dir) {
    // Trimmed before the test, so a text of blanks alone counts as empty: with the source
    // "/photos" it gives "/photos/resized".
    const std::string dst = trim_blanks(dst_dir);
    return dst.empty() ? platform::utf8_of(platform::path_from_utf8(src) / "resized") : dst;
}

// Everything that can be refused is refused before the run's state is touched: an early return
// leaves the stop signal, the worker thread and in_progress_ as they were, though the destination
// may have been created by then.
StartResult BatchRun::_start(const std::string& src_dir, const std::string& dst_dir) {
    if (in_progress_)
        return {StartCheck::busy, 0, {}, {}, {}, {}};
    const std::string src = trim_blanks(src_dir);
    std::error_code ec;
    if (src.empty() || !fs::is_directory(platform::path_from_utf8(src), ec))
        return {StartCheck::bad_source, 0, {}, {}, {}, {}};
    StartResult result;
    result.dst = run_destination(src, dst_dir);
    // Creates missing parents too, and an existing folder is no error, so a second run into the
    // same destination passes.
    fs::create_directories(platform::path_from_utf8(result.dst), ec);
    if (ec) {
        result.check = StartCheck::bad_destination;
        result.message = ec.message();
        return result;
    }

    const std::vector<ListedSource> entries =
        list_sources(platform::path_from_utf8(src), settings_.recursive(),
                     platform::path_from_utf8(result.dst), ec);
    if (ec) {
        result.check = StartCheck::bad_source;
        result.message = ec.message();
        return result;
    }
    if (entries.empty()) {
        result.check = StartCheck::no_images;
        return result;
    }

    // The order of these three steps is fixed: the number of groups bounds the lanes, and the
    // number of lanes decides whether the groups are reordered.
    const auto listed_groups = groups_by_output(entries);
    const int lanes = lane_count(src, result.dst, listed_groups.size());
    auto groups = start_order(listed_groups, entries, lanes);

    // Assigning to a std::thread that is still joinable terminates the program. in_progress_ drops
    // just before done is called, so this join may also wait for that callback to return.
    if (worker_.joinable())
        worker_.join();  // the previous run has already reported its end
    // Without the reset, a stop raised for the previous run would make the new lanes return before
    // their first file.
    stop_.reset();
    // Set before the thread exists, because _process clears it at its end: set afterwards, it
    // could overwrite the clearing by a very short run and leave every later start busy.
    in_progress_ = true;
    result.check = StartCheck::started;
    result.count = static_cast<int>(entries.size());
    // Walks the groups rather than the entries, so that `listed` follows the start order. Each
    // entry sits in exactly one group, so `listed` has as many elements as `count`, unreadable
    // folders included as empty weights.
    for (const auto& group : groups) {
        for (size_t index : group) {
            const ListedSource& entry = entries[index];
            if (!entry.unreadable)
                result.bytes_by_type[image_extension(entry.name)] += entry.bytes;
            result.listed.push_back(entry.unreadable
                                        ? EntryWeight{}
                                        : EntryWeight{image_extension(entry.name), entry.bytes, 0});
        }
    }
    // The lambda owns copies of the texts and the list, and the moved groups, since the locals of
    // this function are gone while the thread still runs.
    worker_ = std::thread([this, src, dst = result.dst, entries, groups = std::move(groups),
                           lanes] { _process(src, dst, entries, groups, lanes); });
    return result;
}

namespace {

// Files whose outputs could coincide, in list order; groups in the order of their first file. An
// unreadable folder writes nothing and stands alone.
std::vector<std::vector<size_t>> groups_by_output(const std::vector<ListedSource>& entries) {
    std::vector<std::vector<size_t>> groups;
    std::map<std::string, size_t> group_of;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].unreadable) {
            groups.push_back({i});
            continue;
        }
        // The value offered is the index a new group would get. A known key keeps its old index, a
        // new one gets the group appended just below. If entries 0 and 2 share a key and entry 1
        // does not, the groups are {0, 2} and {1}.
        const auto [at, added] =
            group_of.try_emplace(output_collision_key(entries[i].name), groups.size());
        if (added)
            groups.emplace_back();
        groups[at->second].push_back(i);
    }
    return groups;
}

// The order the lanes take the groups in. One lane takes them as listed. Several start on the
// largest first (the bytes the listing gave: reading every header before the first file starts
// would cost one more opening of each file), so that a large file is not the last one started,
// converting alone while the other lanes have nothing left to do.
std::vector<std::vector<size_t>> start_order(std::vector<std::vector<size_t>> groups,
                                             const std::vector<ListedSource>& entries, int lanes) {
    if (lanes <= 1)
        return groups;
    // A group counts with the sum of its files, because one lane converts them one after the
    // other: files of 3 MB and 4 MB together go before a single file of 5 MB.
    const auto bytes_of = [&entries](const std::vector<size_t>& group) {
        uint64_t bytes = 0;
        for (size_t index : group)
            bytes += entries[index].bytes;
        return bytes;
    };
    std::vector<std::pair<uint64_t, std::vector<size_t>>> weighed;
    weighed.reserve(groups.size());
    // std::move is only a cast here: the group's content moves when the pair is built, after
    // bytes_of has read it.
    for (auto& group : groups)
        weighed.emplace_back(bytes_of(group), std::move(group));
    // Stable, so groups of equal size keep the order of the list. Only the sizes are compared, not
    // the indexes.
    std::stable_sort(weighed.begin(), weighed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    groups.clear();
    for (auto& [bytes, group] : weighed)
        groups.push_back(std::move(group));
    return groups;
}

// The destination subfolders the entries' outputs go to that do not exist yet, deepest first:
// those the run will make.
std::vector<fs::path> folders_to_make(const std::string& dst,
                                      const std::vector<ListedSource>& entries) {
    std::set<fs::path> relative;
    for (const auto& entry : entries) {
        if (entry.unreadable)
            continue;
        // Climbs from the file's folder to the top and ends early at a folder already known, whose
        // parents were inserted with it. "a/b/x.png" adds "a/b" and "a"; "a/c/y.png" then adds
        // "a/c" and breaks at "a". A file directly in the source adds nothing.
        for (fs::path folder = platform::path_from_utf8(entry.name).parent_path(); !folder.empty();
             folder = folder.parent_path()) {
            if (!relative.insert(folder).second)
                break;
        }
    }
    std::vector<fs::path> missing;
    for (const auto& folder : relative) {
        std::error_code ec;
        platform::status_of(platform::path_from_utf8(dst) / folder, platform::Links::not_followed,
                            ec);
        // Only a definite "not there" counts. With any other error the folder may have existed
        // before the run, so it is left out and will not be removed at the end.
        if (ec == std::errc::no_such_file_or_directory)
            missing.push_back(folder);
    }
    // Depth is the number of path components, so "a/b" (2) comes before "a" (1): a parent can be
    // empty only once its subfolder is gone.
    std::sort(missing.begin(), missing.end(), [](const fs::path& a, const fs::path& b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    return missing;
}

// A folder the run made for a file that then failed, or that a stop left unused, goes again:
// rmdir removes only what is empty.
void remove_if_empty(const std::string& dst, const std::vector<fs::path>& made) {
    // The error is not looked at: a folder that holds outputs is expected to stay, and the
    // remaining ones are tried all the same.
    std::error_code ec;
    for (const auto& folder : made)
        platform::remove_empty_folder(platform::path_from_utf8(dst) / folder, ec);
}

}  // namespace

int BatchRun::lane_count(const std::string& src, const std::string& dst, size_t groups) const {
    std::error_code ec;
    // Compares the folders themselves, not their texts, so another spelling of the source or a
    // link to it also gives one lane. If the comparison fails, it returns false and the folders
    // count as different.
    if (fs::equivalent(platform::path_from_utf8(src), platform::path_from_utf8(dst), ec))
        return 1;
    int lanes = lanes_ > 0 ? lanes_.load() : static_cast<int>(platform::usable_processors());
    // More lanes than groups would find nothing to do: 16 processors and 3 groups give 3 lanes.
    // The inner max keeps the upper bound at 1 or more, since std::clamp needs bounds in order.
    return std::clamp(lanes, 1, static_cast<int>(std::max<size_t>(groups, 1)));
}

// The callbacks hold this object, and `opened` also the entry, by reference, so both must outlive
// the conversion. An event nobody set leaves its callback empty.
FileProgress BatchRun::progress_of(const ListedSource& entry, size_t index) const {
    FileProgress told;
    if (index_events_) {
        // A worker process tells its run by the entry's place in the list.
        told.opened = [this, index](uint64_t pixels) { index_events_->started(index, pixels); };
        told.advanced = [this, index](double share) { index_events_->advanced(index, share); };
        return told;
    }
    if (file_events_.started) {
        told.opened = [this, &entry](uint64_t pixels) {
            file_events_.started(escape_controls(entry.name),
                                 {image_extension(entry.name), entry.bytes, pixels});
        };
    }
    if (file_events_.advanced) {
        // The name is escaped once, here, and not at each of the many calls a single file can
        // make.
        told.advanced = [this, shown = escape_controls(entry.name)](double share) {
            file_events_.advanced(shown, share);
        };
    }
    return told;
}

// An empty `outcome` at the end means failure, with the reason in `error`; an empty return means
// the stop cut the file short. Failures come back as results rather than exceptions once the plan
// is made, so one bad file does not end its lane.
std::optional<EntryResult> BatchRun::convert_entry(const JobSettings& settings,
                                                   const std::string& src, const std::string& dst,
                                                   const ListedSource& entry, size_t index,
                                                   bool alone, const FileGuards& limits,
                                                   const RunOutputs& outputs) {
    const std::string& name = entry.name;
    std::optional<Outcome> outcome;
    Failure error;
    const ImageFormat* ignored = nullptr;  // a format written that the largest size skips
    EntryResult result;
    EntryWeight& weight = result.weight;
    bool larger = false;  // with "never larger", more bytes than its source all the same
    ConvertedSize sizes;
    std::string output;  // the output placed
    uint64_t written = 0;
    if (entry.unreadable) {
        error = entry.became_link
                    ? Failure{FailureKind::folder_became_link, {}}
                    : Failure{FailureKind::unreadable_folder, {{"e", *entry.unreadable}}};
    } else {
        // Planned by the settings as they stand when the file starts, for every attempt at it.
        const FilePlan plan = plan_file(settings.parsed(), src, dst, name);
        // Handed over before the hook is called, since convert_outputs calls it itself: the hook
        // runs once for each file either way.
        if (plan.has_extra_outputs())
            return convert_outputs(settings, plan, entry, index, alone, limits, outputs);
        if (file_hook_)
            file_hook_(name, stop_);
        const FileProgress told = progress_of(entry, index);
        try {
            // Before anything is read or skipped: an output another source holds is no output
            // that existed before the run.
            outputs.check_output(plan);
            // With a single lane no other file is converting in this process, so the library's
            // error text is this file's own at the first attempt and no lock is needed.
            if (alone) {
                outcome = _process_one(plan, ErrorText::own, &stop_, &limits, &weight.pixels, &told,
                                       &sizes, &larger);
            } else {
                try {
                    // Declared inside the inner try so that it is released before the handler
                    // runs. Still held there, it would make the exclusive lock below wait for this
                    // very thread.
                    std::shared_lock lanes(library_);
                    outcome = _process_one(plan, ErrorText::shared, &stop_, &limits, &weight.pixels,
                                           &told, &sizes, &larger);
                } catch (const LibraryError&) {
                    // A stop makes a second attempt pointless. The rethrow lands in the outer
                    // handlers, `outcome` stays empty, and the test after them returns nothing.
                    if (stop_.raised())
                        throw;
                    // Converted again with the other lanes paused, so the message is this file's
                    // own.
                    std::unique_lock only_this(library_);
                    outcome = _process_one(plan, ErrorText::own, &stop_, &limits, &weight.pixels,
                                           &told, &sizes, &larger);
                }
            }
        } catch (const std::exception& e) {
            error = failure_of(e);
        } catch (...) {
            error = {FailureKind::unknown, {}};
        }
        // A file the stop interrupted did not finish: it is neither counted nor reported.
        if (!outcome && stop_.raised())
            return std::nullopt;
        if (outcome == Outcome::ok) {
            ignored = plan.format_ignoring_largest_size();
            // The file just placed, measured where it lies: what the run added to the disk.
            std::error_code ec;
            if (const auto placed =
                    platform::status_of(plan.output_path(), platform::Links::not_followed, ec))
                written = placed->size;
            output = platform::utf8_of(plan.output_path());
        }
        weight.type = image_extension(name);
        weight.bytes = entry.bytes;
    }
    SourceRecord& record = result.record;
    record.width_in = sizes.source_width;
    record.height_in = sizes.source_height;
    if (!outcome) {
        // Escaped before the English text is formed, so the record and the failure carry the same
        // one-line values. The text must also be formed before `error` is moved away.
        for (auto& [placeholder, value] : error.values)
            value = escape_controls(value);
        record.outcome = SourceOutcome::failed;
        record.error = english_text(error);
        result.error = FailedEntry{escape_controls(name), std::move(error)};
    } else if (*outcome == Outcome::skipped) {
        record.outcome = SourceOutcome::skipped;
    } else {
        record.outcome = SourceOutcome::written;
        record.outputs.push_back({std::move(output), written, sizes.width, sizes.height});
        result.bytes_written = written;
        if (ignored)
            result.max_size_ignored.emplace_back(ignored->title);
        result.larger = larger;
    }
    weight.failed = !outcome;
    return result;
}

// The results stand in the same order as `plans`, the main output at index 0 and the extra ones
// after it, and every later step pairs the two by index.
std::optional<EntryResult> BatchRun::convert_outputs(const JobSettings& settings,
                                                     const FilePlan& plan,
                                                     const ListedSource& entry, size_t index,
                                                     bool alone, const FileGuards& limits,
                                                     const RunOutputs& outputs) {
    const std::string& name = entry.name;
    if (file_hook_)
        file_hook_(name, stop_);
    const FileProgress told = progress_of(entry, index);
    EntryResult result;
    result.weight = {image_extension(name), entry.bytes, 0};
    EntryWeight& weight = result.weight;
    ConvertedSize sizes;
    std::vector<OutputOutcome> results;
    std::vector<const FilePlan*> plans{&plan};
    std::optional<Failure> whole;  // the source failed, and every output with it
    try {
        // Inside the try because asking for the extra outputs can itself fail the source. Then
        // `plans` holds just the main one, a case the count of extras further down allows for.
        for (const FilePlan& extra : plan.extra_outputs())
            plans.push_back(&extra);
        // Every name is checked before anything is read: a claim of another source fails the
        // source as it fails a single output.
        for (const FilePlan* output : plans)
            outputs.check_output(*output);
        // `only` holds the positions of the outputs to convert; an empty list means all of them.
        const auto own_text = [&](const std::vector<size_t>& only) {
            return _process_outputs(plan, ErrorText::own, &stop_, &limits, &weight.pixels, &told,
                                    only, &sizes);
        };
        if (alone) {
            results = own_text({});
        } else {
            try {
                std::shared_lock lanes(library_);
                results = _process_outputs(plan, ErrorText::shared, &stop_, &limits, &weight.pixels,
                                           &told, {}, &sizes);
            } catch (const LibraryError&) {
                if (stop_.raised())
                    throw;
                std::unique_lock only_this(library_);
                results = own_text({});
            }
            // Outputs whose library failure may carry another file's words, converted again with
            // the other lanes paused.
            std::vector<size_t> again;
            // If output 0 was written and outputs 1 and 2 failed with shared text, `again` is {1,
            // 2}: these two are converted once more and output 0 keeps its first result. The new
            // results are read at the same positions, not counted from 0.
            for (size_t i = 0; i < results.size(); ++i) {
                if (results[i].shared_text)
                    again.push_back(i);
            }
            if (!again.empty() && !stop_.raised()) {
                std::unique_lock only_this(library_);
                const std::vector<OutputOutcome> own = own_text(again);
                for (size_t i : again)
                    results[i] = own[i];
            }
        }
    } catch (const std::exception& e) {
        whole = failure_of(e);
    } catch (...) {
        whole = Failure{FailureKind::unknown, {}};
    }
    // One output without an outcome is enough: after a stop, a source with two outputs finished
    // and a third missing is dropped as a whole. With every output settled it is still counted.
    const auto interrupted = [&] {
        if (whole)
            return true;
        for (const OutputOutcome& outcome : results) {
            if (!outcome.outcome)
                return true;
        }
        return false;
    };
    // A file the stop interrupted did not finish: it is neither counted nor reported.
    if (stop_.raised() && interrupted())
        return std::nullopt;
    const auto escaped = [](Failure failure) {
        for (auto& [placeholder, value] : failure.values)
            value = escape_controls(value);
        return failure;
    };
    // Extra outputs that did not read count as many as their texts.
    const int extras = plans.size() > 1 ? static_cast<int>(plans.size()) - 1
                                        : static_cast<int>(settings.extra_outputs().size());
    result.extra_outputs = extras;
    SourceRecord& record = result.record;
    record.width_in = sizes.source_width;
    record.height_in = sizes.source_height;
    if (whole) {
        // A failed source takes all its outputs with it: with two extra outputs, three count as
        // failed.
        result.outputs_failed = 1 + extras;
        record.outcome = SourceOutcome::failed;
        FailedEntry failed{escape_controls(name), escaped(std::move(*whole))};
        record.error = english_text(failed.failure);
        result.error = std::move(failed);
    } else {
        for (size_t i = 0; i < results.size(); ++i) {
            const FilePlan& output = *plans[i];
            if (!results[i].outcome) {
                ++result.outputs_failed;
                FailedEntry failed{escape_controls(output.relative_output()),
                                   escaped(std::move(results[i].failure)), true};
                // One line for each output that failed, each naming its output.
                if (!record.error.empty())
                    record.error += "\n";
                record.error += failed.name + " : " + english_text(failed.failure);
                result.output_errors.push_back(std::move(failed));
            } else if (*results[i].outcome == Outcome::skipped) {
                ++result.outputs_skipped;
            } else {
                ++result.outputs_written;
                std::error_code ec;
                uint64_t bytes = 0;
                if (const auto placed = platform::status_of(output.output_path(),
                                                            platform::Links::not_followed, ec))
                    bytes = placed->size;
                result.bytes_written += bytes;
                record.outputs.push_back({platform::utf8_of(output.output_path()), bytes,
                                          results[i].width, results[i].height});
                if (const ImageFormat* ignored = output.format_ignoring_largest_size())
                    result.max_size_ignored.emplace_back(ignored->title);
            }
        }
        // One written output makes the source written, whatever happened to the others. The last
        // case leaves result.error empty, which is how Tally::add tells a source whose outputs
        // failed one by one from one that failed as a whole.
        record.outcome = result.outputs_written > 0   ? SourceOutcome::written
                         : result.outputs_skipped > 0 ? SourceOutcome::skipped
                                                      : SourceOutcome::failed;
    }
    // `whole` still holds a value although its content was moved out above, so the test remains
    // valid. A source with one output written and one failed is recorded as written, yet its
    // weight is marked failed.
    weight.failed = whole || !result.output_errors.empty();
    return result;
}

namespace {

// Unreadable folders are left out, so a position in this list is not an entry's index in the run.
std::vector<std::string> files_of(const std::vector<ListedSource>& entries) {
    std::vector<std::string> files;
    for (const auto& entry : entries) {
        if (!entry.unreadable)
            files.push_back(entry.name);
    }
    return files;
}

}  // namespace

// Members are initialised in the order the class declares them, and each of the last two is built
// from those before it. Reordering the declarations would use members not yet constructed.
BatchRun::RunClaims::RunClaims(const JobSettings& settings, const std::string& src,
                               const std::string& dst, const std::vector<ListedSource>& entries)
    : files(files_of(entries)),
      sources(platform::path_from_utf8(src), files),
      outputs(settings, platform::path_from_utf8(dst), files, sources) {}

// Every slot exists from the start, so lanes can finish in any order and still fill the list's own
// positions. Records begin as stopped, which is what remains for an entry no result arrives for.
BatchRun::Tally::Tally(const std::vector<ListedSource>& entries)
    : errors(entries.size()), output_errors(entries.size()) {
    records.reserve(entries.size());
    for (const auto& entry : entries)
        records.push_back({entry.name, SourceOutcome::stopped, entry.bytes, 0, 0, {}, {}});
}

void BatchRun::Tally::add(size_t index, EntryResult result, const RunEvents& events) {
    // Held through the progress call too, so a slow callback holds up every lane that has just
    // finished an entry.
    std::lock_guard lock(mutex);
    // Copied field by field: the name and source size were set when the tally was built, and
    // convert_entry and convert_outputs leave them unset in their records.
    SourceRecord& record = records[index];
    record.outcome = result.record.outcome;
    record.width_in = result.record.width_in;
    record.height_in = result.record.height_in;
    record.outputs = std::move(result.record.outputs);
    record.error = std::move(result.record.error);
    // A source that failed as a whole raises no counter here; its entry in `errors` stands for it.
    // result.error must be tested before it is moved away below.
    if (record.outcome == SourceOutcome::written)
        ++ok;
    else if (record.outcome == SourceOutcome::skipped)
        ++skipped;
    else if (!result.error)
        ++failed_by_outputs;  // every output failed alone
    bytes_written += result.bytes_written;
    if (result.larger)
        ++larger;
    for (std::string& title : result.max_size_ignored)
        max_size_ignored.insert(std::move(title));
    // The largest number, not a sum, since the settings may change between files.
    extra_outputs = std::max(extra_outputs, result.extra_outputs);
    outputs_written += result.outputs_written;
    outputs_skipped += result.outputs_skipped;
    outputs_failed += result.outputs_failed;
    errors[index] = std::move(result.error);
    output_errors[index] = std::move(result.output_errors);
    // Posted under the lock, so the counts reach the window in order.
    if (events.progress)
        events.progress(++finished, escape_controls(record.name), result.weight);
}

void BatchRun::_process(const std::string& src, const std::string& dst,
                        const std::vector<ListedSource>& entries,
                        const std::vector<std::vector<size_t>>& groups, int lanes) {
    Tally tally(entries);
    // Several lanes with no number set get one thread per image, so lanes and threads do not
    // multiply. One lane with no number set passes 0 on.
    tolvane::set_threads_per_image(
        lanes > 1 && threads_per_image_ == 0 ? 1 : threads_per_image_.load());
    MemoryBudget budget(memory_limit_ > 0 ? memory_limit_.load() : default_memory_limit());
    {
        const std::lock_guard lock(budget_mutex_);
        budget_ = &budget;
    }
    // Looked up before the first conversion: later, the folders this run makes would be taken for
    // ones that were already there.
    const std::vector<fs::path> made = folders_to_make(dst, entries);
    const int processes = process_count(lanes, groups.size(), budget.limit());
    // A false return from run_in_workers means nothing was handed out, so the threads below can
    // take the whole list without converting a file twice.
    if (processes <= 1 ||
        !run_in_workers(tally, src, dst, entries, groups, lanes, processes, budget)) {
        const RunClaims claims(settings_, src, dst, entries);
        const RunOutputs& outputs = claims.outputs;
        const FileGuards limits{max_pixels_, &budget, &claims.sources};
        // The atomic increment gives each group to one lane. Two lanes take groups 0 and 1, and
        // whichever finishes first takes 2, so uneven groups balance out. A number past the end
        // finishes the lane.
        std::atomic<size_t> next_group{0};
        const auto lane = [&] {
            for (size_t g = next_group++; g < groups.size(); g = next_group++) {
                for (size_t index : groups[g]) {
                    if (stop_.raised())
                        return;
                    // No result means the stop interrupted the file: nothing is tallied, no
                    // progress is told, and its record stays as stopped.
                    if (std::optional<EntryResult> result =
                            convert_entry(settings_, src, dst, entries[index], index, lanes == 1,
                                          limits, outputs))
                        tally.add(index, std::move(*result), events_);
                }
            }
        };
        std::vector<std::thread> others;
        // Starts at 1 because this thread is a lane itself: four lanes need three more threads.
        for (int i = 1; i < lanes; ++i)
            others.emplace_back(lane);
        lane();
        // The lanes use the claims, limits and tally by reference, so they must all have ended
        // before this block does, and before the tally is read below without its lock.
        for (auto& thread : others)
            thread.join();
    }
    {
        const std::lock_guard lock(budget_mutex_);
        budget_ = nullptr;
    }
    release_spare_memory();
    remove_if_empty(dst, made);

    RunReport report;
    report.ok = tally.ok;
    report.skipped = tally.skipped;
    report.bytes_written = tally.bytes_written;
    report.larger = tally.larger;
    // Goes by list position, so error lines follow the list and not the order of finishing.
    // `errors` and `failures` grow in pairs, and the text is formed before the entry is moved.
    for (size_t i = 0; i < entries.size(); ++i) {
        auto& entry = tally.errors[i];
        if (entry) {
            report.errors.push_back(entry->name + " : " + english_text(entry->failure));
            report.failures.push_back(std::move(*entry));
        }
        for (FailedEntry& output : tally.output_errors[i]) {
            report.errors.push_back(output.name + " : " + english_text(output.failure));
            report.failures.push_back(std::move(output));
        }
    }
    report.dst = dst;
    report.src = src;
    report.sources = std::move(tally.records);
    report.total = static_cast<int>(entries.size());
    if (tally.extra_outputs > 0) {
        report.extra_outputs = tally.extra_outputs;
        report.outputs_written = tally.outputs_written;
        report.outputs_skipped = tally.outputs_skipped;
        report.outputs_failed = tally.outputs_failed;
    }
    report.failed_by_outputs = tally.failed_by_outputs;
    // Follows the format table rather than the set, so the titles come in the table's order
    // instead of alphabetically.
    for (const ImageFormat& format : image_formats()) {
        if (tally.max_size_ignored.count(format.title))
            report.max_size_ignored.emplace_back(format.title);
    }
    // Stopped only if a file was left undone: a stop after the last file changes nothing.
    report.stopped = stop_.raised() && report.finished() < report.total;
    in_progress_ = false;
    // Still on the run's own thread: a start made from inside this callback would have the thread
    // join itself, so the receiver must pass it on to another thread.
    if (events_.done)
        events_.done(report);
}

}  // namespace tolvane
