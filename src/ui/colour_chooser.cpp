/*
 * Runs Qt's modal colour dialog and turns the invalid colour it returns on cancel into an empty
 * optional.
 */
#include "ui/colour_chooser.h"

#include <QColorDialog>

namespace tolvane {

std::optional<QColor> system_colour_chooser(QWidget* parent, const QString& title,
                                            const QColor& initial) {
    const QColor colour = QColorDialog::getColor(initial, parent, title);
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

}  // namespace tolvane
