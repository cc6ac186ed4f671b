/*
 * Counts the images in a folder on a worker thread and shows the result in a label. A setter
 * stores its value and starts a timer; when that fires, ask numbers the question and leaves it in
 * pending_, work takes it and calls count_images, and answer, posted back to the object's own
 * thread, updates the label and emits shown. The mutex guards pending_, hook_ and stopping_, which
 * both threads use. The label, the watcher and generation_ belong to the object's thread alone, so
 * the worker must not touch them.
 */
#include "images_found_line.h"

#include "core/run/source_listing.h"
#include "core/text_rules.h"
#include "platform/utf8_paths.h"
#include "ui/window_texts.h"

#include <QFileSystemWatcher>
#include <QLabel>
#include <QTimer>

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// Long enough to wait for the end of a typed name, short enough to feel immediate.
constexpr int PAUSE_MS = 300;

// The system's message is kept only for the unreadable kind; the other kinds carry no reason.
ImagesFound problem(FolderProblem kind, const std::error_code& ec = {}) {
    ImagesFound found;
    found.problem = kind;
    if (kind == FolderProblem::unreadable)
        found.reason = ec.message();
    return found;
}

// Sorts the errors into those with a kind of their own and the rest, which keep the system's
// message. Comparing with std::errc conditions works whatever the platform's own error numbers
// are.
ImagesFound unreadable(const std::error_code& ec) {
    if (ec == std::errc::permission_denied)
        return problem(FolderProblem::denied);
    if (ec == std::errc::no_such_file_or_directory)
        return problem(FolderProblem::missing);
    if (ec == std::errc::not_a_directory)
        return problem(FolderProblem::not_folder);
    return problem(FolderProblem::unreadable, ec);
}

fs::path path_of(const QString& text) {
    return platform::path_from_utf8(trim_blanks(text.toStdString()));
}

}  // namespace

ImagesFound count_images(const fs::path& folder, bool recursive, const fs::path& skip) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    // An absent folder can come with an error code too, so it is told by its type, in the next
    // check.
    if (ec && status.type() != fs::file_type::not_found)
        return unreadable(ec);
    if (status.type() == fs::file_type::not_found)
        return problem(FolderProblem::missing);
    if (status.type() != fs::file_type::directory)
        return problem(FolderProblem::not_folder);
    const std::vector<ListedSource> entries = list_sources(folder, recursive, skip, ec);
    // The folder may have passed the checks above and still fail to list, for instance when it may
    // not be read.
    if (ec)
        return unreadable(ec);
    ImagesFound found;
    for (const ListedSource& entry : entries) {
        if (entry.unreadable)
            continue;
        ++found.images;
        // A file removed since it was listed counts without a size: the run would fail it.
        const auto size = fs::file_size(folder / entry.name, ec);
        // On failure file_size returns the largest possible value, which must not enter the sum.
        // If the second of three images has no size, the result is 3 images with the bytes of the
        // first and third.
        if (!ec)
            found.bytes += size;
    }
    return found;
}

// The thread starts inside the initialiser list. worker_ is declared last in the class, so the
// mutex, the condition and the request it uses exist by then; keep it last.
ImagesFoundLine::ImagesFoundLine(QLabel* line, QObject* parent)
    : QObject(parent),
      line_(line),
      pause_(new QTimer(this)),
      watcher_(new QFileSystemWatcher(this)),
      worker_([this] { work(); }) {
    pause_->setSingleShot(true);
    pause_->setInterval(PAUSE_MS);
    connect(pause_, &QTimer::timeout, this, [this] { ask(); });
    // Files arriving or leaving: counted again once the copy or the deletion pauses.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { schedule(); });
}

ImagesFoundLine::~ImagesFoundLine() {
    {
        // Set under the lock, or the worker could miss the wake-up between testing its condition
        // and going to sleep. The lock is released before the join, as the worker needs it to see
        // the flag.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_.reset();
    }
    wake_.notify_all();
    worker_.join();
}

