#pragma once

#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::testing {

// Dialogs that answer from a script. Every dialog shown is recorded; one that asks for an answer
// the script does not hold fails the test and is answered as if cancelled, instead of blocking.
class ScriptedDialogs : public Dialogs {
  public:
    struct Call {
        std::string kind;  // "error", "info", "yes_no", "text", "folder", "save_file", "colour",
                           // "open_folder"
        QString title;
        QString text;               // the message, prompt, start folder or initial colour
        QString details = {};       // a summary's details area
        QString button = {};        // a summary's extra button
        bool warning = false;       // a summary's warning icon
        QString time_taken = {};    // a summary's line under the message
        bool take_keyboard = true;  // a summary shown as the user's program of the moment
    };

    std::deque<bool> yes_no;
    std::deque<std::optional<QString>> texts;
    std::deque<QString> folders;
    std::deque<QString> save_files;
    std::deque<std::optional<QColor>> colours;
    // Summaries are closed unless the script says otherwise.
    std::deque<SummaryChoice> summary_choices;
    // Called as a summary is shown, at the very moment the run's end is handled.
    std::function<void()> on_summary;
    // The last summary shown, whole: its buttons' actions can be pressed from there.
    SummaryContent last_summary;
    std::vector<Call> calls;

    std::vector<Call> of_kind(const std::string& kind) const {
        std::vector<Call> out;
        for (const Call& c : calls) {
            if (c.kind == kind)
                out.push_back(c);
        }
        return out;
    }

    void error(QWidget*, const QString& title, const QString& message) override {
        calls.push_back({"error", title, message});
    }
    void info(QWidget*, const QString& title, const QString& message) override {
        calls.push_back({"info", title, message});
    }
    bool ask_yes_no(QWidget*, const QString& title, const QString& question) override {
        calls.push_back({"yes_no", title, question});
        return next(yes_no, false, "yes/no question");
    }
    std::optional<QString> ask_text(QWidget*, const QString& title,
                                    const QString& prompt) override {
        calls.push_back({"text", title, prompt});
        return next(texts, std::optional<QString>{}, "text input");
    }
    QString choose_folder(QWidget*, const QString& title, const QString& start) override {
        calls.push_back({"folder", title, start});
        return next(folders, QString{}, "folder chooser");
    }
    QString choose_save_file(QWidget*, const QString& title, const QString& filter) override {
        calls.push_back({"save_file", title, filter});
        return next(save_files, QString{}, "file chooser");
    }
    std::optional<QColor> choose_colour(QWidget*, const QString& title,
                                        const QColor& initial) override {
        calls.push_back({"colour", title, initial.name(QColor::HexRgb)});
        return next(colours, std::optional<QColor>{}, "colour chooser");
    }

    // A summary is recorded as an information box, with its error lines, button and icon.
    SummaryChoice summary(QWidget*, const SummaryContent& content) override {
        calls.push_back({"info", content.title, content.message, content.error_lines.join("\n"),
                         content.open_folder_label, content.warning, content.time_taken,
                         content.take_keyboard});
        last_summary = content;
        if (on_summary)
            on_summary();
        if (summary_choices.empty())
            return SummaryChoice::close;
        const SummaryChoice choice = summary_choices.front();
        summary_choices.pop_front();
        return choice;
    }
    void open_folder(QWidget*, const QString& path) override {
        calls.push_back({"open_folder", {}, path});
    }

  private:
    template <typename T>
    T next(std::deque<T>& answers, T cancelled, const char* what) {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected " << what << ": " << calls.back().title.toStdString();
            return cancelled;
        }
        // The scripted answer is swapped into the parameter and returned from there: with a local
        // copy GCC 12 wrongly warns that a std::optional<QString> may be read uninitialised.
        std::swap(cancelled, answers.front());
        answers.pop_front();
        return cancelled;
    }
};

}  // namespace tolvane::testing
