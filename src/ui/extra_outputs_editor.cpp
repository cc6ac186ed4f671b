/*
 * Holds one Row per extra output: pointers to the widgets of its frame, and the mode its size list
 * stands for. That mode string decides, not the list: the list's current item is set from it, and
 * texts() reads it. Adding or removing a row changes the vector first, then renumbers the names in
 * retranslate() and emits changed(), so a listener finds the rows complete. Marking a bad row is a
 * separate step, done when check() is called.
 */
#include "extra_outputs_editor.h"

#include "core/failure.h"
#include "core/formats.h"
#include "core/job_settings.h"
#include "core/writing/output_name.h"
#include "ui/button_words.h"
#include "ui/number_field.h"
#include "ui/window_texts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSize>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace tolvane {
namespace {

// The modes a row's size list starts with, and the text each shows.
constexpr std::pair<const char*, const char*> MODES[] = {
    {"percent", "also_write_percent"},
    {"fit", "also_write_fit"},
    {"pad", "also_write_pad"},
    {"fill", "fill"},
};
// Mode names sit in Qt::UserRole, the role findData and itemData use by default. A size kept one
// role higher is not met by a search for a mode.
constexpr int PRESET_ROLE =
    Qt::UserRole + 1;  // an item of the size list that is a preset: its size

// Measured in zeros of the widget's own font, so the width grows with the font size.
int char_width(const QWidget* widget, int chars) {
    return widget->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars;
}

// The object name in the selector matters: QLabel is a QFrame too, so a bare "QFrame" would also
// draw the border around the labels inside the row.
const QString BAD_FRAME = "QFrame#extra_output { border: 2px solid #b3261e; border-radius: 3px; }";

}  // namespace

// Sets no words: the heading and the button's name stay empty until retranslate() runs, which
// add_row also calls.
ExtraOutputsEditor::ExtraOutputsEditor(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    heading_ = new QLabel(this);
    top->addWidget(heading_);
    // As tall as the check box beside it, so that the row keeps the height of the others.
    add_ = new QToolButton(this);
    add_->setAutoRaise(true);
    // A sign, its words in its tooltip and its name: the window has no keyboard letter left.
    add_->setIcon(sign_icon("+", add_));
    add_->setFixedHeight(add_->fontMetrics().height());
    top->addWidget(add_);
    top->addStretch();
    layout->addLayout(top);
    rows_layout_ = new QVBoxLayout;
    rows_layout_->setContentsMargins(0, 0, 0, 0);
    rows_layout_->setSpacing(2);
    layout->addLayout(rows_layout_);
    connect(add_, &QToolButton::clicked, this, [this] {
        add_row();
        // The keyboard goes on in the row just added.
        rows_.back().size->setFocus(Qt::OtherFocusReason);
    });
}

// Rebuilding the lists keeps each row's mode and numbers, so the texts stay the same and changed()
// is not emitted.
void ExtraOutputsEditor::set_presets(const std::vector<PresetChoice>& presets) {
    presets_ = presets;
    for (Row& row : rows_)
        fill_size_list(row);
}

// The format comes from the item's data, not its label, so the language does not affect it. The
// second number is passed even while a percentage hides it.
std::vector<std::string> ExtraOutputsEditor::texts() const {
    std::vector<std::string> out;
    for (const Row& row : rows_) {
        out.push_back(extra_output_text(
            row.mode.toStdString(), row.first->text_value().toStdString(),
            row.second->text_value().toStdString(),
            row.format->currentData().toString().toStdString(), row.suffix->text().toStdString()));
    }
    return out;
}

