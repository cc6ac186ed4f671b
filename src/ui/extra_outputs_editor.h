#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tolvane {

class NumberField;

// "Also write": up to four more outputs of each source, one row each (a size, a format and a
// suffix), with buttons to add and remove rows. Each row reads as the text the job settings hold
// (extra_output_text); a row that does not read is framed in red with the reason under it.
class ExtraOutputsEditor : public QWidget {
    Q_OBJECT
  public:
    explicit ExtraOutputsEditor(QWidget* parent = nullptr);

    // An exact size the rows offer beside the modes: choosing it fills the row's numbers.
    struct PresetChoice {
        QString label;
        int width = 0;
        int height = 0;
    };
    void set_presets(const std::vector<PresetChoice>& presets);

    // One text per row, in order.
    std::vector<std::string> texts() const;
    int row_count() const { return int(rows_.size()); }
    void add_row();
    void remove_row(int index);

    // The first row that does not read beside the main output's suffix, and why: it is framed in
    // red with that line under it, every other row shown plainly. Nothing when every row reads.
    struct Problem {
        int row = 0;  // from 0
        QString text;
    };
    std::optional<Problem> check(const std::string& main_suffix);

    // Texts, tooltips and the names a screen reader says, in the current language.
    void retranslate();

    // A row's controls, for the window and tests.
    struct Row {
        QWidget* frame = nullptr;
        QComboBox* size = nullptr;  // the modes, then the presets
        NumberField* first = nullptr;
        QLabel* times = nullptr;  // "x" between the numbers, "%" after a percentage
        NumberField* second = nullptr;
        QComboBox* format = nullptr;
        QLineEdit* suffix = nullptr;
        QPushButton* remove = nullptr;
        QLabel* warning = nullptr;
        QString mode = "fit";  // the mode the row's size names
    };
    const Row& row(int index) const { return rows_.at(size_t(index)); }
    QToolButton* add_button() const { return add_; }
    QLabel* heading() const { return heading_; }
    // The row chooses its size by mode: one of "percent", "fit", "pad", "fill".
    void set_row_mode(int index, const QString& mode);

  Q_SIGNALS:
    void changed();

  private:
    void fill_size_list(Row& row);
    void show_row_mode(Row& row);
    void size_chosen(Row& row, int item);
    QString free_suffix() const;
    void show_problem(const std::optional<Problem>& problem);
    void after_rows_changed();

    QLabel* heading_ = nullptr;
    QToolButton* add_ = nullptr;
    QVBoxLayout* rows_layout_ = nullptr;
    std::vector<Row> rows_;
    std::vector<PresetChoice> presets_;
};

}  // namespace tolvane
