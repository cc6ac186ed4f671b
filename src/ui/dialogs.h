#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

class QInputDialog;

namespace tolvane {

enum class SummaryChoice { close, open_folder };

// What the box at the end of a run shows.
struct SummaryContent {
    QString title;
    QString message;            // the counts, the destination, and the heading of the errors
    QStringList error_lines;    // every failed file's line, in the order of the listing
    QString open_folder_label;  // no such button when empty: nothing was written
    QString copy_label;         // the button that puts the error lines on the clipboard
    bool warning = false;       // some files failed
    QString time_taken = {};    // a line under the message
    // A button that saves the run's report, left open for more; none when the label is empty.
    QString save_report_label = {};
    std::function<void(QWidget* box)> save_report = {};
    // False when the user is in another program by the end: the box comes up without taking the
    // keyboard from it.
    bool take_keyboard = true;
};

// Every modal dialog the window opens goes through here, so tests can script the answers.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual void error(QWidget* parent, const QString& title, const QString& message) = 0;
    virtual void info(QWidget* parent, const QString& title, const QString& message) = 0;
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& question) = 0;
    // Nothing when cancelled.
    virtual std::optional<QString> ask_text(QWidget* parent, const QString& title,
                                            const QString& prompt) = 0;
    // An empty text when cancelled.
    virtual QString choose_folder(QWidget* parent, const QString& title,
                                  const QString& start_folder) = 0;
    // The name of a file to write, under a filter such as "JSON report (*.json)"; an empty text
    // when cancelled.
    virtual QString choose_save_file(QWidget* parent, const QString& title,
                                     const QString& filter) = 0;
    // Nothing when cancelled.
    virtual std::optional<QColor> choose_colour(QWidget* parent, const QString& title,
                                                const QColor& initial) = 0;
    // The end of a run: a box with every error line once, in a selectable area that grows with
    // the box (none without errors), and a button that asks for the output folder.
    virtual SummaryChoice summary(QWidget* parent, const SummaryContent& content) = 0;
    // Shows a folder in the desktop's file manager; when no program would, or only Tolvane
    // itself, an information box says so and shows the path. Returns at once: the desktop is
    // asked without waiting, and the folder or the box follows its answer.
    virtual void open_folder(QWidget* parent, const QString& path) = 0;
};

// The dialog ask_text shows, not yet shown.
std::unique_ptr<QInputDialog> text_dialog(QWidget* parent, const QString& title,
                                          const QString& prompt);
// Makes a text dialog at least as wide as its title needs in the window manager's title bar, so
// that the title shows whole.
void widen_for_title(QInputDialog& dialog);

// The system's own dialogs.
class QtDialogs : public Dialogs {
  public:
    void error(QWidget* parent, const QString& title, const QString& message) override;
    void info(QWidget* parent, const QString& title, const QString& message) override;
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& question) override;
    std::optional<QString> ask_text(QWidget* parent, const QString& title,
                                    const QString& prompt) override;
    QString choose_folder(QWidget* parent, const QString& title,
                          const QString& start_folder) override;
    QString choose_save_file(QWidget* parent, const QString& title, const QString& filter) override;
    std::optional<QColor> choose_colour(QWidget* parent, const QString& title,
                                        const QColor& initial) override;
    SummaryChoice summary(QWidget* parent, const SummaryContent& content) override;
    void open_folder(QWidget* parent, const QString& path) override;
};

}  // namespace tolvane
