#include "ui/naming_section.h"
#include "core/job_settings.h"
#include "core/writing/output_name.h"
#include "texts/size_texts.h"
#include "ui/mnemonics.h"
#include "ui/number_field.h"
#include "ui/window_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvane {
namespace {

// More than any output can take: the largest image a run accepts, at 8 bytes a pixel.
constexpr uint64_t LARGEST_USEFUL_FILE_SIZE = 8'000'000'000;

// A line shown under a field while what it holds cannot be used.
QLabel* warning_line(QWidget* parent) {
    auto* warning = new QLabel(parent);
    warning->setWordWrap(true);
    warning->setStyleSheet("color: #b3261e;");
    warning->hide();
    return warning;
}

}  // namespace

NamingSection::NamingSection(QWidget* parent, JobSettings& settings)
    : SectionBox(parent), settings_(settings) {
    auto* naming = add_row(2);
    suffix_label = add(naming, new QLabel(this));
    suffix = new QLineEdit(QString::fromStdString(settings.suffix()), this);
    suffix->setFixedWidth(char_width(suffix, 15) + 8);
    add(naming, suffix);
    naming->addStretch();
    // Under the suffix, shown while the suffix cannot be used.
    suffix_warning = add(add_row(0), warning_line(this), 1);
    connect(suffix, &QLineEdit::textChanged, this, [this](const QString& text) {
        settings_.set_suffix(text.toStdString());
        show_suffix_warning();
    });
    auto* over_row = add_row(2);
    overwrite = new QCheckBox(this);
    overwrite->setChecked(settings.overwrite());
    add(over_row, overwrite);
    connect(overwrite, &QCheckBox::toggled, this, [this](bool on) { settings_.set_overwrite(on); });
    over_row->addStretch();

    // "More options", under the naming: opt-in choices, folded away at start. Its button ends the
    // suffix row and the choices fill two rows, so that the window keeps its size.
    more = new QToolButton(this);
    more->setCheckable(true);
    more->setChecked(false);
    more->setArrowType(Qt::RightArrow);
    more->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    more->setAutoRaise(true);
    naming->addWidget(more);
    preview = add(naming, new QPushButton(this));
    add_more_options();
    connect(more, &QToolButton::toggled, this, [this](bool open) {
        more->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        more_box->setVisible(open);
    });
}

