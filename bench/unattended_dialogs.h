#pragma once

#include "ui/dialogs.h"

#include <QApplication>
#include <QString>

#include <functional>

namespace tolvane::bench {

// Dialogs for the benchmark programs: every question is answered at once as if cancelled, and the
// first box that ends a run (its summary, or an error or information box) is kept in `text` and
// calls `on_end`, which by default ends the event loop.
class UnattendedDialogs : public Dialogs {
  public:
    QString text;
    std::function<void()> on_end = [] { QApplication::quit(); };

    void error(QWidget*, const QString&, const QString& message) override { end(message); }
    void info(QWidget*, const QString&, const QString& message) override { end(message); }
    bool ask_yes_no(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString choose_folder(QWidget*, const QString&, const QString&) override { return {}; }
    QString choose_save_file(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QColor> choose_colour(QWidget*, const QString&, const QColor&) override {
        return std::nullopt;
    }
    SummaryChoice summary(QWidget*, const SummaryContent& content) override {
        end(content.message);
        return SummaryChoice::close;
    }
    void open_folder(QWidget*, const QString&) override {}

  private:
    void end(const QString& message) {
        text = message;
        if (on_end)
            on_end();
    }
};

}  // namespace tolvane::bench
