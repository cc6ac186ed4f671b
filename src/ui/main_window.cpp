#include "main_window.h"
#include "core/control_escapes.h"
#include "core/writing/output_name.h"

#include "texts/size_texts.h"
#include "texts/summary.h"
#include "texts/texts.h"
#include "ui/anchor_picker.h"
#include "ui/desktop_identity.h"
#include "ui/destination_section.h"
#include "ui/escape_key.h"
#include "ui/extra_outputs_editor.h"
#include "ui/format_section.h"
#include "ui/mnemonics.h"
#include "ui/naming_section.h"
#include "ui/number_field.h"
#include "ui/preview_window.h"
#include "ui/report_saving.h"
#include "ui/resize_section.h"
#include "ui/resolution_field.h"
#include "ui/run_bar.h"
#include "ui/run_end_notice.h"
#include "ui/run_end_telling.h"
#include "ui/run_time_text.h"
#include "ui/source_section.h"
#include "ui/window_texts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyleFactory>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvane {
namespace {

// The window's first size, and the smallest in which every control shows whole without scrolling,
// "More options" folded away; both where the screen has room for them.
constexpr int START_WIDTH = 720;
constexpr int START_HEIGHT = 800;
constexpr int MINIMUM_WIDTH = 680;
constexpr int MINIMUM_HEIGHT = 720;

// Reads the bytes as UTF-8, the reverse of the toStdString() calls that take texts back to the
// settings.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

bool drop_support_available() {
    // Platforms without a windowing system of their own cannot deliver drops from other programs.
    static const QStringList without_drops = {"minimal", "linuxfb", "eglfs", "vnc", "vkkhrdisplay"};
    // The platform name is known only once the application object exists, so this must be asked
    // after that.
    return !without_drops.contains(QGuiApplication::platformName());
}

TolvaneApp::TolvaneApp(QWidget* root_window, Dialogs& dialogs, bool dnd_available)
    : QObject(root_window),
      DND_AVAILABLE(dnd_available),
      root(root_window),
      dialogs_(dialogs),
      run_(settings),
      task_bar_(root_window),
      run_end_notice_(tell_run_ended) {
    const Settings cfg = load_config();
    lang = settings_lang(cfg, detect_lang());
    set_lang(lang);
    settings.set_bg_color(settings_bg_color(cfg));
    _load_presets();
    recent_ = load_recent();
    _configure_style();
    if (const QIcon icon = window_icon(); !icon.isNull())
        root->setWindowIcon(icon);
    w.clear();
    _build_ui();
    _apply_language();
    const QScreen* screen = root->screen();
    fit_to_screen(screen ? screen->availableGeometry() : QRect(0, 0, START_WIDTH, START_HEIGHT));
    new FrameWatch(root, [this](const QMargins& frame) { frame_known(frame); });
    follow_folder_rows();
    follow_job_changes();
    apply_recent_window_state();
    if (DND_AVAILABLE) {
        root->setAcceptDrops(true);
        qApp->installEventFilter(this);
    }
    // Typing or pasting the folder is the first thing to do.
    source_->field->setFocus();
}

TolvaneApp::~TolvaneApp() {
    // The files in progress are abandoned at once; the run then waits for its report, which is
    // posted to its dying controller and dropped with it.
    run_.stop();
    // Before the settings it reads go.
    delete preview_;
}

// The style sheet is set on the root and so reaches its child widgets. "#btn" matches the object
// name that _build_ui() gives the start button. The slider's border is transparent rather than
// absent when unfocused, so that its groove does not shift by a pixel when the focus arrives.
void TolvaneApp::_configure_style() {
    // The native macOS style exists only there; elsewhere the platform's default stays.
    if (QStyle* native = QStyleFactory::create("macos"))
        QApplication::setStyle(native);
    // The platform style marks a focused slider only faintly; a frame shows where the keys go.
    root->setStyleSheet(
        "QPushButton { padding: 6px 10px; }"
        "QPushButton#btn { padding: 5px 20px; }"
        "QSlider { border: 1px solid transparent; border-radius: 3px; }"
        "QSlider:focus { border-color: palette(highlight); }");
}

void TolvaneApp::_build_ui() {
    // The sections scroll when the screen is too small for them; the run's controls below them
    // stay in view whatever the screen.
    auto* window_layout = new QVBoxLayout(root);
    window_layout->setContentsMargins(0, 0, 0, 8);
    window_layout->setSpacing(0);
    scroll_ = new QScrollArea(root);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // The controls inside take the keyboard; the area itself would be a stop that shows nothing.
    scroll_->setFocusPolicy(Qt::NoFocus);
    window_layout->addWidget(scroll_, 1);
    auto* sections = new QWidget(scroll_);
    auto* column = new QVBoxLayout(sections);
    column->setContentsMargins(10, 6, 10, 4);
    column->setSpacing(6);
    scroll_->setWidget(sections);

    // Top bar: the language list at the right end.
    auto* top = new QHBoxLayout;
    top->addStretch();
    lang_cb_ = new QComboBox(sections);
    lang_cb_->addItems({"fr", "en"});
    lang_cb_->setMinimumContentsLength(10);
    lang_cb_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    top->addWidget(lang_cb_);
    column->addLayout(top);

    // The sections, top to bottom, in the order the keyboard goes through them.
    const auto recent_cleared = [this] { save_recent_state(); };
    source_ = new SourceSection(sections, recent_.sources, recent_cleared, this);
    column->addWidget(source_);
    destination_ = new DestinationSection(sections, recent_.destinations, recent_cleared, this);
    column->addWidget(destination_);
    resize_ = new ResizeSection(sections, settings);
    column->addWidget(resize_);
    format_ = new FormatSection(sections, settings);
    column->addWidget(format_);
    naming_ = new NamingSection(sections, settings);
    column->addWidget(naming_);
    column->addStretch();

    run_bar_ = new RunBar(root);
    window_layout->addWidget(run_bar_);

    w["scroll"] = scroll_;
    w["lang_cb"] = lang_cb_;
    source_->add_keys(w);
    destination_->add_keys(w);
    resize_->add_keys(w);
    format_->add_keys(w);
    naming_->add_keys(w);
    run_bar_->add_keys(w);
    preset_combo = resize_->preset_combo;
    qlabel = format_->quality_value;
    bg_preview = format_->swatch;
    progress = run_bar_->progress;
    status = run_bar_->status;
    time_label = run_bar_->time_label;

    connect_actions();
}

void TolvaneApp::connect_actions() {
    connect(lang_cb_, &QComboBox::activated, this, [this](int index) {
        guarded("language", [&] {
            lang = lang_cb_->itemText(index).toStdString();
            set_lang(lang);
            _apply_language();
        });
    });
    connect(source_->browse, &QPushButton::clicked, this,
            [this] { guarded("browse", [&] { _pick_src(); }); });
    connect(destination_->browse, &QPushButton::clicked, this,
            [this] { guarded("browse", [&] { _pick_dst(); }); });
    connect(resize_->preset_combo, &QComboBox::activated, this,
            [this] { guarded("preset", [&] { _apply_preset(); }); });
    connect(resize_->add_preset, &QPushButton::clicked, this,
            [this] { guarded("add preset", [&] { _add_preset(); }); });
    connect(resize_->delete_preset, &QPushButton::clicked, this,
            [this] { guarded("delete preset", [&] { _delete_preset(); }); });
    connect(format_->pick_colour, &QPushButton::clicked, this,
            [this] { guarded("colour", [&] { _pick_color(); }); });
    for (const auto& [button, value] :
         {std::pair{format_->white, "#FFFFFF"}, std::pair{format_->black, "#000000"}}) {
        connect(button, &QPushButton::clicked, this,
                [this, value = QString(value)] { guarded("colour", [&] { _set_color(value); }); });
    }
    connect(naming_->preview, &QPushButton::clicked, this,
            [this] { guarded("preview", [&] { show_preview(); }); });
    // Open, the choices need a little more height: the window's minimum grows with them, as far
    // as the screen allows, so that they show without scrolling.
    connect(naming_->more, &QToolButton::toggled, this, [this] { apply_minimum_size(); });

    connect(&run_, &RunController::progressed, this, &TolvaneApp::_update_progress);
    connect(&run_, &RunController::under_way, status, &QLabel::setText);
    connect(&run_, &RunController::tick, this, &TolvaneApp::show_run_time);
    connect(&run_, &RunController::finished, this, &TolvaneApp::_done);
    // Whatever takes the focus, by the Tab key, a mnemonic or a click, is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && scroll_->widget()->isAncestorOf(now))
            scroll_into_view(now);
    });
    connect(run_bar_->start, &QPushButton::clicked, this,
            [this] { guarded("start", [&] { start_flow(); }); });
    connect(run_bar_->stop, &QPushButton::clicked, this, [this] { stop_flow(); });
    // Escape stops a run, once no popup is left for it to close.
    new EscapeKey(root, [this] {
        if (!run_.running())
            return false;
        stop_flow();
        return true;
    });
    connect(new QShortcut(Qt::Key_F3, root), &QShortcut::activated, this,
            [this] { guarded("preview", [&] { toggle_preview(); }); });

    QList<QKeySequence> keys = {
        QKeySequence(Qt::CTRL | Qt::Key_Return),
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter))};
#ifdef Q_OS_MACOS
    // On macOS Qt's CTRL is the Command key; META is Control.
    keys << QKeySequence(Qt::META | Qt::Key_Return);
