#pragma once

#include "ui/folder_section.h"

namespace tolvane {

// The output folder; left empty, the outputs go to a folder beside the sources.
class DestinationSection : public FolderSection {
    Q_OBJECT
  public:
    using FolderSection::FolderSection;

    void retranslate();
    void add_keys(ControlMap& w);
};

}  // namespace tolvane