// Does nothing at the limit. The starting values are set before the signals are connected, so they
// do not each emit changed(); after_rows_changed does it at the end.
void ExtraOutputsEditor::add_row() {
    if (rows_.size() >= MAX_EXTRA_OUTPUTS)
        return;
    Row row;
    auto* frame = new QFrame(this);
    frame->setObjectName("extra_output");
    row.frame = frame;
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(1);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    outer->addLayout(line);

    row.size = new QComboBox(frame);
    // As wide as a mode's name: a long preset's shows whole in the open list.
    row.size->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    row.size->setMinimumContentsLength(13);
    line->addWidget(row.size);
    row.first = new NumberField(1, 20000, 6, frame);
    line->addWidget(row.first);
    row.times = new QLabel("x", frame);
    line->addWidget(row.times);
    row.second = new NumberField(1, 20000, 6, frame);
    line->addWidget(row.second);
    row.format = new QComboBox(frame);
    for (const ImageFormat* choice : output_choices())
        row.format->addItem(QString::fromStdString(std::string(choice->label)),
                            QString::fromStdString(std::string(choice->name)));
    // Must stay the last item: the starting choice below and retranslate() both find it by that
    // position. Its label is filled in by retranslate().
    row.format->addItem(QString(), QString("keep"));
    row.format->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    line->addWidget(row.format);
    // The row is not in rows_ yet, so the search compares only with the rows already there.
    row.suffix = new QLineEdit(free_suffix(), frame);
    row.suffix->setFixedWidth(char_width(row.suffix, 10) + 8);
    line->addWidget(row.suffix);
    // An icon, its words in its tooltip and its name: four of them would share one text.
    row.remove = new QPushButton(frame);
    row.remove->setIcon(row.remove->style()->standardIcon(QStyle::SP_DialogDiscardButton));
    line->addWidget(row.remove);
    line->addStretch();
    row.warning = new QLabel(frame);
    row.warning->setWordWrap(true);
    row.warning->setStyleSheet("color: #b3261e;");
    row.warning->hide();
    outer->addWidget(row.warning);

    // A new row starts as a smaller copy of every image, in its own format.
    row.first->set_text_value("800");
    row.second->set_text_value("800");
    row.format->setCurrentIndex(row.format->count() - 1);
    // The Tab key goes through the row after the one above it, or after the add button.
    QWidget* before = rows_.empty() ? static_cast<QWidget*>(add_) : rows_.back().remove;
    for (QWidget* next : std::initializer_list<QWidget*>{row.size, row.first, row.second,
                                                         row.format, row.suffix, row.remove}) {
        setTabOrder(before, next);
        before = next;
    }
    // The vector's copy is the row from here on. Growing the vector may move the rows, so no
    // reference to one may be kept for later.
    rows_.push_back(row);
    Row& added = rows_.back();
    fill_size_list(added);
    show_row_mode(added);
    rows_layout_->addWidget(frame);

    // The handlers remember the frame, not an index or a Row: removing a row above shifts the
    // positions. With three rows, once the first is gone the last is found at 1 instead of 2.
    const auto index_of = [this, frame] {
        const auto at = std::find_if(rows_.begin(), rows_.end(),
                                     [frame](const Row& r) { return r.frame == frame; });
        return int(at - rows_.begin());
    };
    // activated is sent for the user's choices only, so setCurrentIndex in fill_size_list and
    // show_row_mode does not come back here.
    connect(added.size, &QComboBox::activated, this,
            [this, index_of](int item) { size_chosen(rows_[size_t(index_of())], item); });
    for (NumberField* field : {added.first, added.second})
        connect(field, &NumberField::text_value_changed, this, &ExtraOutputsEditor::changed);
    connect(added.format, &QComboBox::currentIndexChanged, this, &ExtraOutputsEditor::changed);
    connect(added.suffix, &QLineEdit::textChanged, this, &ExtraOutputsEditor::changed);
    connect(added.remove, &QPushButton::clicked, this, [this, index_of] {
        // Looked up before the removal, as the frame is no longer in rows_ afterwards. Removing
        // index 2 of three rows leaves two, and min(2, 1) puts the keyboard on index 1.
        const int index = index_of();
        remove_row(index);
        // The keyboard stays in the list: on the row that took its place, or the add button.
        if (!rows_.empty())
            rows_[size_t(std::min(index, row_count() - 1))].remove->setFocus(Qt::OtherFocusReason);
        else
            add_->setFocus(Qt::OtherFocusReason);
    });
    retranslate();
    after_rows_changed();
}

// An index outside the list is ignored.
void ExtraOutputsEditor::remove_row(int index) {
    if (index < 0 || index >= row_count())
        return;
    QWidget* frame = rows_[size_t(index)].frame;
    rows_.erase(rows_.begin() + index);
    frame->hide();
    // The call may come from the clicked signal of a button inside this frame, so the frame is
    // deleted only once control is back in the event loop; hiding it takes it off the window at
    // once.
    frame->deleteLater();
    retranslate();
    after_rows_changed();
}

void ExtraOutputsEditor::after_rows_changed() {
    add_->setEnabled(rows_.size() < MAX_EXTRA_OUTPUTS);
    Q_EMIT changed();
}

// An index outside the list throws std::out_of_range here, unlike in remove_row. The numbers stay
// as they are.
void ExtraOutputsEditor::set_row_mode(int index, const QString& mode) {
    Row& row = rows_.at(size_t(index));
    row.mode = mode;
    show_row_mode(row);
    Q_EMIT changed();
}

// The modes go in first and in the order of MODES, because retranslate() renames them by position.
// Clearing drops the selection, so it is set again from the mode at the end.
void ExtraOutputsEditor::fill_size_list(Row& row) {
    row.size->clear();
    for (const auto& [mode, key] : MODES)
        row.size->addItem(tq(key), QString(mode));
    if (!presets_.empty())
        row.size->insertSeparator(row.size->count());
    for (const PresetChoice& preset : presets_) {
        row.size->addItem(preset.label);
        row.size->setItemData(row.size->count() - 1, QSize(preset.width, preset.height),
                              PRESET_ROLE);
    }
    row.size->setCurrentIndex(row.size->findData(row.mode));
}

void ExtraOutputsEditor::show_row_mode(Row& row) {
    // After a preset was picked this moves the list back to the mode, so a preset acts as a
    // command and does not stay selected.
    row.size->setCurrentIndex(row.size->findData(row.mode));
    const bool percent = row.mode == "percent";
    // A percentage is one number; the other modes take a width and a height.
    row.times->setText(percent ? "%" : "x");
    // The hidden number keeps its value: 800 x 800 switched to percent and back shows 800 x 800
    // again.
    row.second->setVisible(!percent);
}