#endif
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, root);
        connect(shortcut, &QShortcut::activated, this,
                [this] { guarded("start", [&] { start_flow(); }); });
    }
}

void TolvaneApp::scroll_into_view(QWidget* control) {
    // The whole control, not only its text cursor as ensureWidgetVisible would: its right end
    // first, then its left, so that a field wider than the view shows where its text begins.
    const QRect area(control->mapTo(scroll_->widget(), QPoint(0, 0)), control->size());
    // ensureVisible() takes a point and margins around it. From the vertical centre, half the
    // height plus 8 covers the whole control: one 30 pixels high gets 15 + 8 = 23 each way, which
    // leaves 8 pixels free above and below.
    const int margin = 8;
    scroll_->ensureVisible(area.right(), area.center().y(), margin, area.height() / 2 + margin);
    scroll_->ensureVisible(area.left(), area.center().y(), margin, area.height() / 2 + margin);
}

void TolvaneApp::fit_to_screen(const QRect& available, const QMargins& frame) {
    room_ = {available, frame};
    apply_minimum_size();
    const QSize size = QSize(START_WIDTH, START_HEIGHT).boundedTo(room_.client());
    root->resize(size);
    if (framed_)
        root->move(room_.frame_position(root->frameGeometry().topLeft(), size));
}