void NamingSection::add_more_options() {
    more_box = new QWidget(this);
    auto* grid = new QGridLayout(more_box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(2);
    const std::pair<QCheckBox**,
                    std::pair<bool (JobSettings::*)() const, void (JobSettings::*)(bool)>>
        options[] = {
            {&recursive, {&JobSettings::recursive, &JobSettings::set_recursive}},
            {&no_enlarge, {&JobSettings::no_enlarge, &JobSettings::set_no_enlarge}},
            {&keep_dates, {&JobSettings::keep_dates, &JobSettings::set_keep_dates}},
        };
    int cell = 0;
    for (const auto& [box, field] : options) {
        *box = new QCheckBox(more_box);
        (*box)->setChecked((settings_.*field.first)());
        grid->addWidget(*box, cell / 2, cell % 2);
        ++cell;
        connect(*box, &QCheckBox::toggled, this,
                [&settings = settings_, set = field.second](bool on) { (settings.*set)(on); });
    }
    // The metadata choice: the values are the job's, the shown texts follow the language.
    auto* metadata_row = new QHBoxLayout;
    metadata_row->setSpacing(6);
    metadata_label = new QLabel(more_box);
    metadata_row->addWidget(metadata_label);
    metadata = new QComboBox(more_box);
    for (const char* value : {"strip", "keep", "keep-no-location"})
        metadata->addItem(QString(), QString::fromUtf8(value));
    metadata->setCurrentIndex(metadata->findData(QString::fromStdString(settings_.metadata())));
    // As wide as its longest entry in the language shown, not in the first one shown.
    metadata->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    metadata_label->setBuddy(metadata);
    metadata_row->addWidget(metadata);
    metadata_row->addStretch();
    grid->addLayout(metadata_row, cell / 2, cell % 2);
    connect(metadata, &QComboBox::currentIndexChanged, this, [this](int index) {
        settings_.set_metadata(metadata->itemData(index).toString().toStdString());
    });
    add_max_size_row(grid, cell / 2 + 1);
    // Under the size, shown while its text is not a size the run can use.
    max_size_warning = warning_line(more_box);
    grid->addWidget(max_size_warning, cell / 2 + 2, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    more_box->setVisible(false);
    rows()->addWidget(more_box);
}

void NamingSection::add_max_size_row(QGridLayout* grid, int row) {
    // The job's value is the number with "k" or "M", or nothing while the box is off.
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    max_size_on = new QCheckBox(more_box);
    line->addWidget(max_size_on);
    max_size = new NumberField(1, 999999, 7, more_box);
    max_size->set_text_value("300");
    line->addWidget(max_size);
    max_size_unit = new QComboBox(more_box);
    max_size_unit->addItem(QString(), QString("k"));
    max_size_unit->addItem(QString(), QString("M"));
    line->addWidget(max_size_unit);
    line->addStretch();
    const auto store = [this] {
        max_size->setEnabled(max_size_on->isChecked());
        max_size_unit->setEnabled(max_size_on->isChecked());
        // A decimal comma, as French writes "1,5 Mo", is the option's decimal point.
        settings_.set_max_file_size(max_size_on->isChecked()
                                        ? (max_size->text_value().replace(',', '.') +
                                           max_size_unit->currentData().toString())
                                              .toStdString()
                                        : std::string());
        show_max_size_warning();
    };
    store();
    connect(max_size_on, &QCheckBox::toggled, this, store);
    connect(max_size, &NumberField::text_value_changed, this, store);
    connect(max_size_unit, &QComboBox::currentIndexChanged, this, store);
    grid->addLayout(line, row, 0, 1, 2);
}

// A suffix that would send the outputs out of their folder: the line under the field says so, as
// do the field's tip and its description to a screen reader, and a start is refused until it
// changes.
void NamingSection::show_suffix_warning() {
    const bool usable = usable_suffix(settings_.suffix());
    suffix_warning->setText(tq("suffix_unusable"));
    suffix_warning->setVisible(!usable);
    suffix->setToolTip(tq(usable ? "tip_suffix" : "suffix_unusable"));
    suffix->setAccessibleDescription(usable ? QString() : tq("suffix_unusable"));
}

bool NamingSection::max_size_usable() const {
    if (!settings_.has_max_file_size())
        return true;
    try {
        return settings_.max_file_size() <= LARGEST_USEFUL_FILE_SIZE;
    } catch (const std::exception&) {
        return false;
    }
}

QString NamingSection::max_size_unusable_text() const {
    return tq("max_size_unusable", {{"kb", tq("max_size_kb").toStdString()},
                                    {"mb", tq("max_size_mb").toStdString()},
                                    {"largest", size_text(LARGEST_USEFUL_FILE_SIZE)}});
}

// A largest file size that is not one: a red frame round the field and a line under it say so at
// once, as do its description to a screen reader, and a start is refused until it changes.
void NamingSection::show_max_size_warning() {
    if (!max_size_warning)
        return;  // the row is still being built
    const bool usable = max_size_usable();
    max_size_warning->setText(max_size_unusable_text());
    max_size_warning->setVisible(!usable);
    max_size->setStyleSheet(usable ? QString()
                                   : QString("QAbstractSpinBox { border: 2px solid #b3261e; }"));
    max_size->setAccessibleDescription(usable ? QString() : max_size_unusable_text());
}

void NamingSection::retranslate() {
    setTitle(literal(tq("naming_frame")));
    suffix_label->setText(tq("suffix"));
    overwrite->setText(literal(tq("overwrite")));
    more->setText(literal(tq("more_options")));
    preview->setText(literal(tq("preview") + " (F3)"));
    no_enlarge->setText(literal(tq("no_enlarge")));
    keep_dates->setText(literal(tq("keep_dates")));
    recursive->setText(literal(tq("recursive")));
    metadata_label->setText(literal(tq("metadata")));
    int item = 0;
    for (const char* key : {"metadata_strip", "metadata_keep", "metadata_keep_no_location"})
        metadata->setItemText(item++, tq(key));
    max_size_on->setText(literal(tq("max_size")));
    max_size_unit->setItemText(0, tq("max_size_kb"));
    max_size_unit->setItemText(1, tq("max_size_mb"));
    max_size->setAccessibleName(tq("acc_max_size"));
    max_size_unit->setAccessibleName(tq("acc_max_size_unit"));
    // A field with a label of its own is announced by that label's words.
    suffix->setAccessibleName(shown_text(suffix_label->text()));
    metadata->setAccessibleName(shown_text(metadata_label->text()));
    for (const auto& [control, tip] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {suffix_label, "tip_suffix"},
             {suffix, "tip_suffix"},
             {overwrite, "tip_overwrite"},
             {more, "tip_more"},
             {preview, "tip_preview"},
             {recursive, "tip_recursive"},
             {no_enlarge, "tip_no_enlarge"},
             {keep_dates, "tip_keep_dates"},
             {metadata_label, "tip_metadata"},
             {metadata, "tip_metadata"},
             {max_size_on, "tip_max_size"},
             {max_size, "tip_max_size"},
             {max_size_unit, "tip_max_size"},
         }) {
        control->setToolTip(tq(tip));
    }
    show_suffix_warning();
    show_max_size_warning();
}

void NamingSection::add_keys(ControlMap& w) {
    w["f5"] = this;
    w["lb_suffix"] = suffix_label;
    w["e_suffix"] = suffix;
    w["lb_suffix_warning"] = suffix_warning;
    w["cb_over"] = overwrite;
    w["b_more"] = more;
    w["b_preview"] = preview;
    w["more_box"] = more_box;
    w["cb_recursive"] = recursive;
    w["cb_no_enlarge"] = no_enlarge;
    w["cb_keep_dates"] = keep_dates;
    w["lb_metadata"] = metadata_label;
    w["cb_metadata"] = metadata;
    w["cb_max_size"] = max_size_on;
    w["max_size"] = max_size;
    w["cb_max_size_unit"] = max_size_unit;
    w["lb_max_size_warning"] = max_size_warning;
}

}  // namespace tolvane
