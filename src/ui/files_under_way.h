#pragma once

#include <QString>
#include <QStringList>

namespace tolvane {

// The files a run has begun to convert, in the order they began, for a status line that has no
// finished file to name yet: "[0/30] p01.jpg, p02.jpg, p03.jpg".
class FilesUnderWay {
  public:
    // A file converted again (to learn its own error text) stays in its place.
    void started(const QString& name);
    void finished(const QString& name);
    void clear() { names_.clear(); }
    const QStringList& names() const { return names_; }

    // The count of none finished out of `total`, then the files under way, if any.
    QString status_text(int total) const;

  private:
    QStringList names_;
};

}  // namespace tolvane
