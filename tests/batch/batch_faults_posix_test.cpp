// What the batch command does when the permissions, a full disk or a kill get in its way, as only
// POSIX systems let a test arrange: permission bits that bind, a small file system mounted for the
// test, a process killed while /proc shows it writing.
#include "batch_command.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace tolvane::testing {
namespace {

// Inside single quotes a POSIX shell treats no character as special, so a quote in the text closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. The kill test
// sends its paths through sh -c, which would split them at a space without this.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Random pixels compress badly, so the outputs are large and their size predictable.
vips::VImage noise(int width, int height) {
    ensure_vips_started();
    // No seed is given, so pixels differ between runs and a test may lean on sizes but not on
    // values. The cast clips to 0..255, and the last copy only relabels the bands as sRGB.
    return vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 80))
        .bandjoin(
            {vips::VImage::gaussnoise(width, height), vips::VImage::gaussnoise(width, height)})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Whether the process has a file open for writing in `folder`, named or not (an unnamed file shows
// as "folder/#123 (deleted)").
bool writing_into(pid_t pid, const fs::path& folder) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        // The link's target is compared as text, which lets an unnamed file match: "/tmp/d/#123
        // (deleted)" has the parent "/tmp/d". The folder must therefore be spelled as the kernel
        // spells it. A descriptor closed since the listing sets ec and is passed over.
        const fs::path target = fs::read_symlink(fd.path(), ec);
        if (!ec && target.parent_path() == folder)
            return true;
    }
    return false;
}

