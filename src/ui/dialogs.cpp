#include "dialogs.h"

#include "folder_handler.h"
#include "ui/colour_chooser.h"
#include "ui/summary_box.h"
#include "window_texts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace tolvane {

void QtDialogs::error(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::critical(parent, title, message);
}

void QtDialogs::info(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::information(parent, title, message);
}

bool QtDialogs::ask_yes_no(QWidget* parent, const QString& title, const QString& question) {
    return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<QString> QtDialogs::ask_text(QWidget* parent, const QString& title,
                                           const QString& prompt) {
    const std::unique_ptr<QInputDialog> dialog = text_dialog(parent, title, prompt);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->textValue();
}

std::unique_ptr<QInputDialog> text_dialog(QWidget* parent, const QString& title,
                                          const QString& prompt) {
    auto dialog = std::make_unique<QInputDialog>(parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(prompt);
    dialog->setInputMode(QInputDialog::TextInput);
    widen_for_title(*dialog);
    return dialog;
}

void widen_for_title(QInputDialog& dialog) {
    // The window manager draws the title in a bold face beside an icon and three buttons, and
    // cuts it short in a window narrower than that; a text dialog would be. Its layout sets its
    // size from its controls, so the field is the one widened.
    QFont bold = dialog.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int title_bar = metrics.horizontalAdvance(dialog.windowTitle()) + 8 * metrics.height();
    const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
    if (auto* field = dialog.findChild<QLineEdit*>())
        field->setMinimumWidth(
            std::max(field->minimumWidth(), title_bar - margins.left() - margins.right()));
}

QString QtDialogs::choose_folder(QWidget* parent, const QString& title,
                                 const QString& start_folder) {
    return QFileDialog::getExistingDirectory(parent, title, start_folder);
}

QString QtDialogs::choose_save_file(QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, QString(), filter);
}

std::optional<QColor> QtDialogs::choose_colour(QWidget* parent, const QString& title,
                                               const QColor& initial) {
    return system_colour_chooser(parent, title, initial);
}

SummaryChoice QtDialogs::summary(QWidget* parent, const SummaryContent& content) {
    SummaryBox box(parent, content);
    if (content.take_keyboard)
        box.exec();
    else
        box.wait_without_taking_keyboard();
    return box.open_folder_chosen() ? SummaryChoice::open_folder : SummaryChoice::close;
}

void QtDialogs::open_folder(QWidget* parent, const QString& path) {
    // xdg-open starts whatever claims folders, even Tolvane (a second window on the folder), and
    // says nothing when nothing does: ask first, so the user learns why no folder appears. The
    // answer comes back later, the window answering clicks meanwhile.
    QObject* context = parent ? static_cast<QObject*>(parent) : QCoreApplication::instance();
    // The lambda runs after this method has returned, so it holds its own copy of the path.
    query_folder_handler(context, [parent, path](std::optional<QString> desktop_id) {
        std::optional<QString> why_not =
            folder_not_opened_text(judge_folder_handler(desktop_id), path);
        // The folder is tried only when the judgement gave no text: "org.tolvane.Tolvane.desktop"
        // yields one, so openUrl() is skipped, while an unknown handler yields none. A refused
        // attempt is reported like a missing handler.
        if (!why_not && !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            why_not = folder_not_opened_text(FolderHandler::none, path);
        if (!why_not)
            return;
        QMessageBox box(QMessageBox::Information, tq("open_folder"), *why_not, QMessageBox::Ok,
                        parent);
        // The path is there to be copied; a name with "<" is not markup.
        box.setTextFormat(Qt::PlainText);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        box.exec();
    });
}

}  // namespace tolvane