void TolvaneApp::apply_minimum_size() {
    // Never the whole area: the title bar and borders need their share, or even a maximised
    // window would push the start button off the screen.
    root->setMinimumSize(QSize(MINIMUM_WIDTH, std::max(MINIMUM_HEIGHT, unscrolled_height()))
                             .boundedTo(room_.client()));
}

void TolvaneApp::frame_known(const QMargins& frame) {
    const QRect available = room_.available;
    if (!framed_) {
        // The first size was chosen before the frame was known: it is chosen again, with it.
        framed_ = true;
        const QSize chosen = root->size();
        room_ = {available, frame};
        apply_minimum_size();
        const QSize size = chosen.boundedTo(room_.client()).expandedTo(root->minimumSize());
        if (!root->isMaximized() && !root->isFullScreen()) {
            root->resize(size);
            root->move(room_.frame_position(root->frameGeometry().topLeft(), size));
        }
        return;
    }
    // A later change (another theme of the window manager) changes only what the window may
    // shrink to; its size is the user's.
    room_ = {available, frame};
    apply_minimum_size();
}

int TolvaneApp::unscrolled_height() const {
    // Measured now, not at the next layout pass: the sections' own layouts first, since the
    // scrolled part reads their sizes from them.
    QWidget* sections = scroll_->widget();
    for (QGroupBox* box : sections->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        box->layout()->activate();
    sections->layout()->activate();
    const QMargins margins = root->layout()->contentsMargins();
    return margins.top() + sections->minimumSizeHint().height() + run_bar_->sizeHint().height() +
           margins.bottom();
}

void TolvaneApp::_apply_language() {
    qt_texts_.use(lang);
    root->setWindowTitle(tq("title"));
    source_->retranslate(DND_AVAILABLE);
    destination_->retranslate();
    resize_->retranslate();
    format_->retranslate();
    naming_->retranslate();
    run_bar_->retranslate(DND_AVAILABLE);
    lang_cb_->setCurrentText(q(lang));
    lang_cb_->setAccessibleName(tq("language"));
    lang_cb_->setToolTip(tq("tip_lang"));
    assign_window_mnemonics();
    if (preview_)
        preview_->apply_language();
    _refresh_preset_combo();
    write_settings_file();
}

void TolvaneApp::assign_window_mnemonics() {
    // The opt-in choices and the preview come last, so the letters of the others stay as they
    // were; the preview's key, named in its text, is the letter left for it.
    QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
    // The preview's buttons live in a window of their own, which gives them their letters.
    buttons.removeIf([this](const QAbstractButton* button) { return button->window() != root; });
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             resize_->fill_mode, naming_->more, naming_->no_enlarge, naming_->keep_dates,
             naming_->recursive, naming_->max_size_on, naming_->preview}) {
        buttons.removeOne(button);
        buttons.append(button);
    }
    assign_mnemonics(buttons);
}

