#include "run_report_file.h"

#include "atomic_file.h"
#include "core/control_escapes.h"
#include "platform/utf8_paths.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace tolvane {

namespace {

using Json = nlohmann::ordered_json;

Json text(std::string_view value) {
    return escape_non_utf8(value);
}

// A number field as typed: its number when it reads, else the text itself.
Json number_or_text(const std::string& typed) {
    try {
        return parse_number(typed);
    } catch (const std::invalid_argument&) {
        return text(typed);
    }
}

// An opt-in value: null when not given, its value when it reads, else the text as typed.
template <typename Read>
Json optional_value(bool given, Read read, const std::string& typed) {
    if (!given)
        return nullptr;
    try {
        return read();
    } catch (const std::invalid_argument&) {
        return text(typed);
    }
}

Json options_json(const JobSettings& options) {
    Json json = Json::object();
    json["mode"] = text(options.mode());
    json["percent"] = number_or_text(options.percent_text());
    json["max_width"] = number_or_text(options.max_width_text());
    json["max_height"] = number_or_text(options.max_height_text());
    json["exact_width"] = number_or_text(options.exact_width_text());
    json["exact_height"] = number_or_text(options.exact_height_text());
    json["format"] = text(options.out_format());
    json["quality"] = options.quality();
    json["background"] = text(options.bg_color());
    json["suffix"] = text(options.suffix());
    json["overwrite"] = options.overwrite();
    json["no_enlarge"] = options.no_enlarge();
    json["keep_dates"] = options.keep_dates();
    json["metadata"] = text(options.metadata());
    json["recursive"] = options.recursive();
    json["anchor"] = text(options.anchor());
    json["never_larger"] = options.never_larger();
    json["dpi"] = optional_value(
        options.has_dpi(), [&] { return options.dpi(); }, options.dpi_text());
    Json also = Json::array();
    for (const std::string& extra : options.extra_outputs())
        also.push_back(text(extra));
    json["also"] = std::move(also);
    json["max_file_size"] = optional_value(
        options.has_max_file_size(), [&] { return options.max_file_size(); },
        options.max_file_size_text());
    return json;
}

std::string_view outcome_name(SourceOutcome outcome) {
    switch (outcome) {
        case SourceOutcome::written:
            return "written";
        case SourceOutcome::skipped:
            return "skipped";
        case SourceOutcome::failed:
            return "failed";
        case SourceOutcome::stopped:
            break;
    }
    return "stopped";
}

// A side known once the file was opened, null before.
Json side(int pixels) {
    return pixels > 0 ? Json(pixels) : Json(nullptr);
}

// The source's path, joined as the run joins its output paths: the folder as used, then the name.
// Escaped first, since a system whose paths are UTF-16 cannot take bytes that are not UTF-8; the
// separator is ASCII, so escaping before joining gives what escaping the joined path would.
std::string input_path(const std::string& folder, const std::string& name) {
    return platform::utf8_of(platform::path_from_utf8(escape_non_utf8(folder)) /
                             platform::path_from_utf8(escape_non_utf8(name)));
}

Json source_json(const std::string& folder, const SourceRecord& record) {
    Json json = Json::object();
    json["input"] = input_path(folder, record.name);
    json["name"] = text(record.name);
    json["outcome"] = outcome_name(record.outcome);
    json["bytes_in"] = record.bytes_in;
    json["width"] = side(record.width_in);
    json["height"] = side(record.height_in);
    Json outputs = Json::array();
    uint64_t bytes_out = 0;
    for (const OutputRecord& output : record.outputs) {
        outputs.push_back({{"path", text(output.path)},
                           {"bytes", output.bytes},
                           {"width", side(output.width)},
                           {"height", side(output.height)}});
        bytes_out += output.bytes;
    }
    json["outputs"] = std::move(outputs);
    json["bytes_out"] = bytes_out;
    // A source written with an extra output that failed alone has its error lines too.
    json["error"] = record.error.empty() ? Json(nullptr) : Json(text(record.error));
    return json;
}

}  // namespace

std::string run_report_json(const RunReport& report, const JobSettings& options) {
    Json json = Json::object();
    json["version"] = RUN_REPORT_VERSION;
    json["source"] = text(report.src);
    json["destination"] = text(report.dst);
    json["stopped"] = report.stopped;
    json["options"] = options_json(options);
    uint64_t bytes_in = 0;
    int not_finished = 0, failed = 0;
    for (const SourceRecord& record : report.sources) {
        bytes_in += record.bytes_in;
        not_finished += record.outcome == SourceOutcome::stopped ? 1 : 0;
        failed += record.outcome == SourceOutcome::failed ? 1 : 0;
    }
    // Entries, which add up to the total; with extra outputs, the outputs beside them.
    json["counts"] = {{"total", report.total},
                      {"written", report.ok},
                      {"skipped", report.skipped},
                      {"failed", failed},
                      {"stopped", not_finished},
                      {"bytes_in", bytes_in},
                      {"bytes_out", report.bytes_written}};
    if (report.extra_outputs > 0) {
        json["counts"]["outputs_written"] = report.outputs_written;
        json["counts"]["outputs_skipped"] = report.outputs_skipped;
        json["counts"]["outputs_failed"] = report.outputs_failed;
    }
    Json sources = Json::array();
    for (const SourceRecord& record : report.sources)
        sources.push_back(source_json(report.src, record));
    json["sources"] = std::move(sources);
    // Every text was made valid UTF-8 above, so the dump cannot throw on one.
    return json.dump(2, ' ', /*ensure_ascii=*/false) + "\n";
}

void save_run_report(const std::filesystem::path& path, const RunReport& report,
                     const JobSettings& options) {
    write_file_atomically(path, run_report_json(report, options));
}

}  // namespace tolvane
