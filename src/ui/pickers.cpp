// Filling the folders and the background colour without typing: choosers, colour buttons and drops.
#include "texts/texts.h"
#include "ui/format_section.h"
#include "ui/main_window.h"
#include "ui/window_texts.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace tolvane {
namespace {

QString existing_folder_or_empty(const QString& text) {
    const QString path = text.trimmed();
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

// The folder a drop text names: the folder itself, or the folder holding the file; empty when it
// names nothing that exists.
QString folder_named_by(const QString& drop_text) {
    QString path = drop_text.trimmed();
    if (path.startsWith('{') && path.endsWith('}'))
        path = path.mid(1, path.size() - 2);
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (info.isDir())
        return path;
    // Qt's own path handling: on Windows a std::filesystem::path made from UTF-8 bytes is read in
    // the ANSI code page, which garbles or refuses names outside it.
    if (info.exists())
        return QDir::toNativeSeparators(info.path());
    return {};
}

}  // namespace

void TolvaneApp::_pick_src() {
    const QString folder =
        dialogs_.choose_folder(root, tq("dlg_src"), existing_folder_or_empty(src_dir()));
    if (!folder.isEmpty())
        set_src_dir(QDir::toNativeSeparators(folder));
}

void TolvaneApp::_pick_dst() {
    const QString folder =
        dialogs_.choose_folder(root, tq("dlg_dst"), existing_folder_or_empty(dst_dir()));
    if (!folder.isEmpty())
        set_dst_dir(QDir::toNativeSeparators(folder));
}

void TolvaneApp::_pick_color() {
    const auto colour = dialogs_.choose_colour(root, tq("dlg_color"),
                                               QColor(QString::fromStdString(settings.bg_color())));
    if (colour)
        _set_color(colour->name(QColor::HexRgb).toUpper());
}

void TolvaneApp::_set_color(const QString& color) {
    settings.set_bg_color(color.toStdString());
    format_->show_swatch();
    write_settings_file();
    job_changed();
}

void TolvaneApp::_on_drop(const QString& drop_text) {
    const QString folder = folder_named_by(drop_text);
    if (!folder.isEmpty())
        set_src_dir(folder);
}

QString TolvaneApp::drop_text_of(const QMimeData& mime) {
    if (mime.hasUrls()) {
        // Several items never name one folder.
        if (mime.urls().size() != 1)
            return {};
        QStringList paths;
        for (const QUrl& url : mime.urls()) {
            if (!url.isLocalFile())
                return {};
            const QString path = QDir::toNativeSeparators(url.toLocalFile());
            // Any blank, not only a space: the drop text is trimmed before use, and a name that
            // ends in a tab or a no-break space must keep it.
            const bool blanks =
                std::any_of(path.begin(), path.end(), [](QChar c) { return c.isSpace(); });
            paths << (blanks ? "{" + path + "}" : path);
        }
        return paths.join(' ');
    }
    return mime.hasText() ? mime.text() : QString();
}

bool TolvaneApp::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop &&
        type != QEvent::DragLeave)
        return false;
    // Drops anywhere on the window count, whatever control is under the pointer.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != root)
        return false;
    if (type == QEvent::DragLeave) {
        // Between two controls the next one's DragEnter follows at once, before any paint.
        show_drop_highlight(false);
        return false;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    const QString text = drop_text_of(*drop->mimeData());
    if (folder_named_by(text).isEmpty()) {
        show_drop_highlight(false);
        drop->ignore();
        return true;
    }
    // Taken as a copy where the source allows it: a source told "moved" might delete the item.
    if (drop->possibleActions() & Qt::CopyAction) {
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
    } else {
        drop->acceptProposedAction();
    }
    show_drop_highlight(type != QEvent::Drop);
    if (type == QEvent::Drop)
        _on_drop(text);
    return true;
}

void TolvaneApp::show_drop_highlight(bool shown) {
    if (!drop_highlight_) {
        // A frame over the whole window that the pointer goes through.
        auto* frame = new QFrame(root);
        frame->setObjectName("drop_highlight");
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        frame->setStyleSheet(
            "QFrame#drop_highlight { border: 3px solid palette(highlight); border-radius: 4px; }");
        frame->hide();
        w["drop_highlight"] = frame;
        drop_highlight_ = frame;
    }
    if (shown) {
        drop_highlight_->setGeometry(root->rect());
        drop_highlight_->raise();
    }
    drop_highlight_->setVisible(shown);
}

}  // namespace tolvane
