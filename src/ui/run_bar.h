#pragma once

#include "ui/section_box.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tolvane {

struct RunReport;

// Below the sections, in view whatever the screen: the progress bar, the status line with the
// run's times at its right end, and the start and stop buttons.
class RunBar : public QWidget {
    Q_OBJECT
  public:
    explicit RunBar(QWidget* parent);

    // The status line says the window is ready, and how to fill the source where drops are not
    // taken.
    void retranslate(bool drops_taken);
    void add_keys(ControlMap& w);
    // The bar's colour tells how the files went: its own while none failed, amber when some did,
    // red when every one did.
    void show_failure_share(const RunReport& report);
    void show_own_colour();

    QProgressBar* progress = nullptr;
    QLabel* status = nullptr;
    QLabel* time_label = nullptr;
    QPushButton* start = nullptr;
    QPushButton* stop = nullptr;
};

}  // namespace tolvane
