#include "output_writer.h"

#include "core/failure.h"
#include "core/formats/pixel_formats.h"
#include "core/text_rules.h"
#include "core/writing/output_check.h"
#include "core/writing/output_target.h"
#include "core/writing/quality_search.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace tolvane {
namespace {

using vips::VImage;

// One encoding into memory with the kept metadata, as the file written would hold it.
Bytes encode_once(const ImageFormat& format, const VImage& image, int quality,
                  const std::function<bool()>& stopped, const KeptMetadata* metadata) {
    Bytes file = format.save_to_memory(image, quality);
    if (metadata)
        metadata->write_to(file, format, image.width(), image.height());
    if (stopped && stopped())
        throw FailureError(FailureKind::stopped);
    return file;
}

// The chosen encoding of the search, or the failure that none fits.
Bytes search_within(const ImageFormat& format, const VImage& out, int quality,
                    const SizeLimit& limit, const std::function<bool()>& stopped,
                    const KeptMetadata* metadata, const std::string& path) {
    // The pixels are held in memory so that each quality tried encodes the finished picture
    // instead of running the whole pipeline again.
    const VImage held = limit.hold ? limit.hold(out) : out.copy_memory();
    QualitySearch found = search_quality(quality, limit.bytes, [&](int tried) {
        return encode_once(format, held, tried, stopped, metadata);
    });
    // Reported before the check below, so the observer also hears of searches in which nothing
    // fitted.
    report_quality_search(path, found);
    if (found.quality == 0) {
        // The minimum matches the floor search_quality uses: a quality of 80 reports 10, while a
        // quality of 5 reports 5, the only one tried.
        throw FailureError(size_unreachable(limit.bytes, found.bytes.size(),
                                            std::min(LOWEST_SEARCHED_QUALITY, quality)));
    }
    return std::move(found.bytes);
}

// A null limit, a limit of 0 bytes or a format without a quality all mean a single plain encoding.
bool searches(const ImageFormat& format, const SizeLimit* limit) {
    return limit && limit->bytes > 0 && format.takes_quality;
}

// A size the format's encoder refuses, or writes into a file that this platform's decoder does not
// open: refused once the size is known, before any pixel is computed.
void refuse_sizes_unwritable(const ImageFormat& format, int width, int height) {
    if (!format.largest_side)
        return;
    const int limit = format.largest_side();
    if (width <= limit && height <= limit)
        return;
    throw FailureError(FailureKind::too_large_for_format, {{"format", std::string(format.title)},
                                                           {"limit", std::to_string(limit)},
                                                           {"width", std::to_string(width)},
                                                           {"height", std::to_string(height)}});
}

std::mutex g_damage_mutex;
std::function<void(const std::string&)> g_damage;

// The file written, complete, before it is placed: opened again by its header, whatever the
// format, since an encoder may finish without a word and leave a file that does not open.
void check_written(const ImageFormat& format, const std::string& file, const VImage& encoded,
                   const std::filesystem::path& path) {
    std::function<void(const std::string&)> damage;
    {
        const std::lock_guard lock(g_damage_mutex);
        damage = g_damage;
    }
    if (damage)
        damage(file);
    check_output_opens(format, file, encoded.width(), encoded.height(), path);
}

}  // namespace

VImage prepare_output(const Picture& picture, const ImageFormat& format,
                      const Background& background) {
    VImage prepared = keep_only_colour_profile(format.prepare(picture, background));
    refuse_sizes_unwritable(format, prepared.width(), prepared.height());
    return prepared;
}

Bytes encode_output(const VImage& prepared, const ImageFormat& format, int quality,
                    const std::string& name, const std::function<bool()>& stopped,
                    const KeptMetadata* metadata, const SizeLimit* limit) {
    if (searches(format, limit))
        return search_within(format, prepared, quality, *limit, stopped, metadata, name);
    return encode_once(format, prepared, quality, stopped, metadata);
}

Placement write_output(const Picture& picture, const ImageFormat& output_format, int quality,
                       const Background& background, const std::filesystem::path& path,
                       bool replace, const std::function<bool()>& stopped, const FileTimes* times,
                       const KeptMetadata* metadata, const SizeLimit* limit,
                       NeverLarger* never_larger) {
    const ImageFormat* format = &output_format;
    const VImage out = prepare_output(picture, *format, background);
    if (searches(*format, limit)) {
        const Bytes chosen =
            search_within(*format, out, quality, *limit, stopped, metadata, path.string());
        return place_output(
            path, replace,
            [&](const std::string& file) {
                OutputTarget output(file, path.string());
                output.write_all(chosen);
                output.finish();
                check_written(*format, file, out, path);
                if (never_larger)
                    apply_never_larger(*never_larger, file, chosen.size(), *format, path);
            },
            times);
    }
    return place_output(
        path, replace,
        [&](const std::string& file) {
            OutputTarget output(file, path.string());
            try {
                format->save(out, output.file(), quality);
                output.finish();
                if (metadata && !(stopped && stopped()))
                    metadata->write_to(file, *format, out.width(), out.height());
            } catch (const vips::VError& e) {
                // A write the file system refused fails the write, whatever the encoder made of
                // it afterwards ("Output file write error", "unable to write to target").
                if (output.failed() != 0)
                    throw output.write_failure(output.failed());
                // The encoder's messages name the file it wrote, a temporary one; the user knows
                // the output.
                throw vips::VError(with_name_replaced(e.what(), file, path.string()));
            } catch (const std::runtime_error& e) {
                Failure failure = failure_of(e);
                for (auto& [name, value] : failure.values)
                    value = with_name_replaced(value, file, path.string());
                throw FailureError(std::move(failure));
            }
            // A stop kills the pipeline, but where libvips meets the kill inside one of its caches
            // it only warns and fills the tile with black: what was encoded then cannot be trusted.
            if (stopped && stopped())
                throw FailureError(FailureKind::stopped);
            check_written(*format, file, out, path);
            if (never_larger) {
                apply_never_larger(*never_larger, file, written_size(file, path), *format, path);
                if (stopped && stopped())
                    throw FailureError(FailureKind::stopped);
            }
        },
        times);
}

void _damage_written_outputs(std::function<void(const std::string& file)> damage) {
    const std::lock_guard lock(g_damage_mutex);
    g_damage = std::move(damage);
}

}  // namespace tolvane