void TolvaneApp::write_settings_file() const {
    // Only the language and the background colour are passed on here, the same two that the
    // constructor takes from the loaded settings.
    save_config({{"lang", lang}, {"bg_color", settings.bg_color()}});
}

void TolvaneApp::start_flow() {
    if (run_.running())
        return;
    if (!usable_suffix(settings.suffix())) {
        dialogs_.error(root, tq("err"), tq("suffix_unusable"));
        return;
    }
    if (!naming_->max_size_usable()) {
        // Before anything is created: the field is shown, with the keyboard in it.
        if (!naming_->more->isChecked())
            naming_->more->click();
        NumberField* field = naming_->max_size;
        dialogs_.error(root, tq("err"),
                       tq("max_size_refused",
                          {{"text", field->text_value().toStdString() + " " +
                                        naming_->max_size_unit->currentText().toStdString()},
                           {"why", naming_->max_size_unusable_text().toStdString()}}));
        field->setFocus();
        return;
    }
    if (!format_->dpi->usable()) {
        dialogs_.error(root, tq("err"),
                       tq("dpi_refused", {{"text", format_->dpi->text_value().toStdString()},
                                          {"why", format_->dpi->unusable_text().toStdString()}}));
        format_->dpi->field()->setFocus();
        return;
    }
    if (const auto problem = naming_->extra_outputs->check(settings.suffix())) {
        if (!naming_->more->isChecked())
            naming_->more->click();
        dialogs_.error(root, tq("err"), problem->text);
        naming_->extra_outputs->row(problem->row).size->setFocus();
        return;
    }
    // What the report names as the run's settings: as they stand at its start.
    auto options = std::make_shared<const JobSettings>(settings);
    const StartResult start = run_.start(src_dir().toStdString(), dst_dir().toStdString());
    if (start.check == StartCheck::started)
        run_options_ = std::move(options);
    switch (start.check) {
        case StartCheck::bad_source:
            dialogs_.error(root, tq("err"), tq("err_src"));
            break;
        case StartCheck::no_images:
            dialogs_.info(root, tq("info"), tq("no_images"));
            break;
        case StartCheck::bad_destination:
            dialogs_.error(
                root, tq("err"),
                tq("err_dst", {{"e", escape_controls(start.dst + ": " + start.message)}}));
            break;
        case StartCheck::started:
            // A completion list left open would cover the line under the field all run long.
            for (QLineEdit* field : {source_->field, destination_->field}) {
                if (field->completer())
                    field->completer()->popup()->hide();
            }
            remember_run_folders(src_dir(), dst_dir());
            run_bar_->start->setEnabled(false);
            run_bar_->stop->setEnabled(true);
            progress->setMaximum(start.count);
            progress->setValue(0);
            run_bar_->show_own_colour();
            // Under way from here, though the first file may take a while.
            status->setText(QString("[0/%1]").arg(start.count));
            task_bar_.show(0);
            show_run_time();
            tell_preview_run(true);
            break;
        case StartCheck::busy:
            break;
    }
}

void TolvaneApp::stop_flow() {
    if (!run_.running())
        return;
    // The report follows within a fraction of a second and ends the run as usual.
    run_.stop();
    run_bar_->stop->setEnabled(false);
}

