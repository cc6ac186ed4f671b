/*
 * Shows one file of the source folder next to what the current settings make of it, with its sizes
 * and an estimate for the whole run. A change of settings or folders starts a short pause; at its
 * end refresh() asks for a render, and the answer to that render starts the estimate. Both are
 * computed by workers on copies of the input and posted back to the window, where a generation
 * number tells a current answer from an outdated one. While the window is hidden or a run is in
 * progress nothing is computed: stale_ records that work is owed, and showing the window or ending
 * the run makes up for it.
 */
#include "preview_window.h"

#include "core/control_escapes.h"
#include "platform/utf8_paths.h"
#include "texts/images_found.h"
#include "texts/summary.h"
#include "ui/compare_view.h"
#include "ui/escape_key.h"
#include "ui/mnemonics.h"
#include "ui/preview_placement.h"
#include "ui/screen_fit.h"
#include "ui/window_texts.h"
#include "ui/wrapping_row.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCollator>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace tolvane {

namespace {

namespace fs = std::filesystem;

// After the last change of a setting: a slider dragged or a number typed renders once, at the end.
constexpr int PAUSE_MS = 250;
// The starting size is without the window's frame; place_beside() adds the frame's share before it
// looks for room.
constexpr int START_WIDTH = 900;
constexpr int START_HEIGHT = 680;
// Narrower, the pictures show too little to judge; this still fits beside the main window on a
// screen 1024 pixels wide.
constexpr int LEAST_WIDTH = 300;
constexpr int LEAST_HEIGHT = 360;

// A null image for empty pixels. The row length is passed because the rows are packed without
// padding: 5 RGB pixels take 15 bytes, where QImage would otherwise expect rows padded to a
// multiple of four, 16 here, and the picture would come out slanted.
QImage image_of(const DisplayPixels& pixels) {
    if (pixels.empty())
        return {};
    const QImage::Format format =
        pixels.bands == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    // Wraps the rows, then copies them: the image outlives the result it was made from.
    return QImage(pixels.pixels.data(), pixels.width, pixels.height, pixels.width * pixels.bands,
                  format)
        .copy();
}

// Names as a person counts them: "p2" before "p10", whatever the case; the same names in the
// same order whatever order the folder lists them in.
QStringList in_natural_order(QStringList names) {
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        // "A.png" and "a.png" are equal to the collator; the plain comparison then decides, since
        // std::sort may leave equal entries in either order.
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

std::string number(std::uint64_t value) {
    return std::to_string(value);
}

}  // namespace

// What the worker found for one render: the listing, the file it chose and its result.
struct PreviewWindow::Answer {
    QStringList files;
    bool source_ok = false;
    std::string source_problem;
    QString file;
    // Empty when the folder lists no file; otherwise set, even for a render that failed, whose
    // reason is then in its `failure`.
    std::optional<PreviewResult> result;
    QImage source;
    QImage output;
    std::uint64_t output_bytes = 0;
    // The first bytes of the encoded output, 16 at most.
    Bytes signature;
};

PreviewWindow::PreviewWindow(const JobSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window),
      settings_(settings),
      pause_(new QTimer(this)),
      budget_(default_memory_limit()) {
    // Both workers' jobs are handed these guards, so a render and an estimate draw on one memory
    // budget.
    guards_.memory = &budget_;
    pause_->setSingleShot(true);
    pause_->setInterval(PAUSE_MS);
    connect(pause_, &QTimer::timeout, this, [this] { refresh(); });
    setAcceptDrops(true);
    build();
    // Needs build() first: it looks the widgets up in `w` by key, and at() throws for a key that
    // is not there.
    apply_language();
    resize(START_WIDTH, START_HEIGHT);
    new FrameWatch(this, [this](const QMargins& frame) { frame_known(frame); });
}

// The jobs use guards_ and cache_ of this window, so both are told to stop before the members go.
PreviewWindow::~PreviewWindow() {
    render_worker_.cancel();
    estimate_worker_.cancel();
}

// Creates the widgets and enters them in `w` under the keys that apply_language() and
// apply_tooltips() look up; a key changed here must be changed there as well. Texts are left to
// those two, so that a change of language needs no rebuilding.
void PreviewWindow::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    // The file shown, and how it is shown: three groups on one row where the window is wide
    // enough, else on two or three, so that a narrow window beside a small screen's main window
    // still shows each control whole.
    auto* top = new WrappingRow(8);
    const auto group = [&] {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        top->addWidget(box);
        return std::pair{box, row};
    };
    auto [files, files_row] = group();
    // The file list takes what its row leaves.
    files->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* previous = new QToolButton(files);
    previous->setArrowType(Qt::LeftArrow);
    w["b_prev"] = previous;
    files_row->addWidget(previous);
    file_list_ = new QComboBox(files);
    file_list_->setMinimumContentsLength(16);
    file_list_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    w["cb_file"] = file_list_;
    files_row->addWidget(file_list_, 1);
    auto* next = new QToolButton(files);
    next->setArrowType(Qt::RightArrow);
    w["b_next"] = next;
    files_row->addWidget(next);
    connect(previous, &QToolButton::clicked, this, [this] { step_file(-1); });
    connect(next, &QToolButton::clicked, this, [this] { step_file(+1); });
    // activated comes from the user's choice alone, not from setCurrentIndex(), so filling the
    // list after a render does not ask for another render.
    connect(file_list_, &QComboBox::activated, this,
            [this](int index) { show_file(file_list_->itemText(index)); });

