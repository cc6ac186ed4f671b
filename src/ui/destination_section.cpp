#include "ui/destination_section.h"
#include "ui/window_texts.h"

namespace tolvane {

void DestinationSection::retranslate() {
    retranslate_folder(tq("dst_frame"), "dst_frame", "tip_dst", "tip_browse_dst");
}

}  // namespace tolvane
