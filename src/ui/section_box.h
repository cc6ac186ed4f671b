#pragma once

#include "core/control_escapes.h"

#include <QFont>
#include <QGroupBox>
#include <QString>

#include <iostream>
#include <map>
#include <string>

class QHBoxLayout;
class QVBoxLayout;

namespace tolvane {

// The window's controls by short keys, for the tests that reach them by the names they are known
// by; the code itself holds them as typed members.
using ControlMap = std::map<std::string, QWidget*>;

// The factor that makes a typographic point 1.3 pixels at 100 % display scaling; 1 when the user
// has a scaling of their own.
double& interface_font_scale();

// The font the given point size would have, bold, in "Helvetica Neue" where it exists.
QFont accent_font(double points);

// Buttons and section titles read "&" as a keyboard mnemonic; the texts mean it literally.
QString literal(const QString& text);

// The width of `chars` digits in the widget's font.
int char_width(const QWidget* widget, int chars);

// Runs one window action; a failure it does not handle itself ends the action, goes to standard
// error, and the window goes on.
template <typename F>
void guarded(const char* action, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        std::cerr << "tolvane: " << action << ": " << escape_controls(e.what()) << std::endl;
    }
}

// A titled section of the window: a bold title over rows of controls in the window's own font.
class SectionBox : public QGroupBox {
    Q_OBJECT
  public:
    explicit SectionBox(QWidget* parent);

  protected:
    QVBoxLayout* rows() const { return rows_; }
    // A row of controls, left to right, with `above_below` pixels above and below it.
    QHBoxLayout* add_row(int above_below);
    // Puts a control at the end of a row, in the window's own font rather than the title's.
    template <typename T>
    T* add(QHBoxLayout* row, T* control, int stretch = 0) {
        put(row, control, stretch);
        return control;
    }

  private:
    void put(QHBoxLayout* row, QWidget* control, int stretch);

    QVBoxLayout* rows_;
};

}  // namespace tolvane
