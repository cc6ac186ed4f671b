#pragma once

#include "scripted_dialogs.h"
#include "test_support.h"
#include "ui/main_window.h"
#include "ui/window_texts.h"

#include <gtest/gtest.h>
#include <vips/vips8>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QString>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

// Failure messages show texts as texts rather than as arrays of UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace tolvane::testing {

inline QString qpath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// The text field of a folder section ("f1", "f2").
inline QLineEdit* folder_field(TolvaneApp& a, const char* section) {
    return a.w.at(section)->findChild<QLineEdit*>();
}

// Presses a button of the window, as a click does.
inline void click(TolvaneApp& a, const char* button) {
    static_cast<QAbstractButton*>(a.w.at(button))->click();
}

// Chooses a language in the window's list as the user does: the list then reports it as
// activated.
inline void choose_language(TolvaneApp& a, const char* lang) {
    auto* lang_cb = static_cast<QComboBox*>(a.w.at("lang_cb"));
    lang_cb->setCurrentText(lang);
    Q_EMIT lang_cb->activated(lang_cb->currentIndex());
}

// `count` PNG images in `folder` ("img0.png"...), made if need be, each a grey of its own.
inline void make_images(const std::filesystem::path& folder, int count, int width = 40,
                        int height = 30) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3))
            .linear(1, 60 + i)
            .cast(VIPS_FORMAT_UCHAR)
            .pngsave((folder / ("img" + std::to_string(i) + ".png")).string().c_str());
    }
}

// A window of its own for each test, with its settings folder in a scratch folder and scripted
// dialogs; the language is English unless the test stores or detects another.
class WindowTest : public ::testing::Test {
  protected:
    TolvaneApp& open(bool dnd_available = true) {
        root = std::make_unique<QWidget>();
        app = new TolvaneApp(root.get(), dialogs, dnd_available);
        return *app;
    }

    // Runs the event loop until `done` holds or a few seconds pass.
    template <typename F>
    bool wait_until(F done, int milliseconds = 20000) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return true;
    }

    bool wait_for_summary() {
        return wait_until([&] { return !dialogs.of_kind("info").empty(); });
    }

    void store_settings(const std::string& content) const {
        std::filesystem::create_directories(settings_folder);
        write_file(settings_folder / "config.json", content);
    }

    std::string settings_file() const { return read_file(settings_folder / "config.json"); }

    TempDir scratch;
    ScopedEnv appdata{"APPDATA", scratch.path().string()};
    ScopedEnv locale{"LC_ALL", std::string("en_US.UTF-8")};
    std::filesystem::path settings_folder = scratch.path() / "Tolvane";
    ScriptedDialogs dialogs;
    std::unique_ptr<QWidget> root;
    TolvaneApp* app = nullptr;  // owned by root
};

}  // namespace tolvane::testing
