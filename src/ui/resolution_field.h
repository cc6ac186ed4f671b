#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace tolvane {

class NumberField;

// "Resolution": the dots per inch written into each output, empty for none. A text that is no
// resolution is framed in red with a line under it at once; the window refuses a start with it.
class ResolutionField : public QWidget {
    Q_OBJECT
  public:
    explicit ResolutionField(QWidget* parent = nullptr);

    // The text as typed: empty, or read by parse_dpi.
    QString text_value() const;
    void set_text_value(const QString& text);
    // Empty, or a text parse_dpi reads.
    bool usable() const;
    // Why it is not: the line under the field.
    QString unusable_text() const;

    void retranslate();

    QLabel* label() const { return label_; }
    NumberField* field() const { return field_; }
    QLabel* unit() const { return unit_; }
    QLabel* warning() const { return warning_; }

  Q_SIGNALS:
    void text_value_changed(const QString& text);

  private:
    void show_warning();

    QLabel* label_ = nullptr;
    NumberField* field_ = nullptr;
    QLabel* unit_ = nullptr;
    QLabel* warning_ = nullptr;
};

}  // namespace tolvane
