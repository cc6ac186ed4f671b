// Measures how fast the window lets go of a run: the time from pressing Stop until the window is
// idle again (its summary shown), or from closing the window until the program has ended, while a
// large image is being converted. Also checks that no temporary file is left behind.
//
//   tolvane-stop-bench stop|close IMAGE [SECONDS]
//
// IMAGE is converted (JPEG, 50 %) from a temporary folder; the stop or the close comes SECONDS
// (default 3) after the start, which must be before that image is done. When IMAGE does not
// exist, a 20000×20000 JPEG of smooth ramps and noise is made there first (about 30 s).
#include "../unattended_dialogs.h"
#include "ui/main_window.h"

#include <vips/vips8>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

void make_large_jpeg(const fs::path& path) {
    const int side = 20000;
    const vips::VImage xy = vips::VImage::xyz(side, side);
    (xy.extract_band(0) * (255.0 / side))
        .bandjoin(xy.extract_band(1) * (255.0 / side))
        .bandjoin(vips::VImage::gaussnoise(side, side, vips::VImage::option()->set("sigma", 20)))
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .jpegsave(path.c_str(), vips::VImage::option()->set("Q", 85));
}

bool has_temporary_files(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().rfind(".tolvane-", 0) == 0)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::string(argv[1]) != "stop" && std::string(argv[1]) != "close")) {
        std::fprintf(stderr, "usage: tolvane-stop-bench stop|close IMAGE [SECONDS]\n");
        return 2;
    }
    const bool close = std::string(argv[1]) == "close";
    const fs::path image = fs::absolute(argv[2]);
    const int delay_ms = static_cast<int>((argc > 3 ? std::atof(argv[3]) : 3.0) * 1000);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    char pattern[] = "/tmp/tolvane-stop-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    qputenv("APPDATA", (folder / "settings").string().c_str());
    const fs::path src = folder / "src";
    fs::create_directories(src);
    fs::create_symlink(image, src / image.filename());

    QApplication app(argc, argv);
    if (!fs::exists(image)) {
        if (VIPS_INIT(argv[0]) != 0)
            return 1;
        std::printf("making %s\n", image.c_str());
        make_large_jpeg(image);
    }
    auto root = std::make_unique<QWidget>();
    tolvane::bench::UnattendedDialogs dialogs;
    auto* window = new tolvane::TolvaneApp(root.get(), dialogs, true);
    root->show();
    window->set_src_dir(QString::fromStdString(src.string()));

    QElapsedTimer since_start, since_signal;
    dialogs.on_end = [&] {
        if (!since_signal.isValid()) {
            std::fprintf(stderr, "the image was done before the stop: use a larger one\n");
            QApplication::exit(1);
            return;
        }
        std::printf("stop -> idle: %.3f s\n", since_signal.nsecsElapsed() / 1e9);
        std::printf("summary: %s\n", dialogs.text.section('\n', 0, 0).toStdString().c_str());
        QApplication::exit(0);
    };
    QTimer::singleShot(0, [&] {
        since_start.start();
        window->start_flow();
    });
    QTimer::singleShot(delay_ms, [&] {
        since_signal.start();
        if (close) {
            root->close();  // the last window: the event loop ends
        } else {
            window->stop_flow();
        }
    });
    const int status = app.exec();
    root.reset();  // the window and its run go, as at the end of the program
    if (close)
        std::printf("close -> end: %.3f s\n", since_signal.nsecsElapsed() / 1e9);
    const bool leftovers = has_temporary_files(src / "resized");
    std::printf("temporary files left: %s\n", leftovers ? "yes" : "none");
    fs::remove_all(folder);
    return status != 0 || leftovers ? 1 : 0;
}
