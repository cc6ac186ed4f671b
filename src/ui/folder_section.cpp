/*
 * Lays out one row for choosing a folder: the path field, which takes the spare width, the recent
 * folders button and the browse button. The constructor sets no words; retranslate_folder supplies
 * them and can run again for another language.
 */
#include "ui/folder_section.h"
#include "ui/folder_field.h"
#include "ui/window_texts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace tolvane {
namespace {

// The field completes folder names before the recent folders join it.
RecentFoldersMenu* completed_with_recent(QLineEdit* field, std::vector<std::string>& folders,
                                         std::function<void()> cleared, QObject* owner) {
    add_folder_completion(field);
    return new RecentFoldersMenu(field, folders, std::move(cleared), owner);
}

}  // namespace

// recent is built from field, so the class must declare field first: members are initialised in
// order of declaration, not of this list.
FolderSection::FolderSection(QWidget* parent, std::vector<std::string>& folders,
                             std::function<void()> recent_cleared, QObject* owner)
    : SectionBox(parent),
      field(new QLineEdit(this)),
      recent(completed_with_recent(field, folders, std::move(recent_cleared), owner)),
      browse(new QPushButton(this)),
      line_(add_row(2)) {
    add(line_, field, 1);
    add(line_, recent->button());
    add(line_, browse);
}

void FolderSection::retranslate_folder(const QString& title, const char* name_key,
                                       const char* field_tip, const char* browse_tip) {
    // The title arrives as finished text, the other arguments as keys to look up.
    setTitle(literal(title));
    browse->setText(literal(tq("browse")));
    field->setAccessibleName(tq(name_key));
    field->setToolTip(tq(field_tip));
    browse->setToolTip(tq(browse_tip));
    recent->apply_language();
}

}  // namespace tolvane
