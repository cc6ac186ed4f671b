#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QCompleter;
class QLineEdit;
class QMenu;
class QToolButton;

namespace tolvane {

// Completion of folder names while a folder field is typed into: folders only, letter case as
// the platform's file system treats it. The folders are read on the file system model's own
// thread, so a slow disk never holds the window.
QCompleter* add_folder_completion(QLineEdit* field);

// The drop-down of recent folders beside a folder field: newest first, folders that are gone left
// out, "Clear the list" at the end. Alt+Down in the field opens it as well.
class RecentFoldersMenu : public QObject {
    Q_OBJECT
  public:
    // `folders` is the list offered and cleared, owned by the caller and outliving the menu;
    // `cleared` runs after the user emptied it.
    RecentFoldersMenu(QLineEdit* field, std::vector<std::string>& folders,
                      std::function<void()> cleared, QObject* parent);

    // The button to put beside the field.
    QToolButton* button() const { return button_; }
    QMenu* menu() const { return menu_; }

    // Fills the menu and shows it under the field, without waiting for a choice.
    void open();
    // The button can open something only when the list holds a folder.
    void list_changed();
    void apply_language();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fill();

    QLineEdit* field_;
    std::vector<std::string>& folders_;
    std::function<void()> cleared_;
    QToolButton* button_;
    QMenu* menu_;
};

}  // namespace tolvane
