// The preview window seen from the main window: opened by its button or F3, told of every change
// of the settings and folders, and of the runs.
#include "ui/destination_section.h"
#include "ui/format_section.h"
#include "ui/main_window.h"
#include "ui/naming_section.h"
#include "ui/number_field.h"
#include "ui/preview_window.h"
#include "ui/resize_section.h"
#include "ui/source_section.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

namespace tolvane {

void TolvaneApp::follow_job_changes() {
    // Every control of the sections that shape a file's output, whatever it is: a control added
    // there later is followed too. These connections come after the controls' own, so the
    // settings already hold the change.
    const auto changed = [this] { job_changed(); };
    for (const QWidget* area :
         {static_cast<QWidget*>(resize_), static_cast<QWidget*>(format_), naming_->more_box}) {
        for (auto* button : area->findChildren<QAbstractButton*>())
            connect(button, &QAbstractButton::toggled, this, changed);
        for (auto* slider : area->findChildren<QSlider*>()) {
            connect(slider, &QSlider::valueChanged, this, changed);
            // While dragged, the value passes through many steps; let go, it is the one wanted.
            connect(slider, &QSlider::sliderReleased, this, [this] {
                if (preview_)
                    preview_->settings_settled();
            });
        }
        for (auto* field : area->findChildren<NumberField*>())
            connect(field, &NumberField::text_value_changed, this, changed);
        for (auto* list : area->findChildren<QComboBox*>())
            connect(list, &QComboBox::currentIndexChanged, this, changed);
    }
    const auto folders = [this] {
        if (preview_)
            preview_->set_folders(src_dir(), dst_dir());
    };
    connect(source_->field, &QLineEdit::textChanged, this, folders);
    connect(destination_->field, &QLineEdit::textChanged, this, folders);
}

void TolvaneApp::job_changed() {
    if (preview_)
        preview_->settings_changed();
}

void TolvaneApp::tell_preview_run(bool running) {
    if (preview_)
        preview_->set_run_in_progress(running);
}

void TolvaneApp::show_preview() {
    if (!preview_) {
        preview_ = new PreviewWindow(settings, root);
        if (!root->windowIcon().isNull())
            preview_->setWindowIcon(root->windowIcon());
        preview_->set_folders(src_dir(), dst_dir());
        preview_->set_run_in_progress(run_.running());
        preview_->place_beside(*root);
    }
    preview_->show();
    preview_->raise();
    preview_->activateWindow();
}

void TolvaneApp::toggle_preview() {
    if (preview_ && preview_->isVisible())
        preview_->close();
    else
        show_preview();
}

}  // namespace tolvane