    // A QButtonGroup is exclusive by default: checking one button of a pair releases the other.
    // The starting state is set before the toggled connections below are made, so it triggers none
    // of them.
    const auto choice = [&](const std::pair<QWidget*, QHBoxLayout*>& in, const char* key,
                            QButtonGroup* buttons, bool checked) {
        auto* button = new QPushButton(in.first);
        button->setCheckable(true);
        button->setChecked(checked);
        buttons->addButton(button);
        w[key] = button;
        in.second->addWidget(button);
        return button;
    };
    const auto layout_choices = group();
    auto* layouts = new QButtonGroup(this);
    auto* side = choice(layout_choices, "b_side", layouts, true);
    auto* split = choice(layout_choices, "b_split", layouts, false);
    const auto zoom_choices = group();
    auto* zooms = new QButtonGroup(this);
    auto* fit = choice(zoom_choices, "b_fit", zooms, true);
    auto* actual = choice(zoom_choices, "b_actual", zooms, false);
    layout->addLayout(top);

    view_ = new CompareView(this);
    w["view"] = view_;
    layout->addWidget(view_, 1);
    split_ = new QSlider(Qt::Horizontal, this);
    split_->setRange(0, 1000);
    split_->setValue(500);
    split_->setVisible(false);
    w["sl_split"] = split_;
    layout->addWidget(split_);
    connect(split_, &QSlider::valueChanged, view_, &CompareView::set_split);
    // A switch emits toggled twice, for the button released and for the one pressed; the handlers
    // act on the pressed one, so each change is applied once. The slider is visible just in the
    // split layout, where there is a dividing line to move.
    connect(side, &QPushButton::toggled, this, [this](bool on) {
        if (on) {
            view_->set_layout(CompareView::Layout::side_by_side);
            split_->setVisible(false);
        }
    });
    connect(split, &QPushButton::toggled, this, [this](bool on) {
        if (on) {
            view_->set_layout(CompareView::Layout::split);
            split_->setVisible(true);
        }
    });
    connect(fit, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            view_->set_zoom(CompareView::Zoom::fit);
    });
    connect(actual, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            view_->set_zoom(CompareView::Zoom::actual);
    });

    const auto line = [&](const char* key) {
        auto* label = new QLabel(this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A long line goes onto the next rather than widening the window, and a long name with
        // no break in it is cut at the window's edge.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setWordWrap(true);
        w[key] = label;
        layout->addWidget(label);
        return label;
    };
    numbers_ = line("lb_numbers");
    estimate_ = line("lb_estimate");
    status_ = line("lb_status");

    // F3 closes it as it opened it, and Escape as any secondary window once its file list is
    // closed.
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this,
            &QWidget::close);
    new EscapeKey(this, [this] { return close(); });
}

