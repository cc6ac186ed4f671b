// Measures how fast the preview follows the quality slider: the time from moving it until the new
// picture is shown, pause included (what the user waits for), and the render alone, from the end
// of the pause. Also reports the estimate's time for the folder.
//
//   tolvane-preview-window-bench IMAGE [ROUNDS] [let-go]
//
// IMAGE is previewed alone from a temporary folder, fit inside 1920x1080 as JPEG; the quality
// goes back and forth between 80 and 60, ROUNDS times (default 6). With "let-go", each change is
// a drag of the slider that is let go at once, which ends the pause. The benchmark's inputs
// (bench/make-inputs.sh) hold 6000x4000 photos.
#include "../unattended_dialogs.h"
#include "ui/main_window.h"
#include "ui/preview_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tolvane-preview-window-bench IMAGE [ROUNDS] [let-go]\n");
        return 2;
    }
    const fs::path image = fs::absolute(argv[1]);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 6;
    const bool let_go = argc > 3 && std::string(argv[3]) == "let-go";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    char pattern[] = "/tmp/tolvane-preview-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    qputenv("APPDATA", (folder / "settings").string().c_str());
    const fs::path src = folder / "src";
    fs::create_directories(src);

    QApplication app(argc, argv);
    if (!fs::exists(image)) {
        std::fprintf(stderr, "no such image: %s\n", image.c_str());
        return 2;
    }
    fs::create_symlink(image, src / image.filename());
    auto root = std::make_unique<QWidget>();
    tolvane::bench::UnattendedDialogs dialogs;
    auto* window = new tolvane::TolvaneApp(root.get(), dialogs, true);
    root->show();
    window->set_src_dir(QString::fromStdString(src.string()));
    static_cast<QRadioButton*>(window->w.at("rb_fit"))->click();
    static_cast<QRadioButton*>(window->w.at("fmt_jpg"))->click();
    auto* slider = static_cast<QSlider*>(window->w.at("sl_quality"));
    slider->setValue(80);
    window->show_preview();
    tolvane::PreviewWindow& preview = *window->preview();

    std::vector<double> total, render;
    QElapsedTimer since_change, since_pause;
    int round = -1;  // the first picture is the opening one
    QObject::connect(&preview, &tolvane::PreviewWindow::rendered, [&] {
        if (round >= 0) {
            total.push_back(since_change.nsecsElapsed() / 1e9);
            render.push_back(since_pause.nsecsElapsed() / 1e9);
            const auto& result = preview.shown_result();
            std::printf("quality %3d: %dx%d, %zu bytes, change -> picture %.3f s, render %.3f s\n",
                        slider->value(), result->width, result->height,
                        static_cast<size_t>(preview.shown_output_bytes()), total.back(),
                        render.back());
        }
        if (++round == rounds) {
            // The estimate starts once the picture is shown; let it finish too.
            return;
        }
        QTimer::singleShot(0, [&] {
            since_change.start();
            if (let_go) {
                slider->setSliderDown(true);
                slider->setValue(slider->value() == 80 ? 60 : 80);
                since_pause.start();
                slider->setSliderDown(false);
                return;
            }
            slider->setValue(slider->value() == 80 ? 60 : 80);
            // The pause is a single-shot timer of the window: its end is when the render starts.
            QTimer::singleShot(250, [&] { since_pause.start(); });
        });
    });
    QElapsedTimer since_estimate;
    QObject::connect(&preview, &tolvane::PreviewWindow::estimated, [&] {
        if (round < rounds)
            return;
        std::printf("estimate: %s\n", static_cast<QWidget*>(preview.w.at("lb_estimate"))
                                          ->property("text")
                                          .toString()
                                          .toStdString()
                                          .c_str());
        QApplication::quit();
    });
    const int status = app.exec();
    std::printf("median over %d changes: change -> picture %.3f s, render alone %.3f s\n",
                static_cast<int>(total.size()), median(total), median(render));
    root.reset();
    fs::remove_all(folder);
    return status;
}
