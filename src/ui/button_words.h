#pragma once

#include <QLabel>

class QAbstractButton;
class QIcon;

namespace tolvane {

// The words of a check box or radio button shown beside it rather than on it: a click on them is
// a click on the button, and the button is named by them to a screen reader. For the choices that
// come once the window has no keyboard letter left for them; the Tab key reaches them.
class ButtonWords : public QLabel {
    Q_OBJECT
  public:
    ButtonWords(QAbstractButton* button, QWidget* parent);

    // The words, shown and said.
    void set_words(const QString& words);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QAbstractButton* button_;
};

// A sign ("+", an arrow) drawn in the button's text colour, for a button that shows no words.
QIcon sign_icon(const QString& sign, const QWidget* button);

}  // namespace tolvane
