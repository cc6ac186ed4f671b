/*
 * Builds five rows of resize controls and ties them to the job's settings. The constructor fills
 * the number fields and the mode from the settings; from then on each edit of a number and each
 * choice of a mode goes straight back through a setter, so the section keeps no values of its own.
 * add_mode and add_number make that link. Apart from the fixed "%" and "x", the texts come from
 * retranslate, which can be called again whenever the language changes.
 */
#include "ui/resize_section.h"
#include "core/job_settings.h"
#include "ui/mnemonics.h"
#include "ui/number_field.h"
#include "ui/window_texts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace tolvane {

// The settings are held by reference and written to by the controls, so they must outlive the
// section.
ResizeSection::ResizeSection(QWidget* parent, JobSettings& settings)
    : SectionBox(parent), modes(new QButtonGroup(this)), settings_(settings) {
    auto* row1 = add_row(2);
    percent_mode = add_mode(row1, "percent");
    percent = add_number(row1, 500, 6, settings.percent_text(), &JobSettings::set_percent);
    add_text(row1, "%");
    row1->addStretch();

    auto* row2 = add_row(2);
    fit_mode = add_mode(row2, "fit");
    max_width = add_number(row2, 20000, 7, settings.max_width_text(), &JobSettings::set_max_width);
    add_text(row2, "x");
    max_height =
        add_number(row2, 20000, 7, settings.max_height_text(), &JobSettings::set_max_height);
    ratio_label = add(row2, new QLabel(this));
    row2->addStretch();

    auto* row3 = add_row(2);
    pad_mode = add_mode(row3, "pad");
    exact_width =
        add_number(row3, 20000, 7, settings.exact_width_text(), &JobSettings::set_exact_width);
    add_text(row3, "x");
    exact_height =
        add_number(row3, 20000, 7, settings.exact_height_text(), &JobSettings::set_exact_height);
    px_label = add(row3, new QLabel(this));
    row3->addStretch();

    // The presets: choosing one fills the exact size; the window handles the three actions.
    auto* row4 = add_row(2);
    presets_label = add(row4, new QLabel(this));
    preset_combo = new QComboBox(this);
    preset_combo->setMinimumContentsLength(28);
    // With this policy the width follows the 28 characters set above rather than the longest
    // entry, so a long preset name does not widen the row.
    preset_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    add(row4, preset_combo);
    add_preset = add(row4, new QPushButton(this));
    delete_preset = add(row4, new QPushButton(this));
    row4->addStretch();

    auto* row5 = add_row(2);
    none_mode = add_mode(row5, "none");
    row5->addStretch();
    // Comes after all five buttons exist, because set_mode finds its button by looking through the
    // group.
    set_mode(QString::fromStdString(settings.mode()));
}

// The lambda keeps the bare pointer to the mode's text, so that text has to outlive the button;
// the string literals passed by the constructor do.
QRadioButton* ResizeSection::add_mode(QHBoxLayout* line, const char* mode) {
    auto* button = new QRadioButton(this);
    button->setProperty("mode", mode);
    modes->addButton(button);
    add(line, button);
    connect(button, &QRadioButton::toggled, this, [this, mode](bool on) {
        // A change from percent to fit toggles two buttons: percent goes off and is ignored here,
        // fit goes on and stores "fit".
        if (on)
            settings_.set_mode(mode);
    });
    return button;
}

// The member pointer picks the setter that receives the text, so one function serves all five
// fields: the percentage, for example, gets the range 1 to 500 and set_percent.
NumberField* ResizeSection::add_number(QHBoxLayout* line, int maximum, int chars,
                                       const std::string& initial,
                                       void (JobSettings::*store)(std::string)) {
    auto* field = new NumberField(1, maximum, chars, this);
    field->set_text_value(QString::fromStdString(initial));
    add(line, field);
    // Connected after the first text is set, so that filling the field does not write back into
    // the settings.
    connect(field, &NumberField::text_value_changed, this,
            [&settings = settings_, store](const QString& text) {
                (settings.*store)(text.toStdString());
            });
    return field;
}

void ResizeSection::add_text(QHBoxLayout* line, const QString& text) {
    add(line, new QLabel(text, this));
}

// Checking a button that was off already stores the mode through its toggled handler. The store at
// the end also covers a button that was checked before, and a mode that no button carries, which
// leaves the buttons as they were.
void ResizeSection::set_mode(const QString& mode) {
    for (QAbstractButton* button : modes->buttons()) {
        if (button->property("mode").toString() == mode)
            button->setChecked(true);
    }
    settings_.set_mode(mode.toStdString());
}

void ResizeSection::retranslate() {
    setTitle(literal(tq("resize_frame")));
    percent_mode->setText(literal(tq("percent")));
    fit_mode->setText(literal(tq("max_dims")));
    ratio_label->setText(tq("ratio_kept"));
    pad_mode->setText(literal(tq("exact_dims")));
    px_label->setText(tq("px"));
    presets_label->setText(tq("presets"));
    add_preset->setText(literal(tq("add_preset")));
    delete_preset->setText(literal(tq("delete_preset")));
    none_mode->setText(literal(tq("no_resize")));
    // Fields without a visible label of their own are named; the preset list by its label.
    for (const auto& [field, key] :
         {std::pair{percent, "acc_percent"}, std::pair{max_width, "acc_max_width"},
          std::pair{max_height, "acc_max_height"}, std::pair{exact_width, "acc_exact_width"},
          std::pair{exact_height, "acc_exact_height"}}) {
        field->setAccessibleName(tq(key));
    }
    // Reads the label's text back, so it has to follow the label's setText above.
    preset_combo->setAccessibleName(shown_text(presets_label->text()));
    // The element type is spelled out because the list mixes widget classes, which the braces
    // alone could not settle as they do in the loop above.
    for (const auto& [control, tip] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {percent_mode, "tip_percent"},
             {percent, "tip_percent"},
             {fit_mode, "tip_fit"},
             {max_width, "tip_fit"},
             {max_height, "tip_fit"},
             {pad_mode, "tip_pad"},
             {exact_width, "tip_pad"},
             {exact_height, "tip_pad"},
             {presets_label, "tip_presets"},
             {preset_combo, "tip_presets"},
             {add_preset, "tip_add_preset"},
             {delete_preset, "tip_delete_preset"},
             {none_mode, "tip_none"},
         }) {
        control->setToolTip(tq(tip));
    }
}

// The entries point to widgets that belong to this section, so they hold only while it lives.
void ResizeSection::add_keys(ControlMap& w) {
    w["f3"] = this;
    w["rb_pct"] = percent_mode;
    w["n_percent"] = percent;
    w["rb_fit"] = fit_mode;
    w["n_max_width"] = max_width;
    w["n_max_height"] = max_height;
    w["lb_ratio"] = ratio_label;
    w["rb_pad"] = pad_mode;
    w["n_exact_width"] = exact_width;
    w["n_exact_height"] = exact_height;
    w["lb_px"] = px_label;
    w["lb_presets"] = presets_label;
    w["preset_combo"] = preset_combo;
    w["b_add_preset"] = add_preset;
    w["b_del_preset"] = delete_preset;
    w["rb_none"] = none_mode;
}

}  // namespace tolvane