TEST(BatchFaults, AReadOnlyDestinationFailsEachFileAndWritesNothing) {
    TempDir src, dst;
    open_to_all(src.path());
    gradient(40, 30).pngsave(platform::utf8_of(src / "a.png").c_str());
    gradient(40, 30).pngsave(platform::utf8_of(src / "b.png").c_str());
    open_to_all(src / "a.png");
    open_to_all(src / "b.png");
    // Mode 0755 lets others list and enter the folder but not create in it, so the error appears
    // only if the batch process runs as neither the owner nor root.
    fs::permissions(dst.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const Result r = run_batch({src.str(), dst.str()}, true);
    EXPECT_EQ(r.status, 1) << r.output;
    const auto errors = lines_after(r.output, "Errors:");
    ASSERT_EQ(errors.size(), 2u) << r.output;
    for (const auto& line : errors) {
        EXPECT_NE(line.find(" : cannot create a file in " + dst.str() + ": Permission denied"),
                  std::string::npos)
            << line;
    }
    EXPECT_TRUE(dst.names().empty());
}

TEST(BatchFaults, AnUnreadableSourceIsOneErrorAndTheRunGoesOn) {
    TempDir src, dst;
    open_to_all(src.path());
    open_to_all(dst.path());
    gradient(40, 30).pngsave(platform::utf8_of(src / "open.png").c_str());
    gradient(40, 30).pngsave(platform::utf8_of(src / "locked.png").c_str());
    open_to_all(src / "open.png");
    fs::permissions(src / "locked.png", fs::perms::none);
    const Result r = run_batch({src.str(), dst.str()}, true);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(lines_after(r.output, "Errors:"),
              std::vector<std::string>{"locked.png : Permission denied"});
    EXPECT_EQ(dst.names(), std::vector<std::string>{"open.jpg"});
}

TEST(BatchFaults, AFullDiskFailsTheFilesThatDoNotFitAndKeepsTheOthersWhole) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    TempDir src, dst;
    if (::mount("tolvane-test", dst.str().c_str(), "tmpfs", 0, "size=1200k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    }
    // Locals are destroyed in reverse order, so this unmounts before dst is destroyed, also when
    // an ASSERT returns early. MNT_DETACH lets the unmount go through while something still holds
    // the file system open.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{dst.str()};
    // Each output is about 500 kB of incompressible pixels: two fit, the rest do not.
    for (int i = 0; i < 5; ++i)
        noise(400, 400).pngsave(
            platform::utf8_of(src / ("n" + std::to_string(i) + ".png")).c_str());
    // The pixels of one image are 400 × 400 × 3 = 480,000 bytes and the disk holds 1200 × 1024 =
    // 1,228,800, so two take 960,000 and a third would need 1,440,000. One job writes the files
    // one after another; several at once would share the space and could all fail.
    const Result r =
        run_batch({"--mode", "none", "--format", "png", "--jobs", "1", src.str(), dst.str()});
    EXPECT_EQ(r.status, 1) << r.output;
    const auto errors = lines_after(r.output, "Errors:");
    ASSERT_FALSE(errors.empty()) << r.output;
    for (const auto& line : errors) {
        EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
        // The output is named, never the file it was written in.
        const std::string name = line.substr(0, line.find(" : "));
        EXPECT_NE(line.find((dst / name).string()), std::string::npos) << line;
        EXPECT_EQ(line.find(".tolvane-"), std::string::npos) << line;
        EXPECT_EQ(line.find("/proc/"), std::string::npos) << line;
    }
    EXPECT_FALSE(has_temporary_files(dst.path()));
    const auto written = dst.names();
    // A file lost without an error makes the sum less than 5, and a failed one that left its
    // output behind makes it more.
    EXPECT_EQ(written.size() + errors.size(), 5u);
    for (const auto& name : written) {
        // libvips decodes on demand, so loading may read no more than the header; avg() has to go
        // through all the pixels.
        EXPECT_NO_THROW(load(dst / name).avg()) << name;  // complete and readable
    }
}

TEST(BatchFaults, KilledMidWriteLeavesNothingAndASecondRunCompletes) {
    TempDir src, dst;
    noise(3000, 3000).pngsave(platform::utf8_of(src / "big.png").c_str());
    const std::string command = quoted(TOLVANE_BATCH) + " --mode none --format png " +
                                quoted(src.str()) + " " + quoted(dst.str()) + " > /dev/null 2>&1";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // exec makes the shell replace itself with the batch program, so child is the pid of the
        // program itself: its descriptors are the ones polled, and it takes the SIGKILL.
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Kill it while the encoder is writing.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!writing_into(child, dst.path()) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(writing_into(child, dst.path())) << "the write was never seen";
    kill(child, SIGKILL);
    // kill() only sends the signal. Waiting makes sure that the process has ended and its
    // descriptors are closed, which is when an unnamed file disappears, before the folder is
    // listed.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(listing(dst.path()), "");

    const Result again = run_batch({"--mode", "none", "--format", "png", src.str(), dst.str()});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(load(dst / "big.png").width(), 3000);
}

TEST(BatchFaults, FailuresReadInTheLanguageOfTheLocale) {
    TempDir src, dst;
    open_to_all(src.path());
    open_to_all(dst.path());
    gradient(20, 10).pngsave(platform::utf8_of(src / "fine.png").c_str());
    write_file(src / "notes.png", "just some words");
    // 300 × 200 is 60,000 pixels, over the limit of 50,000 given below; fine.png has 200 and
    // passes.
    gradient(300, 200).pngsave(platform::utf8_of(src / "big.png").c_str());
    write_cut_jpeg(src / "cut.jpg");
    for (const char* name : {"fine.png", "notes.png", "big.png", "cut.jpg"})
        open_to_all(src / name);
    fs::create_directory(src / "locked");
    fs::permissions(src / "locked", fs::perms::none);
    const std::vector<std::string> args = {"--recursive", "--max-pixels", "50000", src.str(),
                                           dst.str()};
    // Each list is in sorted order, since the errors are sorted before the comparison. cut.jpg
    // stands apart because the end of its line comes from the decoder and is not fixed here.
    const struct {
        const char* locale;
        const char* heading;
        std::vector<std::string> lines;
        const char* decode_lead;
    } cases[] = {
        {"fr_FR.UTF-8",
         "Erreurs :",
         {"big.png : image de 300×200 pixels ; la limite est de 50000 pixels",
          "locked : dossier illisible : Permission denied",
          "notes.png : ce n'est pas une image PNG, JPEG, BMP, WebP, TIFF ou GIF"},
         "cut.jpg : décodage impossible : "},
        {"C",
         "Errors:",
         {"big.png : image of 300×200 pixels; the limit is 50000 pixels",
          "locked : cannot read this folder: Permission denied",
          "notes.png : not a PNG, JPEG, BMP, WebP, TIFF or GIF image"},
         "cut.jpg : cannot decode: "},
    };
    std::vector<std::string> library_words;
    for (const auto& c : cases) {
        const Result r = run_batch(args, true, c.locale);
        EXPECT_EQ(r.status, 1) << r.output;
        std::vector<std::string> errors = lines_after(r.output, c.heading);
        ASSERT_EQ(errors.size(), 4u) << c.locale << "\n" << r.output;
        // The decoder's words, as libvips wrote them, after the lead of the language.
        const auto cut = std::find_if(errors.begin(), errors.end(), [](const std::string& line) {
            return line.rfind("cut.jpg : ", 0) == 0;
        });
        ASSERT_NE(cut, errors.end()) << r.output;
        ASSERT_EQ(cut->rfind(c.decode_lead, 0), 0u) << *cut;
        // strlen and substr both count bytes, so the accented letter in the French lead does not
        // shift the cut. The text is taken before erase(), which invalidates the iterator.
        library_words.push_back(cut->substr(std::strlen(c.decode_lead)));
        errors.erase(cut);
        std::sort(errors.begin(), errors.end());
        EXPECT_EQ(errors, c.lines) << c.locale;
    }
    EXPECT_EQ(library_words[0], library_words[1]);
    EXPECT_EQ(library_words[0].rfind("Vips", 0), 0u) << library_words[0];
    // Gives the owner access again before src is destroyed, since an ordinary user cannot open a
    // folder with no permissions to clear it.
    fs::permissions(src / "locked", fs::perms::owner_all);
}

}  // namespace
}  // namespace tolvane::testing
