#pragma once

#include <QByteArray>
#include <QString>

namespace tolvane {

// A file name's bytes as the program holds them (platform::command_arguments, platform::utf8_of)
// and the text a field shows for them. On POSIX systems the bytes are the system's own, in its
// encoding of file names, which may not hold them (then the text does not give the bytes back);
// on Windows they are UTF-8, from names that are text already.
QString file_name_text(const QByteArray& name);
QByteArray file_name_bytes(const QString& text);

}  // namespace tolvane
