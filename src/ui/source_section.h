#pragma once

#include "ui/folder_section.h"

class QLabel;

namespace tolvane {

class ImagesFoundLine;

// The source folder, and under it the line that tells how many images it holds.
class SourceSection : public FolderSection {
    Q_OBJECT
  public:
    SourceSection(QWidget* parent, std::vector<std::string>& folders,
                  std::function<void()> recent_cleared, QObject* owner);

    // The title names drops only where the platform can deliver them.
    void retranslate(bool drops_taken);
    void add_keys(ControlMap& w);

    QLabel* const found_line;
    ImagesFoundLine* const images_found;  // a child of the section's owner
};

}  // namespace tolvane
