/*
 * Gives the inherited folder controls their output-folder texts and enters them, with the section
 * itself, in a map under fixed keys.
 */
#include "ui/destination_section.h"
#include "ui/window_texts.h"

#include <QLineEdit>
#include <QPushButton>

namespace tolvane {

void DestinationSection::retranslate() {
    retranslate_folder(tq("dst_frame"), "dst_frame", "tip_dst", "tip_browse_dst");
}

void DestinationSection::add_keys(ControlMap& w) {
    w["f2"] = this;
    w["e_dst"] = field;
    w["b_dst"] = browse;
}

}  // namespace tolvane
