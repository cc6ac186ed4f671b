/*
 * Converts file names between bytes and text using Qt's file name encoding.
 */
#include "ui/file_name_text.h"

#include <QFile>

namespace tolvane {

QString file_name_text(const QByteArray& name) {
    return QFile::decodeName(name);
}

QByteArray file_name_bytes(const QString& text) {
    return QFile::encodeName(text);
}

}  // namespace tolvane
