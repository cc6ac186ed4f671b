/*
 * Adds to the folder section a line on the images found, which ImagesFoundLine is given to work
 * with. The label belongs to the section, and both follow the window's language through
 * retranslate.
 */
#include "ui/source_section.h"
#include "ui/images_found_line.h"
#include "ui/window_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tolvane {
namespace {

QLabel* selectable_line(QWidget* parent) {
    auto* line = new QLabel(parent);
    // The user can select the text with the mouse, to copy a reason shown there.
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long reason from the system is cut at the window's edge rather than widening the window.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return line;
}

}  // namespace

SourceSection::SourceSection(QWidget* parent, std::vector<std::string>& folders,
                             std::function<void()> recent_cleared, QObject* owner)
    : FolderSection(parent, folders, std::move(recent_cleared), owner),
      found_line(selectable_line(this)),
      images_found(new ImagesFoundLine(found_line, owner)) {
    // The stretch gives the line the row's full width, needed because its size policy ignores the
    // width of its text.
    add(add_row(0), found_line, 1);
}

void SourceSection::retranslate(bool drops_taken) {
    // The drop hint is a text of its own, joined to the title without a separator.
    retranslate_folder(tq("src_frame") + (drops_taken ? tq("src_dnd") : QString()), "src_frame",
                       "tip_src", "tip_browse_src");
    images_found->apply_language();
}

void SourceSection::add_keys(ControlMap& w) {
    w["f1"] = this;
    w["e_src"] = field;
    w["b_src"] = browse;
    w["lb_found"] = found_line;
}

}  // namespace tolvane