// Can be called again at any time: messages, status and failure are kept as keys and values, not
// as finished text, and are worded anew here.
void PreviewWindow::apply_language() {
    setWindowTitle(tq("preview_title"));
    static const std::pair<const char*, const char*> texts[] = {
        {"b_side", "preview_side_by_side"},
        {"b_split", "preview_split"},
        {"b_fit", "preview_fit"},
        {"b_actual", "preview_actual"},
    };
    for (const auto& [key, text] : texts)
        static_cast<QAbstractButton*>(w.at(key))->setText(tq(text));
    static const std::pair<const char*, const char*> names[] = {
        {"b_prev", "acc_preview_previous"}, {"b_next", "acc_preview_next"},
        {"cb_file", "acc_preview_file"},    {"sl_split", "acc_preview_split"},
        {"view", "acc_preview_view"},
    };
    for (const auto& [key, name] : names)
        w.at(key)->setAccessibleName(tq(name));
    view_->set_captions(tq("preview_source"), tq("preview_output"));
    // After the button texts are set, since setText() would overwrite a mnemonic put in before.
    assign_mnemonics(findChildren<QAbstractButton*>());
    apply_tooltips();
    // A failure goes first and by its own way: set_message() would clear failed_, and the
    // failure's text would be lost.
    if (failed_)
        show_failure();
    else if (message_)
        set_message(message_->first, message_->second);
    set_status(status_text_ ? status_text_->first : std::string(),
               status_text_ ? status_text_->second : TextValues{});
    show_numbers();
    show_estimate_text();
}

void PreviewWindow::apply_tooltips() {
    static const std::pair<const char*, const char*> tips[] = {
        {"b_prev", "tip_preview_previous"}, {"b_next", "tip_preview_next"},
        {"cb_file", "tip_preview_file"},    {"b_side", "tip_preview_side_by_side"},
        {"b_split", "tip_preview_split"},   {"b_fit", "tip_preview_fit"},
        {"b_actual", "tip_preview_actual"}, {"sl_split", "tip_preview_split_line"},
        {"view", "tip_preview_view"},       {"lb_estimate", "tip_preview_estimate"},
    };
    for (const auto& [key, tip] : tips)
        w.at(key)->setToolTip(tq(tip));
}

// Sizes of windows exclude the frame, while place_preview() counts it, so it is added before and
// taken off after. With a main window of 1000x700 in a frame of 1016x739, the decoration is 16x39,
// the wanted frame 916x719, and the preview is resized to 900x680 if it gets all of it.
void PreviewWindow::place_beside(QWidget& main) {
    const QScreen* screen = main.screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QRect frame = main.frameGeometry();
    // Until the window manager frames this window, its frame is taken to be the main window's.
    const QSize decoration = frame.size() - main.size();
    const QSize least = QSize(LEAST_WIDTH, LEAST_HEIGHT).expandedTo(minimumSizeHint());
    const PreviewPlacement placed =
        place_preview(available, frame, main.minimumWidth() + decoration.width(),
                      QSize(START_WIDTH, START_HEIGHT) + decoration, least + decoration);
    // Untouched when it already leaves room, so that opening the preview does not disturb the main
    // window without need.
    if (placed.main != frame) {
        main.resize(placed.main.size() - decoration);
        main.move(placed.main.topLeft());
    }
    // Kept until the real frame is reported, when frame_known() corrects the size worked out from
    // the main window's decoration.
    placed_frame_ = placed.preview;
    resize(placed.preview.size() - decoration);
    move(placed.preview.topLeft());
}

// Makes the real frame fill the rectangle chosen by place_beside(): a placed frame of 916x719 with
// margins of 8 left, right and below and 31 above leaves 900x680 for the window. Null margins mean
// no frame yet, and the placement goes on waiting.
void PreviewWindow::frame_known(const QMargins& frame) {
    // Placed by its frame once the frame is known; afterwards wherever the user puts it.
    if (!placed_frame_.isValid() || frame.isNull())
        return;
    const QRect placed = placed_frame_;
    // Cleared before the window is resized and moved, so that a further report of the frame finds
    // nothing to apply.
    placed_frame_ = {};
    resize(placed.size().shrunkBy(frame).expandedTo(minimumSizeHint()));
    move(placed.topLeft());
}

void PreviewWindow::set_folders(const QString& source, const QString& destination) {
    if (source == source_ && destination == destination_)
        return;
    // Another folder: the file chosen in the previous one means nothing here.
    if (source != source_)
        chosen_.clear();
    source_ = source;
    destination_ = destination;
    // start() on a running timer begins the pause again: changes at 0, 100 and 200 ms lead to one
    // refresh, at 450 ms. stale_ covers a window that is hidden, or gets hidden, before then.
    pause_->start();
    stale_ = true;
}

void PreviewWindow::settings_changed() {
    pause_->start();
    stale_ = true;
}

