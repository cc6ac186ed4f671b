/*
 * Lays groups of controls out in rows, starting a new row when the next group would pass the
 * width. The same routine, arrange, measures for heightForWidth and places for setGeometry, so the
 * height promised for a width is the height then used. Items that are empty, such as hidden
 * widgets, stay in the list but take neither room nor gap. The layout owns its items until takeAt
 * hands them out.
 */
#include "wrapping_row.h"

#include <QWidget>

#include <algorithm>

namespace tolvane {

WrappingRow::WrappingRow(int spacing) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

WrappingRow::~WrappingRow() {
    // takeAt gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingRow::addItem(QLayoutItem* item) {
    items_.append(item);
}

int WrappingRow::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* WrappingRow::itemAt(int index) const {
    // An index out of range gives null, by which Qt's loops over a layout find its end.
    return items_.value(index);
}

QLayoutItem* WrappingRow::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations WrappingRow::expandingDirections() const {
    return Qt::Horizontal;
}

bool WrappingRow::hasHeightForWidth() const {
    return true;
}

int WrappingRow::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // The height of 0 does no harm: arrange reads only the rectangle's corner and width.
    return arrange(QRect(0, 0, width, 0).marginsRemoved(m), false) + m.top() + m.bottom();
}

QSize WrappingRow::minimumSize() const {
    // Each group alone on its row: the widest of them.
    QSize least;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty())
            least = least.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return least.grownBy(m);
}

QSize WrappingRow::sizeHint() const {
    // All the groups on one row.
    QSize hint;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        hint = QSize(hint.width() + size.width(), std::max(hint.height(), size.height()));
        ++shown;
    }
    // Gaps lie between groups only: three groups at a spacing of 6 add 12. With none shown the
    // count would be -1, hence the max.
    hint.rwidth() += std::max(0, shown - 1) * spacing();
    return hint.grownBy(contentsMargins());
}

void WrappingRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int WrappingRow::arrange(const QRect& rect, bool place) const {
    const int gap = spacing();
    int top = rect.top();
    QList<QLayoutItem*> row;
    int row_width = 0;
    // One row: the room it leaves goes to its growing groups, shared equally.
    const auto finish_row = [&] {
        if (row.isEmpty())
            return;
        int height = 0;
        int growing = 0;
        for (const QLayoutItem* item : row) {
            height = std::max(height, item->sizeHint().height());
            if (item->expandingDirections() & Qt::Horizontal)
                ++growing;
        }
        if (place) {
            const int spare = std::max(0, rect.width() - row_width);
            int x = rect.left();
            int given = 0;
            for (QLayoutItem* item : row) {
                int width = std::max(item->sizeHint().width(), item->minimumSize().width());
                if (growing > 0 && (item->expandingDirections() & Qt::Horizontal)) {
                    // The pixels left by the division go one each to the first growing groups: 10
                    // spare among 3 gives 4, 3 and 3.
                    const int share = spare / growing + (given < spare % growing ? 1 : 0);
                    ++given;
                    width += share;
                }
                // Alone and still too wide: the row's width, down to the group's least.
                if (row.size() == 1)
                    width = std::max(item->minimumSize().width(), std::min(width, rect.width()));
                item->setGeometry(QRect(x, top, width, height));
                x += width + gap;
            }
        }
        top += height + gap;
        row.clear();
        row_width = 0;
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const int width = std::max(item->sizeHint().width(), item->minimumSize().width());
        // With a width of 100 and a gap of 10, groups of 40 and 50 need exactly 100 and share a
        // row; one of 30 after them would need 140 and goes below.
        const int needed = row.isEmpty() ? width : row_width + gap + width;
        if (!row.isEmpty() && needed > rect.width())
            finish_row();
        // Worked out anew, since finish_row may just have emptied the row.
        row_width = row.isEmpty() ? width : row_width + gap + width;
        row.append(item);
    }
    finish_row();
    // Each row added a gap below itself, so the last one is taken off; without rows that would
    // give a negative height.
    return std::max(0, top - rect.top() - gap);
}

}  // namespace tolvane
