#include "ui/run_bar.h"
#include "core/batch_run.h"
#include "ui/run_time_text.h"
#include "ui/window_texts.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <chrono>

namespace tolvane {

RunBar::RunBar(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(0);

    auto* progress_area = new QVBoxLayout;
    progress_area->setContentsMargins(0, 4, 0, 4);
    progress = new QProgressBar(this);
    progress->setTextVisible(false);
    progress->setRange(0, 1);
    progress->setValue(0);
    // The bar spans the window; the times go at the right end of the status line under it.
    progress_area->addWidget(progress);
    auto* status_row = new QHBoxLayout;
    status = new QLabel(this);
    status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A long file name is cut at the window's edge rather than widening the window.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_row->addWidget(status, 1);
    time_label = new QLabel(this);
    status_row->addWidget(time_label);
    progress_area->addLayout(status_row);
    layout->addLayout(progress_area);

    // The start button, centred, and beside it the stop button, usable during a run only.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 8, 0, 0);
    start = new QPushButton(this);
    start->setObjectName("btn");
    start->setFont(accent_font(13));
    stop = new QPushButton(this);
    stop->setEnabled(false);
    bottom->addStretch();
    bottom->addWidget(start);
    bottom->addWidget(stop);
    bottom->addStretch();
    layout->addLayout(bottom);
}

void RunBar::retranslate(bool drops_taken) {
    start->setText(literal(tq("run")));
    stop->setText(literal(tq("stop")));
    status->setText(tq("ready") + (drops_taken ? QString() : tq("dnd_hint")));
    // As wide as the longest time it can show, so that the status beside it keeps its length.
    time_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    time_label->setFixedWidth(time_label->fontMetrics().horizontalAdvance(
                                  run_time_text(std::chrono::hours(10), std::chrono::hours(10))) +
                              4);
    progress->setAccessibleName(tq("acc_progress"));
    start->setToolTip(tq("tip_run"));
    stop->setToolTip(tq("tip_stop"));
}

void RunBar::show_failure_share(const RunReport& report) {
    QPalette palette = progress->style()->standardPalette();
    const int failed = static_cast<int>(report.failures.size());
    if (failed > 0) {
        const bool all = report.ok == 0 && report.skipped == 0;
        palette.setColor(QPalette::Highlight, QColor(all ? "#c62828" : "#e0a100"));
    }
    progress->setPalette(palette);
}

void RunBar::show_own_colour() {
    progress->setPalette(progress->style()->standardPalette());
}

void RunBar::add_keys(ControlMap& w) {
    w["progress"] = progress;
    w["status"] = status;
    w["lb_time"] = time_label;
    w["btn"] = start;
    w["btn_stop"] = stop;
}

}  // namespace tolvane
