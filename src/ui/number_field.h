#pragma once

#include <QAbstractSpinBox>

namespace tolvane {

// A spin box that keeps exactly what is typed: no clamping, no rewriting of "12.7" or "abc". The
// text is read as a number only when a file needs it. The arrows step by 1 inside the range.
class NumberField : public QAbstractSpinBox {
    Q_OBJECT
  public:
    NumberField(int minimum, int maximum, int width_in_chars, QWidget* parent = nullptr);

    QString text_value() const;
    void set_text_value(const QString& text);

    void stepBy(int steps) override;
    // Every text is acceptable and left as it is.
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

  Q_SIGNALS:
    void text_value_changed(const QString& text);

  protected:
    StepEnabled stepEnabled() const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  private:
    int minimum_;
    int maximum_;
    int width_in_chars_;
};

}  // namespace tolvane
