#include "dialogs.h"

#include "ui/summary_box.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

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
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, {}, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtDialogs::choose_folder(QWidget* parent, const QString& title,
                                 const QString& start_folder) {
    return QFileDialog::getExistingDirectory(parent, title, start_folder);
}

std::optional<QColor> QtDialogs::choose_colour(QWidget* parent, const QString& title,
                                               const QColor& initial) {
    const QColor colour = QColorDialog::getColor(initial, parent, title);
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

SummaryChoice QtDialogs::summary(QWidget* parent, const SummaryContent& content) {
    SummaryBox box(parent, content);
    box.exec();
    return box.open_folder_chosen() ? SummaryChoice::open_folder : SummaryChoice::close;
}

void QtDialogs::open_folder(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace tolvane
