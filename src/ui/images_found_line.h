#pragma once

#include "texts/images_found.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class QFileSystemWatcher;
class QLabel;
class QTimer;

namespace tolvane {

// How many images the source folder holds and their size, as the run would list them; or what
// is wrong with the folder. A worker thread of its own lists, so that a large tree or a slow disk
// never holds the window; a newer question supersedes any answer still on its way.
ImagesFound count_images(const std::filesystem::path& folder, bool recursive,
                         const std::filesystem::path& skip);

// The line under the source field. It follows the source text (after a pause in typing), the
// recursive choice, the destination (which a recursive listing leaves out) and the folder's own
// changes.
class ImagesFoundLine : public QObject {
    Q_OBJECT
  public:
    explicit ImagesFoundLine(QLabel* line, QObject* parent = nullptr);
    // Waits for the listing under way, if any; its answer is dropped.
    ~ImagesFoundLine() override;

    void set_source(const QString& text);
    void set_destination(const QString& text);
    void set_recursive(bool recursive);
    void apply_language();
    // Lists again at once rather than after the pause in typing.
    void refresh_now();

    QLabel* label() const { return line_; }
    // For tests: runs on the worker before each listing, so that a test can hold it there.
    void set_listing_hook(std::function<void()> hook);

  Q_SIGNALS:
    // The line shows the answer for the current source text.
    void shown(const QString& text);

  private:
    struct Request {
        std::uint64_t generation = 0;
        std::filesystem::path folder;
        std::filesystem::path skip;
        bool recursive = false;
    };

    void schedule();
    void ask();
    void answer(std::uint64_t generation, const QString& folder, const ImagesFound& found);
    void work();

    QLabel* line_;
    QTimer* pause_;
    QFileSystemWatcher* watcher_;
    QString source_;
    QString destination_;
    bool recursive_ = false;
    std::uint64_t generation_ = 0;  // of the latest question; older answers are dropped
    QString shown_folder_;          // the folder the line speaks of
    std::optional<ImagesFound> shown_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> pending_;
    std::function<void()> hook_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace tolvane
