/*
 * Finds out which program the desktop starts for folders and decides whether handing it one makes
 * sense. A query runs xdg-mime as a child process and passes its first output line, or nothing on
 * failure, to a callback. The judgement sorts that name into a handler kind, and the last function
 * turns the kind into a text or into leave to try.
 */
#include "folder_handler.h"

#include "window_texts.h"

#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace tolvane {

FolderHandler judge_folder_handler(const std::optional<QString>& desktop_id) {
    if (!desktop_id)
        return FolderHandler::unknown;
    // An empty name is a real answer, that no program is set, unlike the missing one above.
    QString name = desktop_id->trimmed();
    if (name.isEmpty())
        return FolderHandler::none;
    if (name.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive))
        name.chop(QStringLiteral(".desktop").size());
    // A desktop id's words are separated by dots (reverse DNS), dashes (a subfolder of
    // applications/, or a file manager's generated name) or underscores.
    static const QRegularExpression separators(QStringLiteral("[-._/]"));
    // Whole words are compared: "userapp-tolvane-AB12CD.desktop" gives userapp, tolvane and
    // AB12CD, so it is ours, while "tolvanes.desktop" is another program.
    const QStringList words = name.split(separators, Qt::SkipEmptyParts);
    const bool named_after_us = words.contains(QStringLiteral("tolvane"), Qt::CaseInsensitive);
    return named_after_us ? FolderHandler::ourselves : FolderHandler::file_manager;
}

void query_folder_handler(QObject* context, std::function<void(std::optional<QString>)> answer,
                          const QString& xdg_mime) {
    auto* query = new QProcess(context);
    query->setProcessChannelMode(QProcess::SeparateChannels);
    // Answered once, whichever of the end, a failure to start or the patience comes first.
    auto pending = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(answer));
    const auto reply = [query, pending](std::optional<QString> desktop_id) {
        if (!*pending)
            return;
        // The shared callback is emptied before it is called, because it may run an event loop of
        // its own (a message box does) in which the timer or the process signals again.
        const auto call = std::move(*pending);
        *pending = nullptr;
        // Deleted later, since this runs inside a signal of the process or of its child timer.
        query->deleteLater();
        call(desktop_id);
    };
    QObject::connect(
        query, &QProcess::finished, query, [query, reply](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0)
                return reply(std::nullopt);
            const QString output = QString::fromLocal8Bit(query->readAllStandardOutput());
            reply(output.section(QLatin1Char('\n'), 0, 0).trimmed());
        });
    QObject::connect(query, &QProcess::errorOccurred, query, [reply](QProcess::ProcessError error) {
        // Other errors are left to the handlers above and below: a crash also emits finished, a
        // failed start does not.
        if (error == QProcess::FailedToStart)
            reply(std::nullopt);
    });
    // A shell script that reads a few small files: seconds mean something is wrong.
    constexpr int patience_ms = 5000;
    auto* patience = new QTimer(query);
    patience->setSingleShot(true);
    QObject::connect(patience, &QTimer::timeout, query, [query, reply] {
        query->kill();
        reply(std::nullopt);
    });
    patience->start(patience_ms);
    query->start(xdg_mime, {QStringLiteral("query"), QStringLiteral("default"),
                            QStringLiteral("inode/directory")});
}

std::optional<QString> default_folder_handler(const QString& xdg_mime) {
    QEventLoop loop;
    std::optional<QString> result;
    bool answered = false;
    query_folder_handler(
        &loop,
        [&](std::optional<QString> desktop_id) {
            result = std::move(desktop_id);
            answered = true;
            loop.quit();
        },
        xdg_mime);
    // quit() has no effect on a loop that is not running yet, so after an early answer exec()
    // would wait forever.
    if (!answered)
        loop.exec();
    return result;
}

std::optional<QString> folder_not_opened_text(FolderHandler handler, const QString& path) {
    switch (handler) {
        case FolderHandler::none:
            return tq("open_folder_none", {{"path", path.toStdString()}});
        case FolderHandler::ourselves:
            return tq("open_folder_self", {{"path", path.toStdString()}});
        case FolderHandler::file_manager:
        case FolderHandler::unknown:
            break;
    }
    return std::nullopt;
}

}  // namespace tolvane
