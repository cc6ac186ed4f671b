#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QRadioButton;
class QToolButton;

namespace tolvane {

// Where "fill" cuts: nine buttons laid out as the part of the image they keep, and the two
// choices that look at the pixels instead. One of them is always chosen; the grid and the pair
// are one stop each for the Tab key, the arrow keys moving inside them.
class AnchorPicker : public QWidget {
    Q_OBJECT
  public:
    explicit AnchorPicker(QWidget* parent = nullptr);

    // One of fill_anchor_names(); another text leaves the choice as it is.
    std::string anchor() const;
    void set_anchor(const std::string& name);

    // Texts, tooltips and the names a screen reader says, in the current language.
    void retranslate();

    // Every choice, in the order of fill_anchor_names(): for tests and for the window's
    // keyboard letters.
    QAbstractButton* button_of(const std::string& name) const;
    QLabel* label() const { return label_; }
    const std::vector<QRadioButton*>& pixel_choices() const { return pixel_choices_; }

  Q_SIGNALS:
    void anchor_changed(const std::string& name);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Only the chosen button of the grid, or its centre, and of the pair, or its first, takes
    // the Tab key.
    void follow_choice();

    QLabel* label_ = nullptr;
    QButtonGroup* group_ = nullptr;
    std::vector<QToolButton*> grid_;  // row by row, from the top left
    std::vector<QRadioButton*> pixel_choices_;
};

// The part kept as the resize section shows it, in one line: its name, and a button that opens the
// picker under it. A click on a choice, Return or Escape closes the picker; the arrow keys choose
// as they move.
class AnchorChooser : public QWidget {
    Q_OBJECT
  public:
    explicit AnchorChooser(QWidget* parent = nullptr);
    ~AnchorChooser() override;

    std::string anchor() const { return picker_->anchor(); }
    void set_anchor(const std::string& name) { picker_->set_anchor(name); }
    void retranslate();

    QLabel* label() const { return label_; }
    QLabel* choice() const { return choice_; }
    QToolButton* button() const { return button_; }
    QWidget* popup() const { return popup_; }
    AnchorPicker* picker() const { return picker_; }

  Q_SIGNALS:
    void anchor_changed(const std::string& name);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void open_picker();
    void show_choice();

    QLabel* label_ = nullptr;
    QLabel* choice_ = nullptr;
    QToolButton* button_ = nullptr;
    QWidget* popup_ = nullptr;
    AnchorPicker* picker_ = nullptr;
};

}  // namespace tolvane
