#pragma once

#include "core/job_settings.h"
#include "core/preview.h"
#include "core/run/memory_budget.h"
#include "core/run_estimate.h"
#include "texts/texts.h"
#include "ui/latest_task_worker.h"

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QSlider;
class QTimer;

namespace tolvane {

class CompareView;

// One image of the source folder as the run would write it with the current settings, beside the
// source scaled to the same size, with its numbers and an estimate for the whole run. Rendered
// by the run's own code into memory on a worker thread, so that the window never waits; nothing
// is written anywhere. It follows every change of the settings after a short pause, and stays
// still while a run goes on, so that the run has the machine to itself.
class PreviewWindow : public QWidget {
    Q_OBJECT
  public:
    PreviewWindow(const JobSettings& settings, QWidget* parent = nullptr);
    // Stops the work in progress and waits for it; its answers are dropped.
    ~PreviewWindow() override;

    // The folder texts of the main window, as a run would read them.
    void set_folders(const QString& source, const QString& destination);
    // A setting changed: the picture and the estimate follow once the changes pause.
    void settings_changed();
    // The changes came to rest (a slider let go): a pause still running ends at once.
    void settings_settled();
    void set_run_in_progress(bool running);
    void apply_language();
    // Places the window beside `main`, or below or above it, where the screen has room; else
    // moves and narrows `main` within the screen to make room (see place_preview).
    void place_beside(QWidget& main);

    // Chooses the file shown, by its name relative to the source folder.
    void show_file(const QString& name);
    // A file dropped or otherwise named by its path: shown when it is one of the source folder's
    // images, else the status line says why not.
    void show_path(const QString& path);

    // Controls by short key, as the main window names its own.
    std::map<std::string, QWidget*> w;

    // For tests.
    // Renders now, as the end of the pause would.
    void render_now();
    bool render_pending() const;
    // Runs on the worker before each file is rendered, with the stop that a newer render raises.
    using RenderHook = std::function<void(const std::string& name, const StopSignal& stop)>;
    void set_render_hook(RenderHook hook);
    // The file shown and what it was rendered to, without its pixels and encoded bytes; empty
    // before the first answer.
    QString shown_file() const { return shown_file_; }
    const std::optional<PreviewResult>& shown_result() const { return shown_result_; }
    // The size of the output shown, and its first bytes.
    std::uint64_t shown_output_bytes() const { return shown_output_bytes_; }
    const Bytes& shown_signature() const { return shown_signature_; }
    const std::optional<RunEstimate>& shown_estimate() const { return shown_estimate_; }
    QStringList files() const { return files_; }
    CompareView* view() const { return view_; }
    const PreviewCache& cache() const { return cache_; }

  Q_SIGNALS:
    // A render's answer is shown (a picture, a failure, or why there is nothing to show).
    void rendered();
    void estimated();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    struct Answer;

    void build();
    void request_render();
    void request_estimate();
    void show_answer(std::uint64_t generation, const Answer& answer);
    void show_estimate(std::uint64_t generation, const RunEstimate& estimate);
    void show_numbers();
    void show_estimate_text();
    void fill_file_list(const QStringList& files, const QString& current);
    void step_file(int delta);
    // The line under the numbers, and the view's line instead of a picture, by text key (an
    // empty key clears them).
    void set_status(const std::string& key, const TextValues& values = {});
    void set_message(const std::string& key, const TextValues& values = {});
    void show_failure();
    void apply_tooltips();
    // Both renders, now or when the window shows again.
    void refresh();
    void give_up_work();
    // The window manager framed the window: it goes where place_beside put its frame.
    void frame_known(const QMargins& frame);

    const JobSettings& settings_;
    QString source_;
    QString destination_;
    QString chosen_;  // the file the user chose; empty: the first of the listing
    QStringList files_;
    bool running_ = false;
    bool stale_ = true;   // something changed while the window was hidden or a run went on
    QRect placed_frame_;  // where place_beside put the frame, until the frame is known

    QTimer* pause_;
    CompareView* view_ = nullptr;
    QComboBox* file_list_ = nullptr;
    QSlider* split_ = nullptr;
    QLabel* numbers_ = nullptr;
    QLabel* estimate_ = nullptr;
    QLabel* status_ = nullptr;

    std::uint64_t render_generation_ = 0;
    std::uint64_t estimate_generation_ = 0;
    bool rendering_ = false;
    bool estimating_ = false;
    bool estimate_due_ = false;  // asked for, to start once the picture is shown
    QString shown_file_;
    std::optional<PreviewResult> shown_result_;
    std::uint64_t shown_output_bytes_ = 0;
    Bytes shown_signature_;
    std::optional<RunEstimate> shown_estimate_;
    // What the view shows instead of a picture, as a text key with its values, so that it
    // follows the language.
    std::optional<std::pair<std::string, TextValues>> message_;
    std::optional<std::pair<std::string, TextValues>> status_text_;
    std::optional<std::pair<std::string, Failure>> failed_;  // the file shown and its failure

    // The run's own limits: the default budget, shared by the two workers, and the pixel limit.
    MemoryBudget budget_;
    FileGuards guards_;
    // The shown file's pixels, so that a change of the quality only encodes again; given back
    // while a run needs the memory and while the window is closed.
    PreviewCache cache_;
    RenderHook hook_;  // copied into each render when it is asked for
    // Last, so that they stop before anything their tasks read goes.
    LatestTaskWorker render_worker_;
    LatestTaskWorker estimate_worker_;
};

}  // namespace tolvane
