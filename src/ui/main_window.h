#pragma once

#include "core/batch_run.h"
#include "core/job_settings.h"
#include "core/run/lane_pace.h"
#include "storage/presets.h"
#include "storage/recent_state.h"
#include "storage/settings_file.h"
#include "texts/summary.h"
#include "ui/dialogs.h"
#include "ui/qt_translations.h"
#include "ui/run_time_text.h"
#include "ui/screen_fit.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QString>

#include <map>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMimeData;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;
class QWidget;

namespace tolvane {

class ImagesFoundLine;
class NumberField;
class PreviewWindow;
class RecentFoldersMenu;

// The factor that makes a typographic point 1.3 pixels at 100 % display scaling; 1 when the user
// has a scaling of their own.
double& interface_font_scale();

// Whether the platform can deliver dropped files to a window (decided once the application
// object exists).
bool drop_support_available();

// The application object: the window's values, the presets, the controls and their handlers.
// It lives as a child of its window and goes with it; a run in progress then stops taking new
// files and the file being written is finished first.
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
    // A file's conversion began, went on and ended: for the time left.
    void file_started(const std::string& name, const EntryWeight& weight);
    void file_finished(const std::string& name, const EntryWeight& weight);
    void file_advanced(const std::string& name, double share);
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
    std::map<std::string, QWidget*> w;
    QComboBox* preset_combo = nullptr;
    QLabel* qlabel = nullptr;
    QLabel* bg_preview = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* status = nullptr;
    QLabel* time_label = nullptr;

    // The window's run, for tests to set its lanes and hold them.
    BatchRun& batch_run() { return run_; }

    // The folder rows' helpers: the recent folders beside each field and the images-found line
    // under the source (folder_rows.cpp).
    RecentFoldersMenu* recent_sources() const { return recent_src_; }
    RecentFoldersMenu* recent_destinations() const { return recent_dst_; }
    ImagesFoundLine* images_found() const { return images_found_; }

    // The preview window (preview_link.cpp): made when first shown, closed at start.
    void show_preview();
    void toggle_preview();
    PreviewWindow* preview() const { return preview_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    template <typename T>
    T* control(const std::string& key) const;
    void show_swatch();
    void write_settings_file() const;
    void show_summary(const RunReport& report, std::chrono::milliseconds took);
    void show_failure_share(const RunReport& report);
    void show_run_time();
    // "More options": the largest file size, its number and its unit.
    QHBoxLayout* add_max_size_row(QWidget* parent);
    // folder_rows.cpp
    QWidget* add_folder_helpers(QLineEdit* edit, std::vector<std::string>& recent,
                                RecentFoldersMenu*& menu);
    QLabel* add_images_found_line();
    void follow_folder_rows();
    void apply_recent_window_state();
    void remember_run_folders(const QString& src, const QString& dst);
    void save_recent_state();
    void apply_minimum_size();
    // The window manager framed the window, or framed it anew.
    void frame_known(const QMargins& frame);
    void apply_tooltips();
    void show_suffix_warning();
    bool max_size_usable() const;
    QString max_size_unusable_text() const;
    void show_max_size_warning();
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
    QWidget* pinned_ = nullptr;      // progress, status and the start and stop buttons
    ScreenRoom room_;                // of the window's screen, with the window's frame
    bool framed_ = false;            // the frame the window manager drew is known
    QWidget* drop_highlight_ = nullptr;
    bool presets_file_unreadable_ = false;  // until the first write has kept it beside
    QLineEdit* src_edit_ = nullptr;
    QLineEdit* dst_edit_ = nullptr;
    QButtonGroup* mode_group_ = nullptr;
    QButtonGroup* format_group_ = nullptr;
    NumberField* exact_width_ = nullptr;
    NumberField* exact_height_ = nullptr;
    // Controls without a visible label of their own, and the text key that names them.
    std::vector<std::pair<QWidget*, const char*>> accessible_names_;
    QtTranslations qt_texts_;
    QElapsedTimer run_clock_;
    LanePace lane_pace_;
    TimeLeftEstimate time_left_{LANE_PACE_FOLLOW_SECONDS};
    QTimer* run_tick_ = nullptr;
    // From a start until its report is handled: the core may already take the next start once it
    // has posted the report, but the window starts again only once it has shown it.
    bool running_ = false;
    BatchRun run_;
    RecentState recent_;
    RecentFoldersMenu* recent_src_ = nullptr;
    RecentFoldersMenu* recent_dst_ = nullptr;
    ImagesFoundLine* images_found_ = nullptr;
    PreviewWindow* preview_ = nullptr;  // a window of its own, child of root
};

}  // namespace tolvane
