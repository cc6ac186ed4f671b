#pragma once

#include "core/job_settings.h"
#include "core/run_report.h"

class QWidget;

namespace tolvane {

class Dialogs;

// Asks where to save a finished run's JSON report and writes it there whole, with the settings
// the run started with; a write that fails says so in an error box, with the system's words.
void save_report_asked(QWidget* parent, Dialogs& dialogs, const RunReport& report,
                       const JobSettings& options);

}  // namespace tolvane
