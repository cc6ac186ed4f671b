#include "folder_field.h"

#include "ui/window_texts.h"

#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace tolvane {

QCompleter* add_folder_completion(QLineEdit* field) {
    auto* completer = new QCompleter(field);
    auto* model = new QFileSystemModel(completer);
    model->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::AllDirs);
    // The whole file system, so that any absolute path completes.
    model->setRootPath(QString());
    completer->setModel(model);
    // The model reads a folder only when asked for it by path, and the completer alone walks down
    // one level per keystroke: a pasted or quickly typed path would find nothing. Asking for the
    // typed path's folder has it read on the model's thread; the completer offers it once there.
    QObject::connect(field, &QLineEdit::textChanged, model, [model](const QString& text) {
        if (QDir::isAbsolutePath(text))
            model->index(QFileInfo(text).path());
    });
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    completer->setCaseSensitivity(Qt::CaseInsensitive);
#else
    completer->setCaseSensitivity(Qt::CaseSensitive);
#endif
    field->setCompleter(completer);
    return completer;
}

RecentFoldersMenu::RecentFoldersMenu(QLineEdit* field, std::vector<std::string>& folders,
                                     std::function<void()> cleared, QObject* parent)
    : QObject(parent),
      field_(field),
      folders_(folders),
      cleared_(std::move(cleared)),
      button_(new QToolButton(field->parentWidget())),
      menu_(new QMenu(button_)) {
    button_->setArrowType(Qt::DownArrow);
    // The menu is shown without QToolButton's own popup, whose exec() would hold the caller.
    connect(button_, &QToolButton::clicked, this, [this] { open(); });
    field_->installEventFilter(this);
    list_changed();
}

void RecentFoldersMenu::list_changed() {
    button_->setEnabled(!folders_.empty());
}

void RecentFoldersMenu::apply_language() {
    button_->setToolTip(tq("recent_folders"));
    button_->setAccessibleName(tq("recent_folders"));
}

void RecentFoldersMenu::fill() {
    menu_->clear();
    for (const std::string& folder : folders_) {
        const QString path = QString::fromStdString(folder);
        if (!QFileInfo(path).isDir())
            continue;
        // A menu reads "&" as a keyboard mnemonic; the folder's name means it literally.
        QString shown = QDir::toNativeSeparators(path);
        QAction* action = menu_->addAction(shown.replace('&', "&&"));
        connect(action, &QAction::triggered, this, [this, path] {
            field_->setText(QDir::toNativeSeparators(path));
            field_->setFocus();
        });
    }
    if (!menu_->isEmpty())
        menu_->addSeparator();
    connect(menu_->addAction(tq("recent_clear")), &QAction::triggered, this, [this] {
        folders_.clear();
        list_changed();
        cleared_();
    });
}

void RecentFoldersMenu::open() {
    if (folders_.empty())
        return;
    fill();
    menu_->setMinimumWidth(field_->width());
    menu_->popup(field_->mapToGlobal(QPoint(0, field_->height())));
}

bool RecentFoldersMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier) {
            open();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tolvane
