#pragma once

#include "ui/section_box.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tolvane {

class JobSettings;
class NumberField;

// How the outputs are named and whether they replace files already there; under "More options",
// folded away at start, the opt-in choices. Every control writes its value into the job's
// settings; the preview button is the window's to handle.
class NamingSection : public SectionBox {
    Q_OBJECT
  public:
    NamingSection(QWidget* parent, JobSettings& settings);

    void retranslate();
    void add_keys(ControlMap& w);

    // A largest file size the run can take, or none; the text that says which ones it can.
    bool max_size_usable() const;
    QString max_size_unusable_text() const;

    QLabel* suffix_label = nullptr;
    QLineEdit* suffix = nullptr;
    QLabel* suffix_warning = nullptr;
    QCheckBox* overwrite = nullptr;
    QToolButton* more = nullptr;
    QPushButton* preview = nullptr;
    QWidget* more_box = nullptr;
    QCheckBox* recursive = nullptr;
    QCheckBox* no_enlarge = nullptr;
    QCheckBox* keep_dates = nullptr;
    QLabel* metadata_label = nullptr;
    QComboBox* metadata = nullptr;
    QCheckBox* max_size_on = nullptr;
    NumberField* max_size = nullptr;
    QComboBox* max_size_unit = nullptr;
    QLabel* max_size_warning = nullptr;

  private:
    void add_more_options();
    // The largest file size: a check box, the number and its unit.
    void add_max_size_row(QGridLayout* grid, int row);
    void show_suffix_warning();
    void show_max_size_warning();

    JobSettings& settings_;
};

}  // namespace tolvane
