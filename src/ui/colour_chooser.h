#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace tolvane {

// The system's own colour chooser, titled `title` and starting on `initial`, modal over
// `parent`'s window; nothing when it is closed without a choice. Where Qt reaches the system's
// (a desktop's theme plugin) through QColorDialog that is it; on Windows, where Qt would show its
// own, it is Windows' colour box.
std::optional<QColor> system_colour_chooser(QWidget* parent, const QString& title,
                                            const QColor& initial);

}  // namespace tolvane
