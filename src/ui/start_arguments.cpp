#include "ui/start_arguments.h"

#include "core/control_escapes.h"
#include "platform/utf8_paths.h"
#include "ui/file_name_text.h"
#include "ui/main_window.h"
#include "ui/window_texts.h"

#include <QDir>
#include <QLabel>

#include <filesystem>
#include <optional>
#include <system_error>

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// Absolute and without ".", ".." or a trailing separator, as the field shows a folder.
fs::path cleaned(const fs::path& path) {
    std::error_code ec;
    fs::path clean = fs::absolute(path, ec).lexically_normal();
    if (clean.filename().empty() && clean != clean.root_path())
        clean = clean.parent_path();
    return clean;
}

// The folder the arguments name, worked out on their bytes, so that a name the system's
// decoding cannot hold is still found where it lies.
std::optional<fs::path> folder_named(const QList<QByteArray>& arguments) {
    if (arguments.isEmpty())
        return std::nullopt;
    std::error_code ec;
    if (arguments.size() == 1) {
        const fs::path only = platform::path_from_utf8(arguments.front().toStdString());
        if (!only.empty() && fs::is_directory(only, ec))
            return cleaned(only);
    }
    std::optional<fs::path> folder;
    for (const QByteArray& argument : arguments) {
        const fs::path file = platform::path_from_utf8(argument.toStdString());
        // The folder the name lies in, not where a link points: that is the folder the user saw.
        if (file.empty() || !fs::exists(file, ec) || fs::is_directory(file, ec))
            return std::nullopt;
        const fs::path parent = cleaned(file).parent_path();
        if (folder && parent != *folder)
            return std::nullopt;
        folder = parent;
    }
    return folder;
}

}  // namespace

StartFolder start_folder_from_arguments(const QList<QByteArray>& arguments) {
    const std::optional<fs::path> folder = folder_named(arguments);
    if (!folder)
        return {};
    const std::string name = platform::utf8_of(*folder);
    const QByteArray bytes = QByteArray::fromStdString(name);
    const QString text = file_name_text(bytes);
    // A text that does not encode back to the same bytes names another folder, or none.
    if (file_name_bytes(text) != bytes)
        return {{}, escape_controls(name)};
    return {QDir::toNativeSeparators(text), {}};
}

QString source_folder_from_arguments(const QStringList& arguments) {
    QList<QByteArray> bytes;
    for (const QString& argument : arguments)
        bytes << file_name_bytes(argument);
    return start_folder_from_arguments(bytes).folder;
}

void apply_start_arguments(TolvaneApp& app, const QList<QByteArray>& arguments) {
    const StartFolder start = start_folder_from_arguments(arguments);
    if (!start.folder.isEmpty())
        app.set_src_dir(start.folder);
    else if (!start.unusable_name.empty())
        app.status->setText(tq("start_folder_unusable", {{"name", start.unusable_name}}));
}

}  // namespace tolvane
