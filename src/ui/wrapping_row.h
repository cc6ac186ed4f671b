#pragma once

#include <QLayout>
#include <QList>

namespace tolvane {

// Groups of controls side by side while the width holds them all, each group that does not fit
// going down onto a row of its own: a narrow window still shows every control whole. A group
// that grows horizontally takes what its row leaves; the others keep their natural width.
class WrappingRow : public QLayout {
  public:
    explicit WrappingRow(int spacing);
    ~WrappingRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

  private:
    // Lays the groups out in `rect` (or only measures), returning the height they take.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items_;
};

}  // namespace tolvane
