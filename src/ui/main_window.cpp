#include "main_window.h"
#include "core/control_escapes.h"
#include "core/formats.h"
#include "core/writing/output_name.h"

#include "texts/size_texts.h"
#include "texts/summary.h"
#include "texts/texts.h"
#include "ui/desktop_identity.h"
#include "ui/escape_key.h"
#include "ui/folder_field.h"
#include "ui/images_found_line.h"
#include "ui/mnemonics.h"
#include "ui/number_field.h"
#include "ui/preview_window.h"
#include "ui/run_time_text.h"
#include "ui/window_texts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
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
#include <QSlider>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <iostream>

namespace tolvane {
namespace {

// The window's first size, and the smallest in which every control shows whole without scrolling,
// "More options" folded away; both where the screen has room for them.
constexpr int START_WIDTH = 720;
constexpr int START_HEIGHT = 800;
constexpr int MINIMUM_WIDTH = 680;
constexpr int MINIMUM_HEIGHT = 720;
// More than any output can take: the largest image a run accepts, at 8 bytes a pixel.
constexpr uint64_t LARGEST_USEFUL_FILE_SIZE = 8'000'000'000;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Buttons and section titles read "&" as a keyboard mnemonic; the texts mean it literally.
QString literal(const QString& text) {
    QString escaped = text;
    return escaped.replace('&', "&&");
}

int char_width(const QWidget* widget, int chars) {
    return widget->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars;
}

// The font the given point size and weight would have, in "Helvetica Neue" where it exists.
QFont accent_font(double points) {
    QFont font = QApplication::font();
    if (QFontDatabase::hasFamily("Helvetica Neue"))
        font.setFamily("Helvetica Neue");
    font.setPointSizeF(points * interface_font_scale());
    font.setBold(true);
    return font;
}

QHBoxLayout* row(QVBoxLayout* parent, int above_below) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, above_below, 0, above_below);
    parent->addLayout(layout);
    return layout;
}

// Runs one window action; a failure it does not handle itself ends the action, goes to standard
// error, and the window goes on.
template <typename F>
void guarded(const char* action, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        std::cerr << "tolvane: " << action << ": " << escape_controls(e.what()) << std::endl;
    }
}

}  // namespace

double& interface_font_scale() {
    static double scale = 1.0;
    return scale;
}

bool drop_support_available() {
    // Platforms without a windowing system of their own cannot deliver drops from other programs.
    static const QStringList without_drops = {"minimal", "linuxfb", "eglfs", "vnc", "vkkhrdisplay"};
    return !without_drops.contains(QGuiApplication::platformName());
}

TolvaneApp::TolvaneApp(QWidget* root_window, Dialogs& dialogs, bool dnd_available)
    : QObject(root_window),
      DND_AVAILABLE(dnd_available),
      root(root_window),
      dialogs_(dialogs),
      run_(settings, RunEvents{[this](int i, const std::string& name, const EntryWeight& weight) {
                                   QMetaObject::invokeMethod(
                                       this,
                                       [this, i, name, file = q(name), weight] {
                                           file_finished(name, weight);
                                           _update_progress(i, file);
                                       },
                                       Qt::QueuedConnection);
                               },
                               [this](const RunReport& report) {
                                   QMetaObject::invokeMethod(
                                       this, [this, report] { _done(report); },
                                       Qt::QueuedConnection);
                               }}) {
    run_.set_file_events(
        {[this](const std::string& name, const EntryWeight& weight) {
             QMetaObject::invokeMethod(
                 this, [this, name, weight] { file_started(name, weight); }, Qt::QueuedConnection);
         },
         [this](const std::string& name, double share) {
             QMetaObject::invokeMethod(
                 this, [this, name, share] { file_advanced(name, share); }, Qt::QueuedConnection);
         }});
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
    src_edit_->setFocus();
}

TolvaneApp::~TolvaneApp() {
    // The files in progress are abandoned at once; run_ then waits for its report, which is
    // posted to this dying object and dropped with it.
    run_.stop();
    // Before the settings it reads go.
    delete preview_;
}

