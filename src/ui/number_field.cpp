/*
 * A spin box whose value is its text: the line edit holds the only copy, and a number is read from
 * it just for a step. Edits and set_text_value both reach listeners through the line edit's
 * textChanged.
 */
#include "number_field.h"

#include "core/job_settings.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <stdexcept>

namespace tolvane {

NumberField::NumberField(int minimum, int maximum, int width_in_chars, QWidget* parent)
    : QAbstractSpinBox(parent),
      minimum_(minimum),
      maximum_(maximum),
      width_in_chars_(width_in_chars) {
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    connect(lineEdit(), &QLineEdit::textChanged, this, &NumberField::text_value_changed);
}

QString NumberField::text_value() const {
    return lineEdit()->text();
}

void NumberField::set_text_value(const QString& text) {
    // Setting an equal text would still move the cursor to the end and clear the undo history.
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

void NumberField::stepBy(int steps) {
    int value = minimum_;
    try {
        // Clamped after the step, so in a range of 1 to 100 a typed 500 goes to 100 with either
        // arrow.
        value = std::clamp(parse_number(text_value().toStdString()) + steps, minimum_, maximum_);
    } catch (const std::invalid_argument&) {
        // Nothing readable to step from: start at the bottom of the range.
    }
    set_text_value(QString::number(value));
}

// Any other state would let the base class refuse keystrokes or call fixup.
QValidator::State NumberField::validate(QString&, int&) const {
    return QValidator::Acceptable;
}

void NumberField::fixup(QString&) const {}

QAbstractSpinBox::StepEnabled NumberField::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

QSize NumberField::sizeHint() const {
    // The style must have set the font before it is measured.
    ensurePolished();
    const int text_width = fontMetrics().horizontalAdvance(QLatin1Char('0')) * width_in_chars_;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize content(text_width + 6, lineEdit()->sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
}

QSize NumberField::minimumSizeHint() const {
    return sizeHint();
}

}  // namespace tolvane
