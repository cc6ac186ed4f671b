#pragma once

#include "ui/section_box.h"

#include <vector>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace tolvane {

class JobSettings;

// What the images become: the output format, the quality and the background colour under
// transparent parts and padding. Every control writes its value into the job's settings.
class FormatSection : public SectionBox {
    Q_OBJECT
  public:
    FormatSection(QWidget* parent, JobSettings& settings);

    void retranslate();
    void add_keys(ControlMap& w);
    // Checks the format's button and stores the format.
    void set_out_format(const QString& format);
    // The swatch shows the settings' background colour.
    void show_swatch();

    QButtonGroup* const formats;
    // One button per output format of the table of formats, then the one that keeps each file's.
    std::vector<QRadioButton*> format_choices;
    QRadioButton* keep_format = nullptr;
    QLabel* quality_label = nullptr;
    QSlider* quality = nullptr;
    QLabel* quality_value = nullptr;
    QLabel* background_label = nullptr;
    QLabel* swatch = nullptr;
    QPushButton* pick_colour = nullptr;
    QPushButton* white = nullptr;
    QPushButton* black = nullptr;

  private:
    JobSettings& settings_;
};

}  // namespace tolvane
