#pragma once

#include "ui/dialogs.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tolvane {

// The box at the end of a run: its icon says whether files failed, its message the counts, and
// the error lines stand once each in an area that grows with the box, with a button that copies
// them. Escape and the title bar close it like its OK button.
class SummaryBox : public QDialog {
    Q_OBJECT
  public:
    SummaryBox(QWidget* parent, const SummaryContent& content);

    // Shows the box and returns once it is closed, as exec() does, but without taking the keyboard
    // from the program the user is in: not activated, and not modal, since Qt activates a modal
    // window as it shows. The window behind is left unusable meanwhile all the same.
    void wait_without_taking_keyboard();

    bool open_folder_chosen() const { return open_folder_chosen_; }
    // For tests: null without errors.
    QPlainTextEdit* error_area() const { return error_area_; }
    QPushButton* copy_button() const { return copy_button_; }
    // Null when nothing was written.
    QPushButton* open_folder_button() const { return open_folder_button_; }
    QLabel* time_taken() const { return time_taken_; }
    // Null when the run left no report to save.
    QPushButton* save_report_button() const { return save_report_button_; }

  private:
    bool open_folder_chosen_ = false;
    QPlainTextEdit* error_area_ = nullptr;
    QPushButton* copy_button_ = nullptr;
    QPushButton* open_folder_button_ = nullptr;
    QLabel* time_taken_ = nullptr;
    QPushButton* save_report_button_ = nullptr;
};

}  // namespace tolvane
