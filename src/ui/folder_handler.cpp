#include "folder_handler.h"

#include "window_texts.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace tolvane {

FolderHandler judge_folder_handler(const std::optional<QString>& desktop_id) {
    if (!desktop_id)
        return FolderHandler::unknown;
    QString name = desktop_id->trimmed();
    if (name.isEmpty())
        return FolderHandler::none;
    if (name.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive))
        name.chop(QStringLiteral(".desktop").size());
    // A desktop id's words are separated by dots (reverse DNS), dashes (a subfolder of
    // applications/, or a file manager's generated name) or underscores.
    static const QRegularExpression separators(QStringLiteral("[-._/]"));
    const QStringList words = name.split(separators, Qt::SkipEmptyParts);
    const bool named_after_us = words.contains(QStringLiteral("tolvane"), Qt::CaseInsensitive);
    return named_after_us ? FolderHandler::ourselves : FolderHandler::file_manager;
}

std::optional<QString> default_folder_handler(const QString& xdg_mime) {
    QProcess query;
    query.setProcessChannelMode(QProcess::SeparateChannels);
    query.start(xdg_mime, {QStringLiteral("query"), QStringLiteral("default"),
                           QStringLiteral("inode/directory")});
    // A shell script that reads a few small files: seconds mean something is wrong, and the
    // user is waiting on a click.
    constexpr int patience_ms = 5000;
    if (!query.waitForStarted(patience_ms))
        return std::nullopt;
    if (!query.waitForFinished(patience_ms)) {
        query.kill();
        query.waitForFinished(patience_ms);
        return std::nullopt;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return std::nullopt;
    const QString output = QString::fromLocal8Bit(query.readAllStandardOutput());
    return output.section(QLatin1Char('\n'), 0, 0).trimmed();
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
