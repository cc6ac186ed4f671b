#pragma once

#include "ui/section_box.h"

#include <functional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace tolvane {

class RecentFoldersMenu;

// A section that names a folder: its field, completed while typed, the recent folders beside it
// and a browse button.
class FolderSection : public SectionBox {
    Q_OBJECT
  public:
    // `folders` is the list of recent folders the menu offers, owned by the caller and outliving
    // the section; `recent_cleared` runs after the user emptied it. The menu is a child of
    // `owner`, and goes with it.
    FolderSection(QWidget* parent, std::vector<std::string>& folders,
                  std::function<void()> recent_cleared, QObject* owner);

    QLineEdit* const field;
    RecentFoldersMenu* const recent;
    QPushButton* const browse;

  protected:
    // The texts the section shows and tells, by their keys: the title, the field's accessible
    // name and the tips of the field and the button.
    void retranslate_folder(const QString& title, const char* name_key, const char* field_tip,
                            const char* browse_tip);

  private:
    QHBoxLayout* const line_;
};

}  // namespace tolvane
