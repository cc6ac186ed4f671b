// Measures how responsive the window stays while a large folder converts: a 1 ms timer runs on the
// UI thread during the run, and the longest gap between its ticks is the longest time the window
// could not repaint or take input. Also reports the run's time and the process's peak memory.
//
//   tolvane-stall-bench [FILES]   (default 5000 small images, made in a temporary folder)
#include "../unattended_dialogs.h"
#include "ui/main_window.h"

#include <vips/vips8>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int files = argc > 1 ? std::stoi(argv[1]) : 5000;
    char pattern[] = "/tmp/tolvane-stall-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    qputenv("APPDATA", (folder / "settings").string().c_str());

    QApplication app(argc, argv);
    if (VIPS_INIT(argv[0]) != 0)
        return 1;
    const fs::path src = folder / "src";
    fs::create_directories(src);
    for (int i = 0; i < files; ++i) {
        vips::VImage::black(64, 48, vips::VImage::option()->set("bands", 3))
            .linear(1, i % 255)
            .cast(VIPS_FORMAT_UCHAR)
            .pngsave((src / ("img" + std::to_string(i) + ".png")).c_str());
    }

    QWidget root;
    tolvane::bench::UnattendedDialogs dialogs;
    auto* window = new tolvane::TolvaneApp(&root, dialogs, true);
    root.show();
    window->set_src_dir(QString::fromStdString(src.string()));

    std::vector<double> gaps;
    QElapsedTimer since_tick, run;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        gaps.push_back(since_tick.nsecsElapsed() / 1e6);
        since_tick.restart();
    });
    QTimer::singleShot(0, [&] {
        run.start();
        since_tick.start();
        ticker.start();
        window->start_flow();
    });
    app.exec();
    const double seconds = run.nsecsElapsed() / 1e9;
    ticker.stop();

    std::sort(gaps.begin(), gaps.end());
    const auto at = [&](double q) {
        return gaps.empty() ? 0.0 : gaps[size_t(q * (gaps.size() - 1))];
    };
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("files %d, run %.2f s, ticks %zu\n", files, seconds, gaps.size());
    std::printf("event loop gap: median %.2f ms, p99 %.2f ms, longest %.2f ms\n", at(0.5), at(0.99),
                gaps.empty() ? 0.0 : gaps.back());
    std::printf("peak memory %.0f MiB\n", usage.ru_maxrss / 1024.0);
    std::printf("summary: %s\n", dialogs.text.section('\n', 0, 0).toStdString().c_str());
    fs::remove_all(folder);
    return 0;
}
