// Whatever lies in the source folder, a run finishes: every file is converted or reported with one
// error line of its own, none takes long, and nothing crashes.
#include "core/batch_run.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace tolvane {
namespace {

using namespace tolvane::testing;
using Clock = std::chrono::steady_clock;

// Gathers what a run reports through its callbacks and lets the test thread block until the final
// report. One mutex guards the fields while the run is going; the tests read them without it only
// after `wait` has returned true. The callbacks capture `this`, so a Finished must outlive its
// run, which is why each test declares it before the BatchRun.
struct Finished {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    int ok = 0, skipped = 0;
    std::vector<std::string> errors;
    std::vector<std::pair<std::string, Clock::duration>> times;  // per file, since the previous one
    // The first entry in `times` is measured from the construction of this object, so it also
    // covers the time taken to start the run.
    Clock::time_point last = Clock::now();
    // Set this before the run starts. It is called with `mutex` held, and the mutex is not
    // recursive, so the hook must not call `wait` or lock it again.
    std::function<void(int, const std::string&)> on_progress;

    RunEvents events() {
        return {[this](int i, const std::string& name, const EntryWeight&) {
                    std::lock_guard lock(mutex);
                    const auto now = Clock::now();
                    times.emplace_back(name, now - last);
                    last = now;
                    if (on_progress)
                        on_progress(i, name);
                },
                [this](const RunReport& report) {
                    std::lock_guard lock(mutex);
                    ok = report.ok;
                    skipped = report.skipped;
                    errors = report.errors;
                    done = true;
                    cv.notify_all();
                }};
    }
    bool wait(std::chrono::seconds limit) {
        std::unique_lock lock(mutex);
        // The predicate covers a report that arrived before the wait began as well as spurious
        // wakeups. The result is false only if the limit passes with `done` still unset.
        return cv.wait_for(lock, limit, [&] { return done; });
    }
};

// Works on its own copy, so the caller's bytes stay whole for the next variant. The modulo keeps
// offsets such as 40 inside a shorter file; `bytes` must not be empty.
std::string with_byte(std::string bytes, size_t at, unsigned char value) {
    bytes[at % bytes.size()] = static_cast<char>(value);
    return bytes;
}

// Overwrites four existing bytes, highest first, without growing the string, so `at + 3` must lie
// inside it. 100000 is 0x000186A0 and is stored as 00 01 86 A0.
void put_u32_be(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// Writers of the picture in every source format, by extension.
std::vector<std::pair<std::string, std::function<void(const std::string&)>>> source_makers(
    const vips::VImage& picture) {
    return {
        {"png", [=](const std::string& p) { picture.pngsave(p.c_str()); }},
        {"jpg", [=](const std::string& p) { picture.jpegsave(p.c_str()); }},
        {"gif", [=](const std::string& p) { picture.gifsave(p.c_str()); }},
        {"webp", [=](const std::string& p) { picture.webpsave(p.c_str()); }},
        {"tiff", [=](const std::string& p) { picture.tiffsave(p.c_str()); }},
        {"bmp", [=](const std::string& p) { save_bmp(picture, p); }},
    };
}

TEST(DamagedInput, EveryFileEndsConvertedOrWithOneErrorLineInBoundedTime) {
    TempDir src, work;
    const vips::VImage picture = gradient(300, 200);
    const auto makers = source_makers(picture);
    int files = 0;
    std::vector<std::string> must_fail;
    for (const auto& [ext, make] : makers) {
        const std::string whole_path = (work / ("whole." + ext)).string();
        make(whole_path);
        const std::string whole = read_file(whole_path);
        auto add = [&](const std::string& name, const std::string& bytes, bool fails) {
            write_file(src / name, bytes);
            ++files;
            if (fails)
                must_fail.push_back(name);
        };
        // Cut short at several points: never a silently grey output.
        for (size_t cut : {size_t(3), size_t(20), whole.size() / 3, whole.size() * 2 / 3}) {
            add("cut" + std::to_string(cut) + "." + ext, whole.substr(0, cut), true);
        }
        // Bytes flipped here and there: decoders may cope or refuse, but must not crash or hang.
        for (size_t at : {size_t(5), size_t(17), size_t(40), whole.size() / 2, whole.size() - 3}) {
            add("flip" + std::to_string(at) + "." + ext,
                with_byte(whole, at, 0xFF ^ uint8_t(whole[at % whole.size()])), false);
        }
        // The extension does not matter: content decides.
        add("renamed-" + ext + (ext == "png" ? ".jpg" : ".png"), whole, false);
    }
    // A header announcing 100000 x 100000 pixels over a few bytes of data.
    {
        std::string png = read_file(work / "whole.png");
        put_u32_be(png, 16, 100000);
        put_u32_be(png, 20, 100000);
        write_file(src / "huge-header.png", png.substr(0, 400));
        ++files;
        must_fail.push_back("huge-header.png");
    }

    JobSettings settings;
    settings.set_mode("fit");
    Finished finished;
    BatchRun run(settings, finished.events());
    ASSERT_EQ(run._start(src.str(), work.str()).check, StartCheck::started);
    ASSERT_TRUE(finished.wait(std::chrono::seconds(300))) << "the run did not end";
    EXPECT_EQ(finished.ok + finished.skipped + int(finished.errors.size()), files);
    for (const auto& [name, took] : finished.times) {
        EXPECT_LT(took, std::chrono::seconds(20)) << name;
    }
    for (const auto& name : must_fail) {
        int lines = 0;
        for (const auto& line : finished.errors)
            lines += line.rfind(name + " : ", 0) == 0;
        EXPECT_EQ(lines, 1) << name;
    }
    for (const auto& line : finished.errors) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_GT(line.size(), line.find(" : ") + 3) << "empty message: " << line;
    }
}

// A source that was not read whole is a failure with nothing written, however many threads
// libvips gives the image: with many, a decoder's failure on the last rows used to be lost and the
// file written from what had been read.
TEST(DamagedInput, ASourceCutShortFailsWithNothingWrittenWhateverTheThreads) {
    TempDir work;
    const vips::VImage picture = gradient(64, 48);
    const auto makers = source_makers(picture);
    TempDir src;
    std::vector<std::string> names;
    for (const auto& [ext, make] : makers) {
        const std::string whole_path = (work / ("whole." + ext)).string();
        make(whole_path);
        const std::string whole = read_file(whole_path);
        const std::pair<const char*, size_t> cuts[] = {{"header", 14},
                                                       {"quarter", whole.size() / 4},
                                                       {"half", whole.size() / 2},
                                                       {"last-byte", whole.size() - 1}};
        for (const auto& [where, cut] : cuts) {
            names.push_back(ext + "-" + where + "." + ext);
            write_file(src / names.back(), whole.substr(0, cut));
        }
        // Cut, but ending as a whole file does: the decoder alone finds the cut, on its last rows.
        if (ext == "png") {
            names.push_back("png-cut-then-end.png");
            write_file(src / names.back(),
                       whole.substr(0, whole.size() / 2) + whole.substr(whole.size() - 12));
        }
        // Whole, with bytes after its end: not cut.
        if (ext == "png" || ext == "gif")
            write_file(src / (ext + "-followed." + ext), whole + "after the end");
    }
    for (int threads : {1, 16}) {
        for (const char* format : {"jpg", "png"}) {
            // Repeated: the lost failure depended on how the threads met.
            for (int round = 0; round < 3; ++round) {
                const fs::path dst = work / ("out-" + std::string(format) + "-" +
                                             std::to_string(threads) + "-" + std::to_string(round));
                JobSettings settings;
                settings.set_mode("percent");
                settings.set_out_format(format);
                Finished finished;
                BatchRun run(settings, finished.events());
                run.set_lanes(1);
                run.set_image_threads(threads);
                ASSERT_EQ(run._start(src.str(), dst.string()).check, StartCheck::started);
                ASSERT_TRUE(finished.wait(std::chrono::seconds(300)));
                EXPECT_EQ(finished.ok, 2) << threads << " threads, " << format;
                for (const auto& name : names) {
                    int lines = 0;
                    for (const auto& line : finished.errors)
                        lines += line.rfind(name + " : ", 0) == 0;
                    EXPECT_EQ(lines, 1) << name << ", " << threads << " threads, " << format;
                }
                std::set<std::string> written;
                for (const auto& entry : fs::directory_iterator(dst))
                    written.insert(entry.path().filename().string());
                const std::string out = std::string(".") + format;
                EXPECT_EQ(written,
                          (std::set<std::string>{"png-followed" + out, "gif-followed" + out}))
                    << threads << " threads";
            }
        }
    }
}

TEST(DamagedInput, LinksThatLeadNowhereAndFilesThatVanishAreHandled) {
    TempDir src;
    gradient(30, 20).pngsave((src / "a.png").string().c_str());
    gradient(30, 20).pngsave((src / "b.png").string().c_str());
    gradient(30, 20).pngsave((src / "c.png").string().c_str());
    if (!made_link(src / "nowhere.png", src / "dangling.png") ||
        !made_link(src / "loop2.png", src / "loop1.png") ||
        !made_link(src / "loop1.png", src / "loop2.png"))
        GTEST_SKIP() << NO_LINKS_HERE;

    JobSettings settings;
    Finished finished;
    std::string vanished;
    finished.on_progress = [&](int i, const std::string& name) {
        if (i != 1)
            return;
        // The first file is done: take away one that is still to come.
        for (const char* other : {"a.png", "b.png", "c.png"}) {
            if (name != other && vanished.empty()) {
                vanished = other;
                fs::remove(src / other);
            }
        }
    };
    BatchRun run(settings, finished.events());
    run.set_lanes(1);
    const StartResult start = run._start(src.str(), "");
    ASSERT_EQ(start.check, StartCheck::started);
    EXPECT_EQ(start.count, 3);  // links to nothing are not files
    ASSERT_TRUE(finished.wait(std::chrono::seconds(60)));
    EXPECT_EQ(finished.ok, 2);
    EXPECT_EQ(finished.errors, std::vector<std::string>{vanished + " : No such file or directory"});
}

}  // namespace
}  // namespace tolvane
