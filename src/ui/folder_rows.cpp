// What the folder rows remember and tell: the recent folders beside each field, completion while
// typing, the images-found line under the source, and the window's size and "More options" from
// one start to the next (recent.json).
#include "ui/destination_section.h"
#include "ui/folder_field.h"
#include "ui/images_found_line.h"
#include "ui/main_window.h"
#include "ui/naming_section.h"
#include "ui/source_section.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace tolvane {
namespace {

// Writes the window's shape when it closes: sizes change often while dragging, a close once.
class OnClose : public QObject {
  public:
    OnClose(QWidget* window, std::function<void()> closing)
        : QObject(window), closing_(std::move(closing)) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched == parent())
            closing_();
        return false;
    }

  private:
    std::function<void()> closing_;
};

// The folder as it is remembered: absolute, without "." or ".." or a final separator.
std::string remembered(const QString& typed) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(typed.trimmed()).absoluteFilePath()))
        .toStdString();
}

}  // namespace

RecentFoldersMenu* TolvaneApp::recent_sources() const {
    return source_->recent;
}

RecentFoldersMenu* TolvaneApp::recent_destinations() const {
    return destination_->recent;
}

ImagesFoundLine* TolvaneApp::images_found() const {
    return source_->images_found;
}

// Once every control exists: the line listens to the source, the destination and the recursive
// choice, and the recent folders' texts follow the language.
void TolvaneApp::follow_folder_rows() {
    ImagesFoundLine* found = source_->images_found;
    connect(source_->field, &QLineEdit::textChanged, found, &ImagesFoundLine::set_source);
    connect(destination_->field, &QLineEdit::textChanged, found, &ImagesFoundLine::set_destination);
    found->set_recursive(naming_->recursive->isChecked());
    connect(naming_->recursive, &QCheckBox::toggled, found, &ImagesFoundLine::set_recursive);
    connect(naming_->more, &QToolButton::toggled, this,
            [this](bool open) { recent_.more_options_open = open; });
    new OnClose(root, [this] { save_recent_state(); });
}

void TolvaneApp::apply_recent_window_state() {
    if (recent_.more_options_open)
        naming_->more->setChecked(true);
    if (!recent_.window)
        return;
    // The screen may be smaller than when it was remembered; its frame stays on the screen.
    const QSize size(recent_.window->width, recent_.window->height);
    root->resize(size.boundedTo(room_.client()).expandedTo(root->minimumSize()));
}

void TolvaneApp::remember_run_folders(const QString& src, const QString& dst) {
    remember_folder(recent_.sources, remembered(src));
    // An empty destination is the default beside the source, not a folder the user chose.
    if (!dst.trimmed().isEmpty())
        remember_folder(recent_.destinations, remembered(dst));
    source_->recent->list_changed();
    destination_->recent->list_changed();
    save_recent_state();
}

void TolvaneApp::save_recent_state() {
    const QSize size =
        root->isMaximized() || root->isFullScreen() ? root->normalGeometry().size() : root->size();
    if (size.isValid())
        recent_.window = RecentState::Size{size.width(), size.height()};
    save_recent(recent_);
}

}  // namespace tolvane