void ImagesFoundLine::set_listing_hook(std::function<void()> hook) {
    const std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void ImagesFoundLine::set_source(const QString& text) {
    source_ = text;
    schedule();
}

void ImagesFoundLine::set_destination(const QString& text) {
    // Kept even when nothing is scheduled, so that a later switch to recursive uses it.
    destination_ = text;
    // Only a listing of subfolders can meet the destination.
    if (recursive_)
        schedule();
}

void ImagesFoundLine::set_recursive(bool recursive) {
    recursive_ = recursive;
    schedule();
}

void ImagesFoundLine::schedule() {
    // Starting a running timer restarts it: changes at 0, 100 and 200 ms lead to one question, at
    // 500 ms.
    pause_->start();
}

// Words the last answer anew without listing again. A folder without an answer is still being
// counted; with no folder the line stays empty.
void ImagesFoundLine::apply_language() {
    if (shown_)
        line_->setText(QString::fromStdString(images_found_text(*shown_)));
    else if (!shown_folder_.isEmpty())
        line_->setText(tq("found_counting"));
}

void ImagesFoundLine::refresh_now() {
    ask();
}

void ImagesFoundLine::ask() {
    // refresh_now can arrive while the timer runs, which would otherwise ask a second time.
    pause_->stop();
    // Raised even for an empty source, so that an answer still on its way can't fill the cleared
    // line.
    ++generation_;
    const QString folder = QString::fromStdString(trim_blanks(source_.toStdString()));
    if (!watcher_->directories().isEmpty())
        watcher_->removePaths(watcher_->directories());
    if (folder.isEmpty()) {
        {
            const std::lock_guard lock(mutex_);
            pending_.reset();
        }
        shown_folder_.clear();
        shown_.reset();
        line_->clear();
        Q_EMIT shown(QString());
        return;
    }
    // A new folder: the previous one's figures would mislead while this one is listed.
    if (folder != shown_folder_) {
        shown_folder_ = folder;
        shown_.reset();
        line_->setText(tq("found_counting"));
    }
    Request request;
    request.generation = generation_;
    request.folder = path_of(folder);
    request.recursive = recursive_;
    // The run's own destination, which it does not list: the typed one, or "resized" inside.
    request.skip =
        destination_.trimmed().isEmpty() ? request.folder / "resized" : path_of(destination_);
    {
        const std::lock_guard lock(mutex_);
        // Replaces a question the worker has not taken yet, so at most one waits.
        pending_ = std::move(request);
    }
    wake_.notify_all();
}

void ImagesFoundLine::answer(std::uint64_t generation, const QString& folder,
                             const ImagesFound& found) {
    // If question 5 is asked while 4 is being listed, the answer to 4 arrives with 4 against 5 and
    // is dropped.
    if (generation != generation_)
        return;
    shown_ = found;
    const QString text = QString::fromStdString(images_found_text(found));
    line_->setText(text);
    // ask removed the earlier watch, so only a folder that was just listed successfully is
    // watched.
    if (found.problem == FolderProblem::none)
        watcher_->addPath(folder);
    Q_EMIT shown(text);
}

void ImagesFoundLine::work() {
    for (;;) {
        Request request;
        std::function<void()> hook;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_)
                return;
            request = std::move(*pending_);
            // An optional that was moved from still holds a value; without the reset the worker
            // would wake at once for an emptied request.
            pending_.reset();
            hook = hook_;
        }
        if (hook)
            hook();
        // Runs without the lock, so ask can leave a newer question during a long listing.
        const ImagesFound found = count_images(request.folder, request.recursive, request.skip);
        const QString folder = QString::fromStdString(platform::utf8_of(request.folder));
        // Posted to this object: dropped with it when the window has gone meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, generation = request.generation, folder, found] {
                answer(generation, folder, found);
            },
            Qt::QueuedConnection);
    }
}

}  // namespace tolvane
