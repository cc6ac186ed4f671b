/*
 * Asks for a path, writes the report there and turns a failed write into an error box, all within
 * one call, so the caller gets no result to check.
 */
#include "report_saving.h"

#include "core/control_escapes.h"
#include "platform/utf8_paths.h"
#include "storage/run_report_file.h"
#include "ui/dialogs.h"
#include "ui/mnemonics.h"
#include "ui/window_texts.h"

#include <stdexcept>

namespace tolvane {

void save_report_asked(QWidget* parent, Dialogs& dialogs, const RunReport& report,
                       const JobSettings& options) {
    const QString path =
        dialogs.choose_save_file(parent, shown_text(tq("save_report")), tq("report_file_filter"));
    // An empty path means that no file was chosen: leave without a message.
    if (path.isEmpty())
        return;
    try {
        save_run_report(platform::path_from_utf8(path.toStdString()), report, options);
    } catch (const std::exception& e) {
        dialogs.error(parent, tq("err"),
                      tq("report_save_error", {{"e", escape_controls(e.what())}}));
    }
}

}  // namespace tolvane