// Picking a preset of 1920 by 1080 writes "1920" and "1080" into the fields, lets
// mode_after_preset derive the mode from the current one, and then shows that mode in the list.
void ExtraOutputsEditor::size_chosen(Row& row, int item) {
    const QVariant preset = row.size->itemData(item, PRESET_ROLE);
    if (preset.isValid()) {
        // As in the resize section: a preset is an exact size, filled or padded.
        const QSize size = preset.toSize();
        row.first->set_text_value(QString::number(size.width()));
        row.second->set_text_value(QString::number(size.height()));
        row.mode = QString::fromStdString(mode_after_preset(row.mode.toStdString()));
    } else {
        // An item without a mode name gives an empty string and leaves the mode alone.
        const QString mode = row.size->itemData(item).toString();
        if (!mode.isEmpty())
            row.mode = mode;
    }
    show_row_mode(row);
    Q_EMIT changed();
}

// Takes the lowest number from 2 up that no row uses: beside "_2" and "_4" it gives "_3". The main
// output's suffix is not considered.
QString ExtraOutputsEditor::free_suffix() const {
    for (int n = 2;; ++n) {
        const QString suffix = "_" + QString::number(n);
        if (std::none_of(rows_.begin(), rows_.end(),
                         [&](const Row& row) { return row.suffix->text() == suffix; }))
            return suffix;
    }
}

std::optional<ExtraOutputsEditor::Problem> ExtraOutputsEditor::check(
    const std::string& main_suffix) {
    std::optional<Problem> problem;
    const std::vector<std::string> all = texts();
    // The first row whose text, read after those above it, fails: that row is the one to mend.
    for (size_t i = 0; i < all.size() && !problem; ++i) {
        // The problem counts rows from 0, its message from 1.
        const int n = int(i);
        const QString number = QString::number(n + 1);
        try {
            // Called for its exception only. If the third of four rows is at fault, the calls read
            // one, two and then three texts; the third call throws and the fourth row is not
            // tried.
            read_extra_outputs({all.begin(), all.begin() + long(i) + 1}, main_suffix, {});
            if (!usable_suffix(rows_[i].suffix->text().toStdString()))
                problem = Problem{n, tq("also_write_bad_row", {{"n", number.toStdString()},
                                                               {"e", t("suffix_unusable")}})};
        } catch (const std::exception& e) {
            // The exception is turned into a kind and values, which choose and fill a translated
            // text.
            const Failure failure = failure_of(e);
            const TextValues values(failure.values.begin(), failure.values.end());
            problem = Problem{
                n, tq("also_write_bad_row",
                      {{"n", number.toStdString()}, {"e", t(failure_key(failure.kind), values)}})};
        }
    }
    // Also called without a problem, to clear the marks of an earlier check.
    show_problem(problem);
    return problem;
}

// Visits every row, so that a mark moves when another row becomes the first bad one.
void ExtraOutputsEditor::show_problem(const std::optional<Problem>& problem) {
    for (int i = 0; i < row_count(); ++i) {
        Row& row = rows_[size_t(i)];
        const bool bad = problem && problem->row == i;
        row.frame->setStyleSheet(bad ? BAD_FRAME : QString());
        row.warning->setText(bad ? problem->text : QString());
        row.warning->setVisible(bad);
        // Gives a screen reader the reason on whichever of these controls has the keyboard.
        for (QWidget* control : std::initializer_list<QWidget*>{row.size, row.first, row.second,
                                                                row.format, row.suffix})
            control->setAccessibleDescription(bad ? problem->text : QString());
    }
}

void ExtraOutputsEditor::retranslate() {
    heading_->setText(tq("also_write"));
    heading_->setToolTip(tq("also_write_tip"));
    add_->setAccessibleName(tq("also_write_add"));
    add_->setToolTip(tq("also_write_add"));
    for (int i = 0; i < row_count(); ++i) {
        Row& row = rows_[size_t(i)];
        // Only the labels change; data and selection stay. Presets keep the label set_presets was
        // given.
        for (int item = 0; item < int(std::size(MODES)); ++item)
            row.size->setItemText(item, tq(MODES[item].second));
        row.format->setItemText(row.format->count() - 1, tq("keep_format"));
        // Each row's controls are told apart by its number.
        const TextValues n{{"n", std::to_string(i + 1)}};
        // Rows are renumbered on every call, so after a removal the names match the new positions.
        const auto named = [&](QWidget* control, const char* key) {
            const QString name = tq("also_write_row", {{"n", n.at("n")}, {"what", t(key)}});
            control->setAccessibleName(name);
            control->setToolTip(name);
        };
        named(row.size, "also_write_size");
        named(row.first, "also_write_size");
        named(row.second, "also_write_size");
        named(row.format, "also_write_format");
        named(row.suffix, "also_write_suffix");
        row.remove->setToolTip(
            tq("also_write_row", {{"n", n.at("n")}, {"what", t("also_write_remove")}}));
        row.remove->setAccessibleName(row.remove->toolTip());
    }
}

}  // namespace tolvane
