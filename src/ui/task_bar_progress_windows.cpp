/*
 * Shows a run's progress on the task bar button of the top-level window that holds the given
 * widget. The constructor starts COM and asks the shell for its task bar object; when that fails
 * the pointer stays null, and show and clear then only keep the values the tests read.
 */
#include "ui/task_bar_progress.h"

#include <algorithm>

#include <shobjidl.h>
#include <windows.h>

namespace tolvane {

// The task bar button's own progress (green, red once files failed), through the shell's
// ITaskbarList3.
struct TaskBarProgress::System {
    ITaskbarList3* list = nullptr;
    bool com_started = false;
};

TaskBarProgress::TaskBarProgress(QWidget* window) : window_(window), system_(new System) {
    // Success includes S_FALSE, for COM already started on this thread, which must be paired with
    // CoUninitialize as well.
    system_->com_started = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    void* list = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_ITaskbarList3, &list))) {
        system_->list = static_cast<ITaskbarList3*>(list);
        if (FAILED(system_->list->HrInit())) {
            system_->list->Release();
            system_->list = nullptr;
        }
    }
}

TaskBarProgress::~TaskBarProgress() {
    if (system_->list) {
        // Asks the window for its handle, so the window must outlive this object.
        clear();
        system_->list->Release();
    }
    // Only after the release above: the object may not be used once COM has ended.
    if (system_->com_started)
        ::CoUninitialize();
    delete system_;
}

void TaskBarProgress::show(double share, bool failing) {
    shown_share_ = std::clamp(share, 0.0, 1.0);
    shown_failing_ = failing;
    if (!system_->list || !window_)
        return;
    const HWND button = reinterpret_cast<HWND>(window_->window()->winId());
    system_->list->SetProgressState(button, failing ? TBPF_ERROR : TBPF_NORMAL);
    // In thousandths, cut down: a share of 0.1234 becomes 123 of 1000.
    system_->list->SetProgressValue(button, ULONGLONG(shown_share_ * 1000), 1000);
}

void TaskBarProgress::clear() {
    shown_share_ = -1;
    shown_failing_ = false;
    if (!system_->list || !window_)
        return;
    system_->list->SetProgressState(reinterpret_cast<HWND>(window_->window()->winId()),
                                    TBPF_NOPROGRESS);
}

}  // namespace tolvane
