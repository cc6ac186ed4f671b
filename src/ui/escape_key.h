#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace tolvane {

// Escape, for one window: it first closes the popup that is open (a completion list, a list's
// entries, a menu), and then does nothing else; with no popup open it runs `act` when the key is
// meant for that window, and the key goes on to the control when `act` did not use it. Seen by
// the whole application before any control, so that no popup swallows the key and no shortcut
// takes it from a popup.
class EscapeKey : public QObject {
    Q_OBJECT
  public:
    // `act` returns whether it used the key.
    EscapeKey(QWidget* window, std::function<bool()> act);
    ~EscapeKey() override;

    // The completion list of a field, or a popup that Qt does not count as the active one.
    static bool close_open_popup();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    std::function<bool()> act_;
};

}  // namespace tolvane
