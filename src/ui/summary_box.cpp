/*
 * Shows how a run ended: an icon and message, the failures if there are any, and buttons for what
 * can be done next. The constructor lays out only the parts whose content is given.
 * wait_without_taking_keyboard then shows the box and returns once it is closed, blocking the
 * window behind by hand meanwhile. Choosing the output folder only sets a flag and closes the box,
 * which leaves the opening itself to other code.
 */
#include "summary_box.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tolvane {
namespace {

// Tall enough to read a dozen failures without scrolling.
constexpr int ERROR_LINES_SHOWN = 12;

}  // namespace

SummaryBox::SummaryBox(QWidget* parent, const SummaryContent& content) : QDialog(parent) {
    setWindowTitle(content.title);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    const QStyle::StandardPixmap kind =
        content.warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    const int icon_size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(kind, nullptr, this).pixmap(icon_size, icon_size));
    icon->setAlignment(Qt::AlignTop);
    icon->setObjectName(content.warning ? "warning" : "information");
    top->addWidget(icon);
    auto* message = new QLabel(content.message, this);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setWordWrap(true);
    top->addWidget(message, 1);
    layout->addLayout(top);

    // After everything the counts and the errors say, beside the buttons.
    auto* bottom = new QHBoxLayout;
    // Without a time the row holds the buttons alone.
    if (!content.time_taken.isEmpty()) {
        time_taken_ = new QLabel(content.time_taken, this);
        time_taken_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bottom->addWidget(time_taken_);
    }
    auto* buttons = new QDialogButtonBox(this);
    if (!content.error_lines.isEmpty()) {
        error_area_ = new QPlainTextEdit(this);
        error_area_->setReadOnly(true);
        // Each failure keeps to one line, so a long one scrolls sideways; the height below counts
        // on that.
        error_area_->setLineWrapMode(QPlainTextEdit::NoWrap);
        error_area_->setPlainText(content.error_lines.join('\n'));
        const QMargins frame = error_area_->contentsMargins();
        error_area_->setMinimumHeight(error_area_->fontMetrics().lineSpacing() * ERROR_LINES_SHOWN +
                                      2 * int(error_area_->document()->documentMargin()) +
                                      frame.top() + frame.bottom());
        // An error line of 100 characters shows whole, where the screen has room for it.
        const QMargins margins = error_area_->contentsMargins();
        int width = error_area_->fontMetrics().horizontalAdvance(QString(100, QLatin1Char('x'))) +
                    2 * int(error_area_->document()->documentMargin()) + margins.left() +
                    margins.right() +
                    style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, error_area_);
        // At most nine tenths of the screen's usable width: 900 pixels where 1000 are available.
        // Without a parent the primary screen decides.
        if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
            width = std::min(width, screen->availableGeometry().width() * 9 / 10);
        error_area_->setMinimumWidth(width);
        layout->addWidget(error_area_, 1);
        copy_button_ = buttons->addButton(content.copy_label, QDialogButtonBox::ActionRole);
        // The handler holds its own copy of the text, as `content` is only a reference that may be
        // gone when the button is clicked.
        const QString all = content.error_lines.join('\n');
        connect(copy_button_, &QPushButton::clicked, this,
                [all] { QGuiApplication::clipboard()->setText(all); });
    }
    if (!content.open_folder_label.isEmpty()) {
        open_folder_button_ =
            buttons->addButton(content.open_folder_label, QDialogButtonBox::ActionRole);
        connect(open_folder_button_, &QPushButton::clicked, this, [this] {
            // Set before accept, so that code told of the closing already finds the choice made.
            open_folder_chosen_ = true;
            accept();
        });
    }
    // Needs both a label and something to call. The box stays open after saving, and passes itself
    // to the call.
    if (!content.save_report_label.isEmpty() && content.save_report) {
        save_report_button_ =
            buttons->addButton(content.save_report_label, QDialogButtonBox::ActionRole);
        connect(save_report_button_, &QPushButton::clicked, this,
                [this, save = content.save_report] { save(this); });
    }
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    // Enter closes the box when it has the keyboard.
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(buttons, 1);
    layout->addLayout(bottom);
}

// Waits in an event loop of its own rather than in exec, which would make the box modal. The
// window behind is disabled piece by piece, and what was disabled here is enabled again at the
// end.
void SummaryBox::wait_without_taking_keyboard() {
    // Has to be set before show, which reads it to decide whether the box takes the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The box is a child of the window behind: that window's other children and its shortcuts
    // are the ones disabled, as a modal box would block them.
    std::vector<QPointer<QWidget>> blocked;
    // Guarded pointers, since a widget or shortcut may be deleted while the loop below runs; its
    // pointer then turns null and is passed over.
    std::vector<QPointer<QShortcut>> blocked_keys;
    if (QWidget* behind = parentWidget()) {
        for (QWidget* child : behind->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Windows of their own, this box among them, stay usable. A child already disabled is
            // not recorded, so it is still disabled after the wait.
            if (child != this && !child->isWindow() && child->isEnabled()) {
                child->setEnabled(false);
                blocked.emplace_back(child);
            }
        }
        // This search goes through all levels, unlike the one above, and so also finds the box's
        // own shortcuts, which must keep working. One whose parent is not a widget counts as the
        // window's.
        for (QShortcut* key : behind->findChildren<QShortcut*>()) {
            const auto* owner = qobject_cast<QWidget*>(key->parent());
            const bool own = owner && (owner == this || isAncestorOf(owner));
            if (key->isEnabled() && !own) {
                key->setEnabled(false);
                blocked_keys.emplace_back(key);
            }
        }
    }
    QEventLoop closed;
    // Connected before the box shows, so that no closing is missed. Qt emits finished for accept
    // and reject alike, so Escape ends the wait too.
    connect(this, &QDialog::finished, &closed, &QEventLoop::quit);
    show();
    closed.exec();
    for (const QPointer<QWidget>& child : blocked) {
        if (child)
            child->setEnabled(true);
    }
    for (const QPointer<QShortcut>& key : blocked_keys) {
        if (key)
            key->setEnabled(true);
    }
}

}  // namespace tolvane
