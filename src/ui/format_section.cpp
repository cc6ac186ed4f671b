/*
 * Builds three rows, for output format, quality and background colour, and keeps them in step with
 * the job's settings. The constructor fills the controls from the current settings and connects
 * the format buttons and the slider, so that a change is written back at once. The colour travels
 * the other way only: show_swatch reads it from the settings. Labels and the language-dependent
 * buttons start without text, so retranslate has to run once after construction and again after
 * each change of language.
 */
#include "ui/format_section.h"
#include "core/formats.h"
#include "core/job_settings.h"
#include "ui/mnemonics.h"
#include "ui/window_texts.h"

#include <QButtonGroup>
#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <tuple>

namespace tolvane {
namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

FormatSection::FormatSection(QWidget* parent, JobSettings& settings)
    : SectionBox(parent), formats(new QButtonGroup(this)), settings_(settings) {
    auto* format_row = add_row(2);
    format_row->setSpacing(16);
    // One button per output choice of the table of formats, then "keep" (its text is a
    // language text).
    std::vector<std::pair<QString, std::string>> choices;
    for (const ImageFormat* choice : output_choices())
        choices.emplace_back(q(std::string(choice->label)), std::string(choice->name));
    // Has to stay last: the button made from the final entry is taken out of format_choices below
    // and becomes keep_format.
    choices.emplace_back(QString(), "keep");
    for (const auto& [label, format] : choices) {
        auto* button = new QRadioButton(label, this);
        button->setProperty("format", q(format));
        formats->addButton(button);
        add(format_row, button);
        // Moving the choice toggles two buttons, the old one off and the new one on; only the one
        // switched on may write its format.
        connect(button, &QRadioButton::toggled, this, [this, value = format](bool on) {
            if (on)
                settings_.set_out_format(value);
        });
        format_choices.push_back(button);
    }
    keep_format = format_choices.back();
    // The button leaves this list but stays in the group, so set_out_format still finds it under
    // "keep".
    format_choices.pop_back();
    format_row->addStretch();
    set_out_format(q(settings.out_format()));

    auto* quality_row = add_row(2);
    quality_label = add(quality_row, new QLabel(this));
    quality = new QSlider(Qt::Horizontal, this);
    // The range comes before the value, because a slider clamps to the range it has: the default
    // ends at 99 and would turn a quality of 100 into 99.
    quality->setRange(10, 100);
    quality->setValue(settings.quality());
    quality->setFixedWidth(190);
    add(quality_row, quality);
    quality_value = add(quality_row, new QLabel(QString::number(settings.quality()), this));
    // Connected after the first setValue, so building the section writes nothing back. The figure
    // is read from the settings again, so it shows what they hold rather than the slider's
    // position.
    connect(quality, &QSlider::valueChanged, this, [this](int value) {
        settings_.set_quality(value);
        quality_value->setText(QString::number(settings_.quality()));
    });
    quality_row->addStretch();

    // The colour: a swatch, a chooser and the two usual ones; the window handles the buttons.
    auto* colour_row = add_row(4);
    background_label = add(colour_row, new QLabel(this));
    swatch = new QLabel(this);
    swatch->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    swatch->setLineWidth(2);
    // Room for four characters plus the frame, two pixels wide on the left and on the right: 2 + 2
    // = 4.
    swatch->setFixedWidth(char_width(swatch, 4) + 4);
    // Without this the label would not paint its own background, and the palette colour set by
    // show_swatch would not appear.
    swatch->setAutoFillBackground(true);
    add(colour_row, swatch);
    show_swatch();
    pick_colour = add(colour_row, new QPushButton(this));
    // Goes through the addresses of the members, so that each new button is stored in white or
    // black itself.
    for (QPushButton** button : {&white, &black}) {
        *button = add(colour_row, new QPushButton(this));
        (*button)->setMinimumWidth(char_width(*button, 7) + 20);
    }
    colour_row->addStretch();
}

void FormatSection::set_out_format(const QString& format) {
    for (QAbstractButton* button : formats->buttons()) {
        if (button->property("format").toString() == format)
            button->setChecked(true);
    }
    // Stored here as well, since a button that is already checked emits no toggled signal.
    settings_.set_out_format(format.toStdString());
}

// Reads the colour from the settings, so a new colour has to be stored there before this is
// called. The description gives the same colour as text to those who can't see the swatch.
void FormatSection::show_swatch() {
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, QColor(q(settings_.bg_color())));
    swatch->setPalette(palette);
    swatch->setAccessibleDescription(q(settings_.bg_color()));
}

void FormatSection::retranslate() {
    setTitle(literal(tq("format_frame")));
    keep_format->setText(literal(tq("keep_format")));
    quality_label->setText(tq("quality"));
    background_label->setText(tq("bg_label"));
    pick_colour->setText(literal(tq("pick_color")));
    white->setText(literal(tq("white")));
    black->setText(literal(tq("black")));
    swatch->setAccessibleName(tq("acc_bg_color"));
    // The slider is announced by its label's words.
    quality->setAccessibleName(shown_text(quality_label->text()));
    for (const auto& [control, tip] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {keep_format, "tip_keep_format"},
             {quality_label, "tip_quality"},
             {quality, "tip_quality"},
             {quality_value, "tip_quality"},
             {background_label, "tip_bg"},
             {swatch, "tip_bg"},
             {pick_colour, "tip_pick_color"},
             {white, "tip_white"},
             {black, "tip_black"},
         }) {
        control->setToolTip(tq(tip));
    }
    // These buttons keep their labels in every language; only the tip around the label is
    // translated. keep_format is not in this list and got its own tip above.
    for (QRadioButton* button : format_choices)
        button->setToolTip(
            tq("tip_format", {{"format", shown_text(button->text()).toStdString()}}));
}

void FormatSection::add_keys(ControlMap& w) {
    w["f4"] = this;
    for (QRadioButton* button : format_choices)
        w["fmt_" + button->property("format").toString().toStdString()] = button;
    w["fmt_keep"] = keep_format;
    w["lb_qual"] = quality_label;
    w["sl_quality"] = quality;
    w["qlabel"] = quality_value;
    w["lb_bg"] = background_label;
    w["bg_preview"] = swatch;
    w["b_color"] = pick_colour;
    w["b_white"] = white;
    w["b_black"] = black;
}

}  // namespace tolvane
