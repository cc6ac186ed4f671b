#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::testing {

// Sets (or, with std::nullopt, removes) an environment variable and puts back its previous state
// when the scope ends, so that no test leaks its locale or settings folder into the next one.
// Values are UTF-8 text; on Windows they are set as UTF-16, which the program reads, since the C
// runtime's narrow environment would take their bytes in another code page.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
#ifdef _WIN32
        if (const wchar_t* old = _wgetenv(wide(name_).c_str())) {
            const std::u8string text = std::filesystem::path(old).u8string();
            old_ = std::string(text.begin(), text.end());
        }
#else
        if (const char* old = std::getenv(name_.c_str()))
            old_ = old;
#endif
        apply(value);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        apply(old_);
    }

  private:
#ifdef _WIN32
    static std::wstring wide(const std::string& utf8) {
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
    }
#endif
    void apply(const std::optional<std::string>& value) const {
#ifdef _WIN32
        _wputenv_s(wide(name_).c_str(), value ? wide(*value).c_str() : L"");
#else
        if (value) {
            setenv(name_.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
#endif
    }

    std::string name_;
    std::optional<std::string> old_;
};

// Lets a test hold a worker (in a run's file hook) until the test releases it.
class Gate {
  public:
    // On the worker: blocks until released, or, for a test gone wrong, until a minute has passed.
    void hold() {
        std::unique_lock lock(mutex_);
        ++holding_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::minutes(1), [&] { return released_; });
    }
    // On the test: blocks until a worker is held.
    void wait_until_holding() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return holding_ > 0; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int holding_ = 0;
    bool released_ = false;
};

// A fresh empty folder under the system's temporary folder, removed with everything in it.
// A symbolic link made by a test, where the system lets a program make one: Windows' C++ library
// makes none (and a junction needs rights a test does not have), so the tests about links skip
// there. False when none could be made.
inline bool made_link(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code ec;
    if (std::filesystem::is_directory(target, ec))
        std::filesystem::create_directory_symlink(target, link, ec);
    else
        std::filesystem::create_symlink(target, link, ec);
    return !ec;
}

inline constexpr const char* NO_LINKS_HERE = "this system makes no symbolic links for a test";

class TempDir {
  public:
    TempDir() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = std::filesystem::temp_directory_path() /
                    ("tolvane-test-" + std::to_string(random()) + std::to_string(random()));
            if (std::filesystem::create_directory(path_))
                return;
        }
        throw std::runtime_error("cannot create a temporary folder");
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        // A test may have locked the folder itself; what it holds is its own to unlock.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // The names directly inside, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            out.push_back(entry.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, std::string_view content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

// The names directly in `folder`, sorted, to see what a failed write left behind.
inline std::string listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& name : names)
        joined += name + "\n";
    return joined;
}

// Every regular file under `folder`, by its path relative to it.
inline std::set<std::string> files_under(const std::filesystem::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.insert(std::filesystem::relative(entry.path(), folder).generic_string());
    }
    return files;
}

// Whether a write left one of its temporary files (named ".tolvane-…") directly in `folder`.
inline bool has_temporary_files(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(".tolvane-", 0) == 0)
            return true;
    }
    return false;
}

}  // namespace tolvane::testing
