#include "ui/colour_chooser.h"

#include <QWidget>

#include <string>

#include <windows.h>
// After windows.h, whose types it uses.
#include <commdlg.h>

namespace tolvane {
namespace {

// The box has no title of its own to give: it takes ours once it exists.
UINT_PTR CALLBACK take_title(HWND box, UINT message, WPARAM, LPARAM parameter) {
    if (message == WM_INITDIALOG) {
        const auto* choice = reinterpret_cast<const CHOOSECOLORW*>(parameter);
        ::SetWindowTextW(box, reinterpret_cast<const wchar_t*>(choice->lCustData));
    }
    return 0;  // the box handles every message itself
}

}  // namespace

std::optional<QColor> system_colour_chooser(QWidget* parent, const QString& title,
                                            const QColor& initial) {
    // The colours the user keeps in the box's own row, from one opening to the next.
    static COLORREF kept[16] = {
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    const std::wstring text = title.toStdWString();
    CHOOSECOLORW choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    choice.rgbResult = RGB(initial.red(), initial.green(), initial.blue());
    choice.lpCustColors = kept;
    choice.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR | CC_ENABLEHOOK;
    choice.lCustData = reinterpret_cast<LPARAM>(text.c_str());
    choice.lpfnHook = take_title;
    if (!::ChooseColorW(&choice))
        return std::nullopt;
    return QColor(GetRValue(choice.rgbResult), GetGValue(choice.rgbResult),
                  GetBValue(choice.rgbResult));
}

}  // namespace tolvane