// Ends the pause early. When it is not active no change is waiting, and a second render of the
// same settings is spared.
void PreviewWindow::settings_settled() {
    if (pause_->isActive())
        refresh();
}

void PreviewWindow::set_run_in_progress(bool running) {
    if (running == running_)
        return;
    // Set before the calls below, which read it: show_estimate_text() words the pause by it, and
    // refresh() would do nothing but mark the window stale if it still held true.
    running_ = running;
    if (running) {
        give_up_work();
        stale_ = true;
        set_status("preview_paused");
        show_estimate_text();
    } else {
        set_status({});
        refresh();
    }
}

void PreviewWindow::render_now() {
    pause_->stop();
    refresh();
}

bool PreviewWindow::render_pending() const {
    return pause_->isActive();
}

void PreviewWindow::set_render_hook(RenderHook hook) {
    hook_ = std::move(hook);
}

void PreviewWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Makes up for changes that came while the window was hidden; with nothing owed, the pictures
    // from before are shown as they are.
    if (stale_)
        refresh();
}

void PreviewWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nobody looks: the work is given up and done again when the window comes back.
    if (rendering_ || estimating_)
        stale_ = true;
    give_up_work();
}

// The answers of work in progress are dropped when they come, and the kept pixels given back.
void PreviewWindow::give_up_work() {
    pause_->stop();
    render_worker_.cancel();
    estimate_worker_.cancel();
    // Cancelling does not recall an answer already posted to the window; the new number makes
    // show_answer() and show_estimate() discard it.
    ++render_generation_;
    ++estimate_generation_;
    rendering_ = estimating_ = false;
    cache_.drop();
}

// Starts everything over, picture and estimate. Hidden or during a run it just leaves stale_ set,
// for showEvent() or set_run_in_progress() to act on.
void PreviewWindow::refresh() {
    pause_->stop();
    if (!isVisible() || running_) {
        stale_ = true;
        return;
    }
    stale_ = false;
    // The estimate renders up to eight files: it waits for the picture, which the user is
    // looking at, rather than share the machine with it. The one under way is outdated.
    estimate_worker_.cancel();
    ++estimate_generation_;
    // Set although no estimate runs yet, so that the line says one is coming instead of showing
    // the outdated figure. estimate_due_ lets show_answer() start it.
    estimating_ = true;
    estimate_due_ = true;
    show_estimate_text();
    request_render();
}

// Renders the picture alone. show_file() comes here directly, because another file on view changes
// nothing in the estimate of the whole run, which may carry on.
void PreviewWindow::request_render() {
    if (!isVisible() || running_) {
        stale_ = true;
        return;
    }
    const std::uint64_t generation = ++render_generation_;
    rendering_ = true;
    // The message takes the picture's place, so it is set just when there is no earlier result;
    // otherwise the old picture stays until the new one arrives and the status line alone tells of
    // the work.
    if (!shown_result_)
        set_message("preview_rendering");
    set_status("preview_rendering");
    // The job gets copies of the settings, folders, choice and hook, since the window may change
    // its own while the worker runs. What it shares with the window is guards_ and cache_.
    render_worker_.submit([this, generation, settings = settings_.snapshot(),
                           source = source_.toStdString(), destination = destination_.toStdString(),
                           chosen = chosen_, hook = hook_](StopSignal& stop) {
        Answer answer;
        const RunListing listing = list_run_files(settings, source, destination);
        answer.source_ok = listing.source_ok;
        answer.source_problem = listing.message;
        for (const std::string& file : listing.files)
            answer.files << QString::fromStdString(file);
        // The list is for finding a file; the run keeps the folder's order.
        answer.files = in_natural_order(answer.files);
        if (!answer.files.isEmpty()) {
            // The chosen file stays on view as long as the folder lists it; with none chosen, or
            // when it has gone, the first in natural order is shown.
            answer.file = answer.files.contains(chosen) ? chosen : answer.files.front();
            const std::string name = answer.file.toStdString();
            if (hook)
                hook(name, stop);
            answer.result = render_preview(settings, source, name, &stop, &guards_,
                                           PreviewDisplay::with_pixels, &cache_);
            answer.source = image_of(answer.result->source);
            answer.output = image_of(answer.result->output);
            // The window keeps the numbers and the signature; neither the pixels twice nor the
            // encoded file, which for a large output would outlast the budget it was counted in.
            Bytes& encoded = answer.result->encoded;
            answer.output_bytes = encoded.size();
            answer.signature.assign(encoded.begin(),
                                    encoded.begin() + std::min<size_t>(encoded.size(), 16));
            answer.result->source = {};
            answer.result->output = {};
            encoded = {};
        }
        // Posted to the window: dropped with it when it has gone meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, generation, answer = std::move(answer)] { show_answer(generation, answer); },
            Qt::QueuedConnection);
    });
}