void TolvaneApp::_update_progress(int i, const QString& name) {
    progress->setValue(i);
    status->setText(QString("[%1/%2] %3").arg(i).arg(progress->maximum()).arg(name));
    task_bar_.show(double(i) / progress->maximum(), run_.failed_so_far() > 0);
    show_run_time();
}

void TolvaneApp::show_run_time() {
    if (const std::optional<QString> text = run_.time_text())
        time_label->setText(*text);
}

void TolvaneApp::_done(const RunReport& report) {
    const std::chrono::milliseconds took = run_.finish();
    task_bar_.clear();
    // Asked now: the summary box may take the keyboard once it shows.
    const bool in_use = window_in_use(root);
    run_bar_->start->setEnabled(true);
    run_bar_->stop->setEnabled(false);
    run_bar_->show_failure_share(report);
    time_label->clear();
    tell_preview_run(false);
    QString line = report.stopped ? q(stopped_text(report))
                                  : tq("done_status", {{"ok", std::to_string(report.ok)},
                                                       {"sk", std::to_string(report.skipped)}});
    if (!report.stopped && report.extra_outputs > 0) {
        // With extra outputs the counts are of outputs, as in the summary.
        line = tq("done_outputs", {{"ok", std::to_string(report.outputs_written)},
                                   {"n", std::to_string(report.finished())}});
        if (report.outputs_skipped > 0)
            line += " " + tq("done_outputs_skip", {{"sk", std::to_string(report.outputs_skipped)}});
        if (report.outputs_failed > 0)
            line += " " + tq("done_outputs_failed", {{"n", std::to_string(report.outputs_failed)}});
    } else if (!report.failures.empty()) {
        line += " " + q(failures_text(report.failures.size()));
    }
    status->setText(line);
    // A user who went to another program during a long run learns of its end from the desktop.
    if (run_end_told_by_desktop(took, in_use) && run_end_notice_)
        run_end_notice_(tq(report.stopped ? "stopped_title" : "done"), line);
    show_summary(report, took, in_use);
}

void TolvaneApp::show_summary(const RunReport& report, std::chrono::milliseconds took,
                              bool take_keyboard) {
    SummaryContent content;
    content.take_keyboard = take_keyboard;
    content.title = tq(report.stopped ? "stopped_title" : "done");
    content.time_taken =
        tq("done_time",
           {{"time", clock_text(std::chrono::ceil<std::chrono::seconds>(took)).toStdString()}});
    // The error lines stand in their own area below the message, each once.
    content.message = q(run_summary(report, 0));
    // After the counts, before the errors' heading: what the run put on the disk, and for a
    // stopped run what it kept.
    const std::string written = file_size_text(report.bytes_written);
    const QString bytes =
        '\n' + (report.stopped
                    ? tq("stopped_written", {{"ok", std::to_string(report.ok)}, {"size", written}})
                    : tq("done_bytes", {{"size", written}}));
    const QString heading = "\n\n" + tq("errors");
    if (!report.failures.empty() && content.message.endsWith(heading))
        content.message.insert(content.message.size() - heading.size(), bytes);
    else
        content.message += bytes;
    for (const std::string& line : error_lines(report.failures))
        content.error_lines << q(line);
    // A folder that holds nothing of this run is not worth opening.
    if (report.ok > 0)
        content.open_folder_label = tq("open_folder");
    content.copy_label = tq("copy_errors");
    content.warning = !report.failures.empty();
    if (run_options_) {
        content.save_report_label = literal(tq("save_report"));
        content.save_report = [this, report, options = run_options_](QWidget* box) {
            guarded("report", [&] { save_report_asked(box, dialogs_, report, *options); });
        };
    }
    if (dialogs_.summary(root, content) == SummaryChoice::open_folder)
        dialogs_.open_folder(root, q(report.dst));
}

QString TolvaneApp::src_dir() const {
    return source_->field->text();
}
QString TolvaneApp::dst_dir() const {
    return destination_->field->text();
}
void TolvaneApp::set_src_dir(const QString& text) {
    source_->field->setText(text);
}
void TolvaneApp::set_dst_dir(const QString& text) {
    destination_->field->setText(text);
}

void TolvaneApp::set_mode(const QString& mode) {
    resize_->set_mode(mode);
}

void TolvaneApp::set_out_format(const QString& format) {
    format_->set_out_format(format);
}

}  // namespace tolvane
