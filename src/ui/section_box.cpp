/*
 * Builds titled sections whose bold title font stays off the controls inside, and gives the window
 * its shared font and text helpers. A section adds rows top to bottom, and put sets a control's
 * font as it joins a row.
 */
#include "ui/section_box.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLatin1Char>
#include <QVBoxLayout>

namespace tolvane {
namespace {

// Section titles are bold; what is inside them keeps the window's own font.
QFont plain_font() {
    // Setting the size and family to the values they already have marks them as explicitly set, so
    // that Qt does not let a control inherit the title's from the box.
    QFont f = QApplication::font();
    f.setBold(false);
    f.setPointSizeF(f.pointSizeF());
    f.setFamily(f.family());
    return f;
}

}  // namespace

double& interface_font_scale() {
    // Handed out by reference: a new value reaches only the fonts made after it.
    static double scale = 1.0;
    return scale;
}

QFont accent_font(double points) {
    QFont font = QApplication::font();
    if (QFontDatabase::hasFamily("Helvetica Neue"))
        font.setFamily("Helvetica Neue");
    font.setPointSizeF(points * interface_font_scale());
    font.setBold(true);
    return font;
}

QString literal(const QString& text) {
    // "R&D" becomes "R&&D"; a second pass would double the signs again.
    QString escaped = text;
    return escaped.replace('&', "&&");
}

int char_width(const QWidget* widget, int chars) {
    return widget->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars;
}

SectionBox::SectionBox(QWidget* parent) : QGroupBox(parent) {
    setFont(accent_font(12));
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(8, 4, 8, 6);
    rows_->setSpacing(2);
}

QHBoxLayout* SectionBox::add_row(int above_below) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, above_below, 0, above_below);
    rows_->addLayout(layout);
    return layout;
}

void SectionBox::put(QHBoxLayout* row, QWidget* control, int stretch) {
    control->setFont(plain_font());
    row->addWidget(control, stretch);
}

}  // namespace tolvane