template <typename T>
T* TolvaneApp::control(const std::string& key) const {
    return static_cast<T*>(w.at(key));
}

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
    const QFont section_font = accent_font(12);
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
    w["scroll"] = scroll_;
    window_layout->addWidget(scroll_, 1);
    auto* sections = new QWidget(scroll_);
    auto* main = new QVBoxLayout(sections);
    main->setContentsMargins(10, 6, 10, 4);
    main->setSpacing(6);
    scroll_->setWidget(sections);
    pinned_ = new QWidget(root);
    pinned_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* pinned_layout = new QVBoxLayout(pinned_);
    pinned_layout->setContentsMargins(10, 0, 10, 0);
    pinned_layout->setSpacing(0);
    window_layout->addWidget(pinned_);

    auto section = [&](const std::string& key) {
        auto* box = new QGroupBox(sections);
        box->setFont(section_font);
        w[key] = box;
        main->addWidget(box);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(8, 4, 8, 6);
        layout->setSpacing(2);
        return std::pair{box, layout};
    };
    // Section titles are bold; what is inside them keeps the window's own font.
    const QFont plain = [] {
        QFont f = QApplication::font();
        f.setBold(false);
        f.setPointSizeF(f.pointSizeF());
        f.setFamily(f.family());
        return f;
    }();
    auto add = [&](QHBoxLayout* layout, QWidget* widget, const std::string& key = {},
                   int stretch = 0) {
        widget->setFont(plain);
        layout->addWidget(widget, stretch);
        if (!key.empty())
            w[key] = widget;
        return widget;
    };

    // Top bar: the language list at the right end.
    auto* top = new QHBoxLayout;
    top->addStretch();
    auto* lang_cb = new QComboBox(sections);
    lang_cb->addItems({"fr", "en"});
    lang_cb->setMinimumContentsLength(10);
    lang_cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    top->addWidget(lang_cb);
    w["lang_cb"] = lang_cb;
    main->addLayout(top);
    connect(lang_cb, &QComboBox::activated, this, [this, lang_cb](int index) {
        guarded("language", [&] {
            lang = lang_cb->itemText(index).toStdString();
            set_lang(lang);
            _apply_language();
        });
    });

    // Sections 1 and 2: the folders.
    auto folder_section = [&](const std::string& frame, const std::string& button, QLineEdit*& edit,
                              void (TolvaneApp::*pick)(), std::vector<std::string>& recent,
                              RecentFoldersMenu*& recent_menu) {
        auto [box, layout] = section(frame);
        auto* line = row(layout, 2);
        edit = new QLineEdit(box);
        add(line, edit, {}, 1);
        add(line, add_folder_helpers(edit, recent, recent_menu));
        auto* browse = static_cast<QPushButton*>(add(line, new QPushButton(box), button));
        connect(browse, &QPushButton::clicked, this,
                [this, pick] { guarded("browse", [&] { (this->*pick)(); }); });
        return layout;
    };
    QVBoxLayout* src_layout = folder_section("f1", "b_src", src_edit_, &TolvaneApp::_pick_src,
                                             recent_.sources, recent_src_);
    add(row(src_layout, 0), add_images_found_line(), {}, 1);
    folder_section("f2", "b_dst", dst_edit_, &TolvaneApp::_pick_dst, recent_.destinations,
                   recent_dst_);
    w["e_src"] = src_edit_;
    w["e_dst"] = dst_edit_;

    // Section 3: resizing.
    auto [resize_box, resize_layout] = section("f3");
    mode_group_ = new QButtonGroup(this);
    auto mode_button = [&](QHBoxLayout* line, const std::string& key, const char* mode) {
        auto* button = new QRadioButton(resize_box);
        button->setProperty("mode", mode);
        mode_group_->addButton(button);
        add(line, button, key);
        connect(button, &QRadioButton::toggled, this, [this, mode](bool on) {
            if (on)
                settings.set_mode(mode);
        });
    };
    auto number = [&](QHBoxLayout* line, int maximum, int chars, const QString& initial,
                      void (JobSettings::*store)(std::string), const char* name) {
        auto* field = new NumberField(1, maximum, chars, resize_box);
        field->set_text_value(initial);
        add(line, field, "n_" + std::string(name).substr(4));
        accessible_names_.emplace_back(field, name);
        connect(field, &NumberField::text_value_changed, this,
                [this, store](const QString& text) { (settings.*store)(text.toStdString()); });
        return field;
    };
    auto text_label = [&](QHBoxLayout* line, const QString& text) {
        add(line, new QLabel(text, resize_box));
    };

    auto* row1 = row(resize_layout, 2);
    mode_button(row1, "rb_pct", "percent");
    number(row1, 500, 6, q(settings.percent_text()), &JobSettings::set_percent, "acc_percent");
    text_label(row1, "%");
    row1->addStretch();

    auto* row2 = row(resize_layout, 2);
    mode_button(row2, "rb_fit", "fit");
    number(row2, 20000, 7, q(settings.max_width_text()), &JobSettings::set_max_width,
           "acc_max_width");
    text_label(row2, "x");
    number(row2, 20000, 7, q(settings.max_height_text()), &JobSettings::set_max_height,
           "acc_max_height");
    add(row2, new QLabel(resize_box), "lb_ratio");
    row2->addStretch();

    auto* row3 = row(resize_layout, 2);
    mode_button(row3, "rb_pad", "pad");
    exact_width_ = number(row3, 20000, 7, q(settings.exact_width_text()),
                          &JobSettings::set_exact_width, "acc_exact_width");
    text_label(row3, "x");
    exact_height_ = number(row3, 20000, 7, q(settings.exact_height_text()),
                           &JobSettings::set_exact_height, "acc_exact_height");
    add(row3, new QLabel(resize_box), "lb_px");
    row3->addStretch();

    auto* row4 = row(resize_layout, 2);
    add(row4, new QLabel(resize_box), "lb_presets");
    preset_combo = new QComboBox(resize_box);
    preset_combo->setMinimumContentsLength(28);
    preset_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    add(row4, preset_combo, "preset_combo");
    connect(preset_combo, &QComboBox::activated, this,
            [this] { guarded("preset", [&] { _apply_preset(); }); });
    auto* add_preset =
        static_cast<QPushButton*>(add(row4, new QPushButton(resize_box), "b_add_preset"));
    connect(add_preset, &QPushButton::clicked, this,
            [this] { guarded("add preset", [&] { _add_preset(); }); });
    auto* del_preset =
        static_cast<QPushButton*>(add(row4, new QPushButton(resize_box), "b_del_preset"));
    connect(del_preset, &QPushButton::clicked, this,
            [this] { guarded("delete preset", [&] { _delete_preset(); }); });
    row4->addStretch();

    auto* row5 = row(resize_layout, 2);
    mode_button(row5, "rb_none", "none");
    row5->addStretch();
    set_mode(q(settings.mode()));

    // Section 4: output format, quality and background colour.
    auto [format_box, format_layout] = section("f4");
    format_group_ = new QButtonGroup(this);
    auto* formats = row(format_layout, 2);
    formats->setSpacing(16);
    // One button per output choice of the table of formats, then "keep" (its text is a
    // language text).
    std::vector<std::tuple<std::string, QString, std::string>> choices;
    for (const ImageFormat* choice : output_choices()) {
        const std::string name(choice->name);
        choices.emplace_back("fmt_" + name, q(std::string(choice->label)), name);
    }
    choices.emplace_back("fmt_keep", QString(), "keep");
    for (const auto& [key, label, format] : choices) {
        auto* button = new QRadioButton(label, format_box);
        button->setProperty("format", q(format));
        format_group_->addButton(button);
        add(formats, button, key);
        connect(button, &QRadioButton::toggled, this, [this, value = format](bool on) {
            if (on)
                settings.set_out_format(value);
        });
    }
    formats->addStretch();
    set_out_format(q(settings.out_format()));

    auto* quality = row(format_layout, 2);
    add(quality, new QLabel(format_box), "lb_qual");
    auto* slider = new QSlider(Qt::Horizontal, format_box);
    slider->setRange(10, 100);
    slider->setValue(settings.quality());
    slider->setFixedWidth(190);
    add(quality, slider, "sl_quality");
    qlabel = new QLabel(QString::number(settings.quality()), format_box);
    add(quality, qlabel, "qlabel");
    connect(slider, &QSlider::valueChanged, this, [this](int value) {
        settings.set_quality(value);
        qlabel->setText(QString::number(settings.quality()));
    });
    quality->addStretch();

    auto* colour = row(format_layout, 4);
    add(colour, new QLabel(format_box), "lb_bg");
    bg_preview = new QLabel(format_box);
    bg_preview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bg_preview->setLineWidth(2);
    bg_preview->setFixedWidth(char_width(bg_preview, 4) + 4);
    bg_preview->setAutoFillBackground(true);
    add(colour, bg_preview, "bg_preview");
    accessible_names_.emplace_back(bg_preview, "acc_bg_color");
    show_swatch();
    auto* pick = static_cast<QPushButton*>(add(colour, new QPushButton(format_box), "b_color"));
    connect(pick, &QPushButton::clicked, this,
            [this] { guarded("colour", [&] { _pick_color(); }); });
    for (const auto& [key, value] :
         {std::pair{"b_white", "#FFFFFF"}, std::pair{"b_black", "#000000"}}) {
        auto* button = static_cast<QPushButton*>(add(colour, new QPushButton(format_box), key));
        button->setMinimumWidth(char_width(button, 7) + 20);
        connect(button, &QPushButton::clicked, this,
                [this, value = QString(value)] { guarded("colour", [&] { _set_color(value); }); });
    }
    colour->addStretch();

    // Section 5: naming.
    auto [naming_box, naming_layout] = section("f5");
    auto* naming = row(naming_layout, 2);
    add(naming, new QLabel(naming_box), "lb_suffix");
    auto* suffix = new QLineEdit(q(settings.suffix()), naming_box);
    suffix->setFixedWidth(char_width(suffix, 15) + 8);
    add(naming, suffix, "e_suffix");
    naming->addStretch();
    // Under the suffix, shown while the suffix cannot be used.
    auto* suffix_warning = new QLabel(naming_box);
    suffix_warning->setWordWrap(true);
    suffix_warning->setStyleSheet("color: #b3261e;");
    suffix_warning->hide();
    add(row(naming_layout, 0), suffix_warning, "lb_suffix_warning", 1);
    connect(suffix, &QLineEdit::textChanged, this, [this](const QString& text) {
        settings.set_suffix(text.toStdString());
        show_suffix_warning();
    });
    auto* over_row = row(naming_layout, 2);
    auto* over = new QCheckBox(naming_box);
    over->setChecked(settings.overwrite());
    add(over_row, over, "cb_over");
    connect(over, &QCheckBox::toggled, this, [this](bool on) { settings.set_overwrite(on); });
    over_row->addStretch();

    // "More options", under the naming: opt-in choices, folded away at start. Its button ends the
    // suffix row and the choices fill two rows, so that the window keeps its size.
    auto* more = new QToolButton(naming_box);
    more->setCheckable(true);
    more->setChecked(false);
    more->setArrowType(Qt::RightArrow);
    more->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    more->setAutoRaise(true);
    w["b_more"] = more;
    naming->addWidget(more);
    auto* preview =
        static_cast<QPushButton*>(add(naming, new QPushButton(naming_box), "b_preview"));
    connect(preview, &QPushButton::clicked, this,
            [this] { guarded("preview", [&] { show_preview(); }); });
    auto* more_box = new QWidget(naming_box);
    w["more_box"] = more_box;
    auto* more_layout = new QGridLayout(more_box);
    more_layout->setContentsMargins(0, 0, 0, 0);
    more_layout->setHorizontalSpacing(16);
    more_layout->setVerticalSpacing(2);
    const std::pair<const char*,
                    std::pair<bool (JobSettings::*)() const, void (JobSettings::*)(bool)>>
        options[] = {
            {"cb_recursive", {&JobSettings::recursive, &JobSettings::set_recursive}},
            {"cb_no_enlarge", {&JobSettings::no_enlarge, &JobSettings::set_no_enlarge}},
            {"cb_keep_dates", {&JobSettings::keep_dates, &JobSettings::set_keep_dates}},
        };
    int cell = 0;
    for (const auto& [key, field] : options) {
        auto* box = new QCheckBox(more_box);
        box->setChecked((settings.*field.first)());
        w[key] = box;
        more_layout->addWidget(box, cell / 2, cell % 2);
        ++cell;
        connect(box, &QCheckBox::toggled, this,
                [this, set = field.second](bool on) { (settings.*set)(on); });
    }
    // The metadata choice: the values are the job's, the shown texts follow the language.
    auto* metadata_row = new QHBoxLayout;
    metadata_row->setSpacing(6);
    auto* metadata_label = new QLabel(more_box);
    w["lb_metadata"] = metadata_label;
    metadata_row->addWidget(metadata_label);
    auto* metadata = new QComboBox(more_box);
    for (const char* value : {"strip", "keep", "keep-no-location"})
        metadata->addItem(QString(), QString::fromUtf8(value));
    metadata->setCurrentIndex(metadata->findData(q(settings.metadata())));
    // As wide as its longest entry in the language shown, not in the first one shown.
    metadata->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    metadata_label->setBuddy(metadata);
    w["cb_metadata"] = metadata;
    metadata_row->addWidget(metadata);
    metadata_row->addStretch();
    more_layout->addLayout(metadata_row, cell / 2, cell % 2);
    connect(metadata, &QComboBox::currentIndexChanged, this, [this, metadata](int index) {
        settings.set_metadata(metadata->itemData(index).toString().toStdString());
    });
    more_layout->addLayout(add_max_size_row(more_box), cell / 2 + 1, 0, 1, 2);
    // Under the size, shown while its text is not a size the run can use.
    auto* max_size_warning = new QLabel(more_box);
    max_size_warning->setWordWrap(true);
    max_size_warning->setStyleSheet("color: #b3261e;");
    max_size_warning->hide();
    w["lb_max_size_warning"] = max_size_warning;
    more_layout->addWidget(max_size_warning, cell / 2 + 2, 0, 1, 3);
    more_layout->setColumnStretch(2, 1);
    more_box->setVisible(false);
    naming_layout->addWidget(more_box);
    connect(more, &QToolButton::toggled, this, [this, more, more_box](bool open) {
        more->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        more_box->setVisible(open);
        // Open, the choices need a little more height: the window's minimum grows with them,
        // as far as the screen allows, so that they show without scrolling.
        apply_minimum_size();
    });

    main->addStretch();

    // Progress area.
    auto* progress_area = new QVBoxLayout;
    progress_area->setContentsMargins(0, 4, 0, 4);
    progress = new QProgressBar(pinned_);
    progress->setTextVisible(false);
    progress->setRange(0, 1);
    progress->setValue(0);
    w["progress"] = progress;
    accessible_names_.emplace_back(progress, "acc_progress");
    // The bar spans the window; the times go at the right end of the status line under it.
    progress_area->addWidget(progress);
    run_tick_ = new QTimer(this);
    run_tick_->setInterval(1000);
    connect(run_tick_, &QTimer::timeout, this, [this] { show_run_time(); });
    auto* status_row = new QHBoxLayout;
    status = new QLabel(pinned_);
    status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A long file name is cut at the window's edge rather than widening the window.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    w["status"] = status;
    status_row->addWidget(status, 1);
    time_label = new QLabel(pinned_);
    w["lb_time"] = time_label;
    status_row->addWidget(time_label);
    progress_area->addLayout(status_row);
    pinned_layout->addLayout(progress_area);

    // The start button, centred, and beside it the stop button, usable during a run only.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 8, 0, 0);
    auto* btn = new QPushButton(pinned_);
    btn->setObjectName("btn");
    btn->setFont(accent_font(13));
    auto* btn_stop = new QPushButton(pinned_);
    btn_stop->setEnabled(false);
    bottom->addStretch();
    bottom->addWidget(btn);
    bottom->addWidget(btn_stop);
    bottom->addStretch();
    w["btn"] = btn;
    w["btn_stop"] = btn_stop;
    pinned_layout->addLayout(bottom);
    // Whatever takes the focus, by the Tab key, a mnemonic or a click, is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && scroll_->widget()->isAncestorOf(now))
            scroll_into_view(now);
    });
    connect(btn, &QPushButton::clicked, this, [this] { guarded("start", [&] { start_flow(); }); });
    connect(btn_stop, &QPushButton::clicked, this, [this] { stop_flow(); });
    // Escape stops a run, once no popup is left for it to close.
    new EscapeKey(root, [this] {
        if (!running_)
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

QHBoxLayout* TolvaneApp::add_max_size_row(QWidget* parent) {
    // A check box, the number and its unit: the job's value is the number with "k" or "M", or
    // nothing while the box is off.
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* on = new QCheckBox(parent);
    w["cb_max_size"] = on;
    line->addWidget(on);
    auto* size = new NumberField(1, 999999, 7, parent);
    size->set_text_value("300");
    w["max_size"] = size;
    accessible_names_.emplace_back(size, "acc_max_size");
    line->addWidget(size);
    auto* unit = new QComboBox(parent);
    unit->addItem(QString(), QString("k"));
    unit->addItem(QString(), QString("M"));
    w["cb_max_size_unit"] = unit;
    accessible_names_.emplace_back(unit, "acc_max_size_unit");
    line->addWidget(unit);
    line->addStretch();
    const auto store = [this, on, size, unit] {
        size->setEnabled(on->isChecked());
        unit->setEnabled(on->isChecked());
        // A decimal comma, as French writes "1,5 Mo", is the option's decimal point.
        settings.set_max_file_size(on->isChecked() ? (size->text_value().replace(',', '.') +
                                                      unit->currentData().toString())
                                                         .toStdString()
                                                   : std::string());
        show_max_size_warning();
    };
    store();
    connect(on, &QCheckBox::toggled, this, store);
    connect(size, &NumberField::text_value_changed, this, store);
    connect(unit, &QComboBox::currentIndexChanged, this, store);
    return line;
}

void TolvaneApp::scroll_into_view(QWidget* control) {
    // The whole control, not only its text cursor as ensureWidgetVisible would: its right end
    // first, then its left, so that a field wider than the view shows where its text begins.
    const QRect area(control->mapTo(scroll_->widget(), QPoint(0, 0)), control->size());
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
    return margins.top() + sections->minimumSizeHint().height() + pinned_->sizeHint().height() +
           margins.bottom();
}

void TolvaneApp::_apply_language() {
    qt_texts_.use(lang);
    root->setWindowTitle(tq("title"));
    control<QGroupBox>("f1")->setTitle(
        literal(tq("src_frame") + (DND_AVAILABLE ? tq("src_dnd") : QString())));
    control<QGroupBox>("f2")->setTitle(literal(tq("dst_frame")));
    control<QPushButton>("b_src")->setText(literal(tq("browse")));
    control<QPushButton>("b_dst")->setText(literal(tq("browse")));
    control<QGroupBox>("f3")->setTitle(literal(tq("resize_frame")));
    control<QRadioButton>("rb_pct")->setText(literal(tq("percent")));
    control<QRadioButton>("rb_fit")->setText(literal(tq("max_dims")));
    control<QLabel>("lb_ratio")->setText(tq("ratio_kept"));
    control<QRadioButton>("rb_pad")->setText(literal(tq("exact_dims")));
    control<QLabel>("lb_px")->setText(tq("px"));
    control<QLabel>("lb_presets")->setText(tq("presets"));
    control<QPushButton>("b_add_preset")->setText(literal(tq("add_preset")));
    control<QPushButton>("b_del_preset")->setText(literal(tq("delete_preset")));
    control<QRadioButton>("rb_none")->setText(literal(tq("no_resize")));
    control<QGroupBox>("f4")->setTitle(literal(tq("format_frame")));
    control<QRadioButton>("fmt_keep")->setText(literal(tq("keep_format")));
    control<QLabel>("lb_qual")->setText(tq("quality"));
    control<QLabel>("lb_bg")->setText(tq("bg_label"));
    control<QPushButton>("b_color")->setText(literal(tq("pick_color")));
    control<QPushButton>("b_white")->setText(literal(tq("white")));
    control<QPushButton>("b_black")->setText(literal(tq("black")));
    control<QGroupBox>("f5")->setTitle(literal(tq("naming_frame")));
    control<QLabel>("lb_suffix")->setText(tq("suffix"));
    control<QCheckBox>("cb_over")->setText(literal(tq("overwrite")));
    control<QToolButton>("b_more")->setText(literal(tq("more_options")));
    control<QPushButton>("b_preview")->setText(literal(tq("preview") + " (F3)"));
    control<QCheckBox>("cb_no_enlarge")->setText(literal(tq("no_enlarge")));
    control<QCheckBox>("cb_keep_dates")->setText(literal(tq("keep_dates")));
    control<QCheckBox>("cb_recursive")->setText(literal(tq("recursive")));
    control<QLabel>("lb_metadata")->setText(literal(tq("metadata")));
    auto* metadata = control<QComboBox>("cb_metadata");
    int item = 0;
    for (const char* key : {"metadata_strip", "metadata_keep", "metadata_keep_no_location"})
        metadata->setItemText(item++, tq(key));
    control<QCheckBox>("cb_max_size")->setText(literal(tq("max_size")));
    auto* unit = control<QComboBox>("cb_max_size_unit");
    unit->setItemText(0, tq("max_size_kb"));
    unit->setItemText(1, tq("max_size_mb"));
    control<QPushButton>("btn")->setText(literal(tq("run")));
    control<QPushButton>("btn_stop")->setText(literal(tq("stop")));
    status->setText(tq("ready") + (DND_AVAILABLE ? QString() : tq("dnd_hint")));
    control<QComboBox>("lang_cb")->setCurrentText(q(lang));
    // As wide as the longest time it can show, so that the status beside it keeps its length.
    time_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    time_label->setFixedWidth(time_label->fontMetrics().horizontalAdvance(
                                  run_time_text(std::chrono::hours(10), std::chrono::hours(10))) +
                              4);
    // The opt-in choices and the preview come last, so the letters of the others stay as they
    // were; the preview's key, named in its text, is the letter left for it.
    QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
    // The preview's buttons live in a window of their own, which gives them their letters.
    buttons.removeIf([this](const QAbstractButton* button) { return button->window() != root; });
    for (const char* key :
         {"b_more", "cb_no_enlarge", "cb_keep_dates", "cb_recursive", "cb_max_size", "b_preview"}) {
        auto* button = control<QAbstractButton>(key);
        buttons.removeOne(button);
        buttons.append(button);
    }
    assign_mnemonics(buttons);
    for (const auto& [widget, key] : accessible_names_)
        widget->setAccessibleName(tq(key));
    recent_src_->apply_language();
    recent_dst_->apply_language();
    images_found_->apply_language();
    // A field with a label of its own is announced by that label's words.
    for (const auto& [field, label] :
         {std::pair{"e_suffix", "lb_suffix"}, std::pair{"preset_combo", "lb_presets"},
          std::pair{"sl_quality", "lb_qual"}, std::pair{"cb_metadata", "lb_metadata"}}) {
        w.at(field)->setAccessibleName(shown_text(control<QLabel>(label)->text()));
    }
    w.at("e_src")->setAccessibleName(tq("src_frame"));
    w.at("e_dst")->setAccessibleName(tq("dst_frame"));
    w.at("lang_cb")->setAccessibleName(tq("language"));
    apply_tooltips();
    show_suffix_warning();
    show_max_size_warning();
    if (preview_)
        preview_->apply_language();
    _refresh_preset_combo();
    write_settings_file();
}

void TolvaneApp::apply_tooltips() {
    static const std::pair<const char*, const char*> tips[] = {
        {"lang_cb", "tip_lang"},
        {"e_src", "tip_src"},
        {"b_src", "tip_browse_src"},
        {"e_dst", "tip_dst"},
        {"b_dst", "tip_browse_dst"},
        {"rb_pct", "tip_percent"},
        {"n_percent", "tip_percent"},
        {"rb_fit", "tip_fit"},
        {"n_max_width", "tip_fit"},
        {"n_max_height", "tip_fit"},
        {"rb_pad", "tip_pad"},
        {"n_exact_width", "tip_pad"},
        {"n_exact_height", "tip_pad"},
        {"lb_presets", "tip_presets"},
        {"preset_combo", "tip_presets"},
        {"b_add_preset", "tip_add_preset"},
        {"b_del_preset", "tip_delete_preset"},
        {"rb_none", "tip_none"},
        {"fmt_keep", "tip_keep_format"},
        {"lb_qual", "tip_quality"},
        {"sl_quality", "tip_quality"},
        {"qlabel", "tip_quality"},
        {"lb_bg", "tip_bg"},
        {"bg_preview", "tip_bg"},
        {"b_color", "tip_pick_color"},
        {"b_white", "tip_white"},
        {"b_black", "tip_black"},
        {"lb_suffix", "tip_suffix"},
        {"e_suffix", "tip_suffix"},
        {"cb_over", "tip_overwrite"},
        {"b_more", "tip_more"},
        {"b_preview", "tip_preview"},
        {"cb_recursive", "tip_recursive"},
        {"cb_no_enlarge", "tip_no_enlarge"},
        {"cb_keep_dates", "tip_keep_dates"},
        {"lb_metadata", "tip_metadata"},
        {"cb_metadata", "tip_metadata"},
        {"cb_max_size", "tip_max_size"},
        {"max_size", "tip_max_size"},
        {"cb_max_size_unit", "tip_max_size"},
        {"btn", "tip_run"},
        {"btn_stop", "tip_stop"},
    };
    for (const auto& [key, tip] : tips)
        w.at(key)->setToolTip(tq(tip));
    for (QAbstractButton* button : format_group_->buttons()) {
        if (button != w.at("fmt_keep"))
            button->setToolTip(
                tq("tip_format", {{"format", shown_text(button->text()).toStdString()}}));
    }
}

void TolvaneApp::write_settings_file() const {
    save_config({{"lang", lang}, {"bg_color", settings.bg_color()}});
}

void TolvaneApp::start_flow() {
    if (running_)
        return;
    if (!usable_suffix(settings.suffix())) {
        dialogs_.error(root, tq("err"), tq("suffix_unusable"));
        return;
    }
    if (!max_size_usable()) {
        // Before anything is created: the field is shown, with the keyboard in it.
        auto* more = control<QToolButton>("b_more");
        if (!more->isChecked())
            more->click();
        auto* field = control<NumberField>("max_size");
        dialogs_.error(
            root, tq("err"),
            tq("max_size_refused",
               {{"text", field->text_value().toStdString() + " " +
                             control<QComboBox>("cb_max_size_unit")->currentText().toStdString()},
                {"why", max_size_unusable_text().toStdString()}}));
        field->setFocus();
        return;
    }
    const StartResult start = run_._start(src_dir().toStdString(), dst_dir().toStdString());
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
            for (QLineEdit* field : {src_edit_, dst_edit_}) {
                if (field->completer())
                    field->completer()->popup()->hide();
            }
            remember_run_folders(src_dir(), dst_dir());
            running_ = true;
            control<QPushButton>("btn")->setEnabled(false);
            control<QPushButton>("btn_stop")->setEnabled(true);
            progress->setMaximum(start.count);
            progress->setValue(0);
            progress->setPalette(progress->style()->standardPalette());
            // Under way from here, though the first file may take a while.
            status->setText(QString("[0/%1]").arg(start.count));
            run_clock_.start();
            {
                std::vector<LanePace::Listed> listed;
                for (const EntryWeight& entry : start.listed)
                    listed.push_back({entry.type, entry.bytes});
                lane_pace_.start(listed);
            }
            time_left_.reset();
            run_tick_->start();
            show_run_time();
            tell_preview_run(true);
            break;
        case StartCheck::busy:
            break;
    }
}

// A suffix that would send the outputs out of their folder: the line under the field says so, as
// do the field's tip and its description to a screen reader, and a start is refused until it
// changes.
void TolvaneApp::show_suffix_warning() {
    const bool usable = usable_suffix(settings.suffix());
    auto* warning = control<QLabel>("lb_suffix_warning");
    warning->setText(tq("suffix_unusable"));
    warning->setVisible(!usable);
    auto* field = control<QLineEdit>("e_suffix");
    field->setToolTip(tq(usable ? "tip_suffix" : "suffix_unusable"));
    field->setAccessibleDescription(usable ? QString() : tq("suffix_unusable"));
}

bool TolvaneApp::max_size_usable() const {
    if (!settings.has_max_file_size())
        return true;
    try {
        return settings.max_file_size() <= LARGEST_USEFUL_FILE_SIZE;
    } catch (const std::exception&) {
        return false;
    }
}

QString TolvaneApp::max_size_unusable_text() const {
    return tq("max_size_unusable", {{"kb", tq("max_size_kb").toStdString()},
                                    {"mb", tq("max_size_mb").toStdString()},
                                    {"largest", size_text(LARGEST_USEFUL_FILE_SIZE)}});
}

// A largest file size that is not one: a red frame round the field and a line under it say so at
// once, as do its description to a screen reader, and a start is refused until it changes.
void TolvaneApp::show_max_size_warning() {
    if (!w.count("lb_max_size_warning"))
        return;  // the row is still being built
    const bool usable = max_size_usable();
    auto* warning = control<QLabel>("lb_max_size_warning");
    warning->setText(max_size_unusable_text());
    warning->setVisible(!usable);
    auto* field = control<NumberField>("max_size");
    field->setStyleSheet(usable ? QString()
                                : QString("QAbstractSpinBox { border: 2px solid #b3261e; }"));
    field->setAccessibleDescription(usable ? QString() : max_size_unusable_text());
}

void TolvaneApp::stop_flow() {
    if (!running_)
        return;
    // The report follows within a fraction of a second and ends the run as usual.
    run_.stop();
    control<QPushButton>("btn_stop")->setEnabled(false);
}

void TolvaneApp::_update_progress(int i, const QString& name) {
    progress->setValue(i);
    status->setText(QString("[%1/%2] %3").arg(i).arg(progress->maximum()).arg(name));
    show_run_time();
}

void TolvaneApp::show_run_time() {
    if (run_clock_.isValid()) {
        const std::chrono::milliseconds elapsed(run_clock_.elapsed());
        time_label->setText(
            run_time_text(elapsed, time_left_.follow(elapsed, lane_pace_.left(elapsed))));
    }
}

void TolvaneApp::file_started(const std::string& name, const EntryWeight& weight) {
    if (run_clock_.isValid())
        lane_pace_.file_started(name, weight.type, weight.bytes, weight.pixels,
                                std::chrono::milliseconds(run_clock_.elapsed()));
}

void TolvaneApp::file_finished(const std::string& name, const EntryWeight& weight) {
    if (run_clock_.isValid())
        lane_pace_.file_finished(name, weight.type, weight.bytes, weight.pixels,
                                 std::chrono::milliseconds(run_clock_.elapsed()));
}

void TolvaneApp::file_advanced(const std::string& name, double share) {
    if (run_clock_.isValid())
        lane_pace_.file_progress(name, share, std::chrono::milliseconds(run_clock_.elapsed()));
}

void TolvaneApp::_done(const RunReport& report) {
    running_ = false;
    control<QPushButton>("btn")->setEnabled(true);
    control<QPushButton>("btn_stop")->setEnabled(false);
    run_tick_->stop();
    const std::chrono::milliseconds took(run_clock_.isValid() ? run_clock_.elapsed() : 0);
    run_clock_.invalidate();
    show_failure_share(report);
    time_label->clear();
    tell_preview_run(false);
    QString line = report.stopped ? q(stopped_text(report))
                                  : tq("done_status", {{"ok", std::to_string(report.ok)},
                                                       {"sk", std::to_string(report.skipped)}});
    if (!report.failures.empty())
        line += " " + q(failures_text(report.failures.size()));
    status->setText(line);
    show_summary(report, took);
}

void TolvaneApp::show_failure_share(const RunReport& report) {
    // The bar's colour tells how the files went: its own while none failed, amber when some did,
    // red when every one did.
    QPalette palette = progress->style()->standardPalette();
    const int failed = static_cast<int>(report.failures.size());
    if (failed > 0) {
        const bool all = report.ok == 0 && report.skipped == 0;
        palette.setColor(QPalette::Highlight, QColor(all ? "#c62828" : "#e0a100"));
    }
    progress->setPalette(palette);
}

void TolvaneApp::show_summary(const RunReport& report, std::chrono::milliseconds took) {
    SummaryContent content;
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
    if (dialogs_.summary(root, content) == SummaryChoice::open_folder)
        dialogs_.open_folder(root, q(report.dst));
}

QString TolvaneApp::src_dir() const {
    return src_edit_->text();
}
QString TolvaneApp::dst_dir() const {
    return dst_edit_->text();
}
void TolvaneApp::set_src_dir(const QString& text) {
    src_edit_->setText(text);
}
void TolvaneApp::set_dst_dir(const QString& text) {
    dst_edit_->setText(text);
}

void TolvaneApp::set_mode(const QString& mode) {
    for (QAbstractButton* button : mode_group_->buttons()) {
        if (button->property("mode").toString() == mode)
            button->setChecked(true);
    }
    settings.set_mode(mode.toStdString());
}

void TolvaneApp::set_out_format(const QString& format) {
    for (QAbstractButton* button : format_group_->buttons()) {
        if (button->property("format").toString() == format)
            button->setChecked(true);
    }
    settings.set_out_format(format.toStdString());
}

void TolvaneApp::show_swatch() {
    QPalette palette = bg_preview->palette();
    palette.setColor(QPalette::Window, QColor(q(settings.bg_color())));
    bg_preview->setPalette(palette);
    bg_preview->setAccessibleDescription(q(settings.bg_color()));
}

}  // namespace tolvane