// Called from show_answer() once the picture is there. The new number outdates an estimate asked
// for earlier.
void PreviewWindow::request_estimate() {
    const std::uint64_t generation = ++estimate_generation_;
    estimating_ = true;
    show_estimate_text();
    estimate_worker_.submit([this, generation, settings = settings_.snapshot(),
                             source = source_.toStdString(),
                             destination = destination_.toStdString()](StopSignal& stop) {
        RunEstimate estimate = estimate_run(settings, source, destination, &stop, &guards_);
        QMetaObject::invokeMethod(
            this, [this, generation, estimate] { show_estimate(generation, estimate); },
            Qt::QueuedConnection);
    });
}

void PreviewWindow::show_answer(std::uint64_t generation, const Answer& answer) {
    // A render that ended as the window closed may have kept its pixels after they were dropped.
    if (!isVisible() || running_)
        cache_.drop();
    // Comes after the cache is dropped: a render given up by hiding or by a run has an outdated
    // number, and returning first would leave its pixels in memory.
    if (generation != render_generation_)
        return;
    rendering_ = false;
    set_status({});
    fill_file_list(answer.files, answer.file);
    shown_file_ = answer.file;
    shown_result_ = answer.result;
    shown_output_bytes_ = answer.output_bytes;
    shown_signature_ = answer.signature;
    // The order decides the message: a blank folder field first, then a folder that is not usable
    // without or with a reason, then one without images. Past those there is a file, so
    // answer.result is set and may be dereferenced.
    if (source_.trimmed().isEmpty()) {
        set_message("preview_no_source");
    } else if (!answer.source_ok && answer.source_problem.empty()) {
        set_message("preview_no_folder");
    } else if (!answer.source_ok) {
        set_message("preview_bad_source", {{"e", answer.source_problem}});
    } else if (answer.files.isEmpty()) {
        set_message("preview_no_images");
    } else if (answer.result->failure) {
        // Before failed_ is filled, because set_message() resets it.
        set_message({});
        failed_ = std::pair{answer.file.toStdString(), *answer.result->failure};
        show_failure();
    } else {
        set_message({});
        view_->set_pictures(answer.source, answer.output);
    }
    show_numbers();
    Q_EMIT rendered();
    // Due after a refresh(), not after a mere change of file. If a newer render overtakes the one
    // refresh() asked for, the flag stays set and the first answer accepted starts the estimate.
    if (estimate_due_) {
        estimate_due_ = false;
        request_estimate();
    }
}

void PreviewWindow::show_estimate(std::uint64_t generation, const RunEstimate& estimate) {
    if (generation != estimate_generation_)
        return;
    estimating_ = false;
    shown_estimate_ = estimate;
    show_estimate_text();
    Q_EMIT estimated();
}

// Cleared for a missing or failed result, so that numbers of an earlier file do not stand beside a
// failure message.
void PreviewWindow::show_numbers() {
    if (!shown_result_ || !shown_result_->ok()) {
        numbers_->clear();
        return;
    }
    const PreviewResult& result = *shown_result_;
    numbers_->setText(tq("preview_numbers", {{"width", number(result.width)},
                                             {"height", number(result.height)},
                                             {"size", file_size_text(shown_output_bytes_)},
                                             {"source", file_size_text(result.source_bytes)}}));
}

// The order matters: a run hides any estimate, one under way hides the last figure, and an
// estimate that was stopped, found no files or had no usable folder shows nothing. A sample of 0
// with files present has a text of its own, as there is no size to give.
void PreviewWindow::show_estimate_text() {
    if (running_) {
        estimate_->setText(tq("preview_paused"));
    } else if (estimating_) {
        estimate_->setText(tq("preview_estimating"));
    } else if (!shown_estimate_ || !shown_estimate_->source_ok || shown_estimate_->files == 0 ||
               shown_estimate_->stopped) {
        estimate_->clear();
    } else if (shown_estimate_->sample == 0) {
        estimate_->setText(tq("preview_estimate_none"));
    } else {
        const RunEstimate& estimate = *shown_estimate_;
        estimate_->setText(tq(estimate.files == 1 ? "preview_estimate_one" : "preview_estimate",
                              {{"size", file_size_text(estimate.bytes_out)},
                               {"n", number(estimate.files)},
                               {"k", number(estimate.sample)}}));
    }
}

