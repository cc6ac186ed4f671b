#pragma once

#include "core/batch_run.h"
#include "core/job_settings.h"
#include "storage/presets.h"
#include "storage/recent_state.h"
#include "storage/settings_file.h"
#include "texts/summary.h"
#include "ui/dialogs.h"
#include "ui/qt_translations.h"
#include "ui/run_controller.h"
#include "ui/screen_fit.h"
#include "ui/section_box.h"
#include "ui/task_bar_progress.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QMimeData;
class QProgressBar;
class QScrollArea;
class QWidget;

namespace tolvane {

class DestinationSection;
class FormatSection;
class ImagesFoundLine;
class NamingSection;
class PreviewWindow;
class RecentFoldersMenu;
class ResizeSection;
class RunBar;
class SourceSection;

// Whether the platform can deliver dropped files to a window (decided once the application
// object exists).
bool drop_support_available();

// The application object: the window's values, the presets, the window built from its sections
// and their handlers. It lives as a child of its window and goes with it; a run in progress then
// stops taking new files and the file being written is finished first.
class TolvaneApp : public QObject {
    Q_OBJECT
  public:
    TolvaneApp(QWidget* root, Dialogs& dialogs, bool dnd_available);
    ~TolvaneApp() override;

    void _configure_style();
    void _build_ui();
    void _apply_language();

    // Sizes the window for a screen whose available area, in the window's own pixels, is
    // `available`, and a window manager that adds `frame` around it: the first and the minimum
    // size where they fit with their frame, else as large as the area allows. A window already
    // framed moves so that its frame lies inside the area.
    void fit_to_screen(const QRect& available, const QMargins& frame = {});
    void fit_to_screen(const QSize& available) { fit_to_screen(QRect(QPoint(0, 0), available)); }

    // The start button and the start shortcuts.
    void start_flow();
    // The stop button and Escape: the run in progress ends at once, its finished files kept.
    void stop_flow();
    void _update_progress(int i, const QString& name);
    // The end of a run, told by its report in the status line and the summary box.
    void _done(const RunReport& report);

    // Presets.
    void _load_presets();
    void _save_presets();
    void _refresh_preset_combo(const std::string& select_name = {});
    void _apply_preset();
    void _add_preset();
    void _delete_preset();

    // Pickers and drops.
    void _pick_src();
    void _pick_dst();
    void _pick_color();
    void _set_color(const QString& color);
    void _on_drop(const QString& drop_text);
    // The drop text for what a drag carries: local paths, blank-holding ones in braces; empty
    // when it carries something that names no local file.
    static QString drop_text_of(const QMimeData& mime);

    // Window values.
    std::string lang;
    QString src_dir() const;
    QString dst_dir() const;
    void set_src_dir(const QString& text);
    void set_dst_dir(const QString& text);
    void set_mode(const QString& mode);
    void set_out_format(const QString& format);
    JobSettings settings;
    Presets presets;
    std::vector<std::string> _preset_names_order;
    const bool DND_AVAILABLE;

    QWidget* root;
    // The controls by the keys the tests know them by; the window holds them in its sections.
    ControlMap w;
    QComboBox* preset_combo = nullptr;
    QLabel* qlabel = nullptr;
    QLabel* bg_preview = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* status = nullptr;
    QLabel* time_label = nullptr;

    // The window's run, for tests to set its lanes and hold them.
    BatchRun& batch_run() { return run_.batch_run(); }
    // For tests: the clock the run is timed by, a hold on files under way, what stands for the
    // desktop's notice at the end of a run, and the run's progress on the task bar.
    void set_run_clock(RunController::Clock clock) { run_.set_clock(std::move(clock)); }
    void set_file_begun_hook(RunController::BegunHook hook) {
        run_.set_file_begun_hook(std::move(hook));
    }
    using RunEndNotice = std::function<void(const QString& title, const QString& body)>;
    void set_run_end_notice(RunEndNotice notice) { run_end_notice_ = std::move(notice); }
    const TaskBarProgress& task_bar() const { return task_bar_; }

    // The window's parts, top to bottom.
    SourceSection& source() const { return *source_; }
    DestinationSection& destination() const { return *destination_; }
    ResizeSection& resize_section() const { return *resize_; }
    FormatSection& format_section() const { return *format_; }
    NamingSection& naming() const { return *naming_; }
    RunBar& run_bar() const { return *run_bar_; }

    // The folder rows' helpers: the recent folders beside each field and the images-found line
    // under the source (folder_rows.cpp).
    RecentFoldersMenu* recent_sources() const;
    RecentFoldersMenu* recent_destinations() const;
    ImagesFoundLine* images_found() const;

    // The preview window (preview_link.cpp): made when first shown, closed at start.
    void show_preview();
    void toggle_preview();
    PreviewWindow* preview() const { return preview_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The handlers of the sections' buttons, the run's signals and the window's shortcuts.
    void connect_actions();
    void show_run_time();
    void write_settings_file() const;
    // Without taking the keyboard when the user is in another program.
    void show_summary(const RunReport& report, std::chrono::milliseconds took, bool take_keyboard);
    void assign_window_mnemonics();
    // folder_rows.cpp
    void follow_folder_rows();
    void apply_recent_window_state();
    void remember_run_folders(const QString& src, const QString& dst);
    void save_recent_state();
    void apply_minimum_size();
    // The window manager framed the window, or framed it anew.
    void frame_known(const QMargins& frame);
    void show_drop_highlight(bool shown);
    // preview_link.cpp: the preview follows every control that changes what a file becomes.
    void follow_job_changes();
    void job_changed();
    void tell_preview_run(bool running);
    void scroll_into_view(QWidget* control);
    // The window height at which no section needs scrolling.
    int unscrolled_height() const;

    Dialogs& dialogs_;
    QScrollArea* scroll_ = nullptr;  // the sections
    QComboBox* lang_cb_ = nullptr;
    SourceSection* source_ = nullptr;
    DestinationSection* destination_ = nullptr;
    ResizeSection* resize_ = nullptr;
    FormatSection* format_ = nullptr;
    NamingSection* naming_ = nullptr;
    RunBar* run_bar_ = nullptr;  // below the sections, in view whatever the screen
    ScreenRoom room_;            // of the window's screen, with the window's frame
    bool framed_ = false;        // the frame the window manager drew is known
    QWidget* drop_highlight_ = nullptr;
    bool presets_file_unreadable_ = false;  // until the first write has kept it beside
    QtTranslations qt_texts_;
    RunController run_;
    // The settings the last run started with, for its report.
    std::shared_ptr<const JobSettings> run_options_;
    // What the desktop shows of the run outside the window.
    TaskBarProgress task_bar_;
    RunEndNotice run_end_notice_;
    RecentState recent_;
    PreviewWindow* preview_ = nullptr;  // a window of its own, child of root
};

}  // namespace tolvane
