/*
 * Wraps a number field with a label, a unit and a warning line, and judges its text whenever it
 * changes. Each change goes through show_warning, which asks usable and updates the frame, the
 * line and the accessible description together; only then does the widget's own signal pass it on.
 * The text lives in the number field alone, with no copy kept here.
 */
#include "resolution_field.h"

#include "core/job_settings.h"
#include "ui/number_field.h"
#include "ui/window_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <stdexcept>

namespace tolvane {

ResolutionField::ResolutionField(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    label_ = new QLabel(this);
    line->addWidget(label_);
    field_ = new NumberField(1, MAX_DPI, 6, this);
    label_->setBuddy(field_);
    line->addWidget(field_);
    unit_ = new QLabel(this);
    line->addWidget(unit_);
    line->addStretch();
    layout->addLayout(line);
    warning_ = new QLabel(this);
    warning_->setWordWrap(true);
    warning_->setStyleSheet("color: #b3261e;");
    warning_->hide();
    layout->addWidget(warning_);
    connect(field_, &NumberField::text_value_changed, this, [this](const QString& text) {
        // Before the signal, so that a listener finds the warning already matching the new text.
        show_warning();
        Q_EMIT text_value_changed(text);
    });
}

QString ResolutionField::text_value() const {
    return field_->text_value();
}

void ResolutionField::set_text_value(const QString& text) {
    field_->set_text_value(text);
}

// parse_dpi is the judge: its result is dropped, and only std::invalid_argument means no, while
// other exceptions pass through. Spaces alone trim to an empty text and count as usable.
bool ResolutionField::usable() const {
    const std::string text = text_value().trimmed().toStdString();
    if (text.empty())
        return true;
    try {
        parse_dpi(text);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

QString ResolutionField::unusable_text() const {
    return tq("dpi_unusable");
}

void ResolutionField::show_warning() {
    const bool ok = usable();
    warning_->setText(unusable_text());
    warning_->setVisible(!ok);
    field_->setStyleSheet(ok ? QString()
                             : QString("QAbstractSpinBox { border: 2px solid #b3261e; }"));
    field_->setAccessibleDescription(ok ? QString() : unusable_text());
}

void ResolutionField::retranslate() {
    label_->setText(tq("dpi"));
    unit_->setText(tq("dpi_unit"));
    field_->setAccessibleName(tq("acc_dpi"));
    for (QWidget* part : std::initializer_list<QWidget*>{label_, field_, unit_})
        part->setToolTip(tq("tip_dpi"));
    // The warning may be in view, so its line and the accessible description are renewed in the
    // new language too.
    show_warning();
}

}  // namespace tolvane