// Message and failure exclude each other: each call here forgets the failure, and show_answer()
// sets a failure after clearing the message. An empty key takes the message off the view.
void PreviewWindow::set_message(const std::string& key, const TextValues& values) {
    failed_.reset();
    if (key.empty()) {
        message_.reset();
        view_->set_message({});
        return;
    }
    message_ = {key, values};
    view_->set_message(tq(key, values));
}

void PreviewWindow::show_failure() {
    if (!failed_)
        return;
    // In the current language, as the run's error line words it.
    const auto& [name, failure] = *failed_;
    view_->set_message(QString::fromStdString(
        error_line(name, failure_key(failure.kind), failure.values, size_placeholders(failure.kind),
                   memory_placeholders(failure.kind))));
}

void PreviewWindow::set_status(const std::string& key, const TextValues& values) {
    if (key.empty()) {
        status_text_.reset();
        status_->clear();
    } else {
        // Key and values are kept beside the shown text so that apply_language() can word it
        // again.
        status_text_ = {key, values};
        status_->setText(tq(key, values));
    }
}

// The items are replaced only if they differ from those shown, so a render in an unchanged folder
// leaves the list alone. Signals are blocked meanwhile, as these changes are not the user's. A
// current name not in the list gives index -1, nothing selected.
void PreviewWindow::fill_file_list(const QStringList& files, const QString& current) {
    files_ = files;
    const QSignalBlocker quiet(file_list_);
    QStringList shown;
    for (int i = 0; i < file_list_->count(); ++i)
        shown << file_list_->itemText(i);
    if (shown != files) {
        file_list_->clear();
        file_list_->addItems(files);
    }
    file_list_->setCurrentIndex(files.indexOf(current));
    const bool several = files.size() > 1;
    w.at("b_prev")->setEnabled(several);
    w.at("b_next")->setEnabled(several);
}

void PreviewWindow::step_file(int delta) {
    if (files_.isEmpty())
        return;
    // A shown file that is no longer listed has index -1 and is counted as the first.
    const int at = std::max(0, static_cast<int>(files_.indexOf(shown_file_)));
    const int count = static_cast<int>(files_.size());
    // Wraps at both ends. The added count is needed because % keeps the sign in C++: with 5 files,
    // going back from 0 gives -1 % 5 = -1, then 4; going on from 4 gives 5 % 5 = 0.
    show_file(files_.at(((at + delta) % count + count) % count));
}

void PreviewWindow::show_file(const QString& name) {
    // Remembered beyond this render: later refreshes keep to this file until the source folder
    // changes.
    chosen_ = name;
    request_render();
}

// Shows a dropped file if it is one of the listed ones. Both paths are resolved first, so that
// links and ".." do not hide a match; then /pics/a/b.png in the folder /pics becomes "a/b.png" and
// is looked up in the list. A file outside, such as /x.png, becomes "../x.png" and is reported in
// the status line, with the picture left as it is.
void PreviewWindow::show_path(const QString& path) {
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(platform::path_from_utf8(path.toStdString()), ec);
    const fs::path folder =
        fs::weakly_canonical(platform::path_from_utf8(source_.trimmed().toStdString()), ec);
    const QString relative =
        QString::fromStdString(file.lexically_relative(folder).generic_string());
    if (!ec && files_.contains(relative)) {
        show_file(relative);
        return;
    }
    // Control characters in the names are escaped, as a file name may hold a line break that would
    // upset the line.
    set_status("preview_not_in_source",
               {{"name", escape_controls(platform::utf8_of(file.filename()))},
                {"folder", escape_controls(source_.trimmed().toStdString())}});
}

void PreviewWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (mime->hasUrls() && mime->urls().size() == 1 && mime->urls().front().isLocalFile()) {
        // Copy, whatever the source proposes: after a move, the program dragged from might delete
        // its file.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void PreviewWindow::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    // The same condition as on entering: one local file, since the window shows one at a time.
    if (!mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().front().isLocalFile())
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    show_path(mime->urls().front().toLocalFile());
}

}  // namespace tolvane
