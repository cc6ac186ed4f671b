#pragma once

#include "ui/section_box.h"

class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tolvane {

class JobSettings;
class NumberField;

// How the images are resized: a percentage, fit inside a box, an exact size, or not at all, and
// the row of named exact sizes. Every control writes its value into the job's settings.
class ResizeSection : public SectionBox {
    Q_OBJECT
  public:
    ResizeSection(QWidget* parent, JobSettings& settings);

    void retranslate();
    void add_keys(ControlMap& w);
    // Checks the mode's button and stores the mode.
    void set_mode(const QString& mode);

    QButtonGroup* const modes;
    QRadioButton* percent_mode = nullptr;
    NumberField* percent = nullptr;
    QRadioButton* fit_mode = nullptr;
    NumberField* max_width = nullptr;
    NumberField* max_height = nullptr;
    QLabel* ratio_label = nullptr;
    QRadioButton* pad_mode = nullptr;
    NumberField* exact_width = nullptr;
    NumberField* exact_height = nullptr;
    QLabel* px_label = nullptr;
    QLabel* presets_label = nullptr;
    QComboBox* preset_combo = nullptr;
    QPushButton* add_preset = nullptr;
    QPushButton* delete_preset = nullptr;
    QRadioButton* none_mode = nullptr;

  private:
    QRadioButton* add_mode(QHBoxLayout* line, const char* mode);
    NumberField* add_number(QHBoxLayout* line, int maximum, int chars, const std::string& initial,
                            void (JobSettings::*store)(std::string));
    void add_text(QHBoxLayout* line, const QString& text);

    JobSettings& settings_;
};

}  // namespace tolvane
