/*
 * Lets the user pick which part of an image is kept: one of nine grid positions or one of two
 * choices named "attention" and "entropy". AnchorPicker puts all the buttons in one exclusive
 * group and stores each anchor name as a property on its button, so the group's checked button is
 * the only record of the choice. AnchorChooser shows that choice in a compact row and opens a
 * picker in a popup, passing the picker's signal on. Neither constructor sets texts, so
 * retranslate() has to run before the words appear.
 */
#include "anchor_picker.h"

#include "core/job_settings.h"
#include "ui/button_words.h"
#include "ui/mnemonics.h"
#include "ui/window_texts.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace tolvane {
namespace {

// The position in GRID also fixes the place on screen and the index into grid_, so entries can't
// be reordered without moving buttons.
struct GridCell {
    const char* anchor;
    const char* text_key;
    const char* arrow;  // what the button shows: where the part kept lies
};

// Row by row from the top left, as the part kept lies in the image.
constexpr GridCell GRID[] = {
    {"north-west", "anchor_north_west", "\u2196"}, {"north", "anchor_north", "\u2191"},
    {"north-east", "anchor_north_east", "\u2197"}, {"west", "anchor_west", "\u2190"},
    {"centre", "anchor_centre", "\u25cf"},         {"east", "anchor_east", "\u2192"},
    {"south-west", "anchor_south_west", "\u2199"}, {"south", "anchor_south", "\u2193"},
    {"south-east", "anchor_south_east", "\u2198"},
};
// Index of "centre" in GRID: row 1, column 1, so 1 * 3 + 1 = 4.
constexpr int CENTRE = 4;

struct PixelChoice {
    const char* anchor;
    const char* text_key;
    const char* tip_key;
};
// Same order as pixel_choices_, which retranslate() matches to this table by index.
constexpr PixelChoice PIXEL_CHOICES[] = {
    {"attention", "anchor_attention", "tip_anchor_attention"},
    {"entropy", "anchor_entropy", "tip_anchor_entropy"},
};

// Buttons and labels read "&" as a keyboard mnemonic; the texts mean it literally.
QString literal(QString text) {
    // Doubling makes Qt draw one "&": "A & B" becomes "A && B".
    return text.replace('&', "&&");
}

}  // namespace

AnchorPicker::AnchorPicker(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    label_ = new QLabel(this);
    layout->addWidget(label_, 0, Qt::AlignTop);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);

    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    for (int i = 0; i < int(std::size(GRID)); ++i) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        // The arrow, as an icon rather than as text: it is no word to take a keyboard letter
        // from, and a screen reader says the words of its name instead.
        button->setIcon(sign_icon(QString::fromUtf8(GRID[i].arrow), button));
        // The name travels with the button, so anchor(), button_of() and the signal need no table
        // lookup.
        button->setProperty("anchor", GRID[i].anchor);
        // Square, a little taller than a line of text: a grid that reads as the image's parts.
        const int side = button->fontMetrics().height() + 6;
        // With a font height of 16 the button is 22 pixels square and its icon 16.
        button->setFixedSize(side, side);
        button->setIconSize(QSize(side - 6, side - 6));
        button->installEventFilter(this);
        group_->addButton(button);
        // Index 5 ("east") lands in row 1, column 2; eventFilter() reverses this arithmetic.
        grid->addWidget(button, i / 3, i % 3);
        grid_.push_back(button);
    }
    layout->addLayout(grid);

    auto* pair = new QVBoxLayout;
    pair->setSpacing(2);
    for (const PixelChoice& choice : PIXEL_CHOICES) {
        auto* button = new QRadioButton(this);
        button->setProperty("anchor", choice.anchor);
        button->installEventFilter(this);
        group_->addButton(button);
        pair->addWidget(button);
        pixel_choices_.push_back(button);
    }
    pair->addStretch();
    layout->addLayout(pair);
    layout->addStretch();

    // Checked before the signal is connected, so building the picker emits no anchor_changed;
    // follow_choice() must therefore be called by hand here.
    grid_[CENTRE]->setChecked(true);
    follow_choice();
    connect(group_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool on) {
        // Changing the choice toggles two buttons, the old one off and the new one on. Reacting
        // only to the latter gives one anchor_changed per change.
        if (!on)
            return;
        follow_choice();
        Q_EMIT anchor_changed(button->property("anchor").toString().toStdString());
    });
}

std::string AnchorPicker::anchor() const {
    const QAbstractButton* chosen = group_->checkedButton();
    return chosen ? chosen->property("anchor").toString().toStdString() : std::string("centre");
}

// An unknown name leaves the choice as it is. A name that differs from the current choice emits
// anchor_changed just as a user's choice does; the current name emits nothing, since no button
// toggles.
void AnchorPicker::set_anchor(const std::string& name) {
    if (QAbstractButton* button = button_of(name))
        button->setChecked(true);
}

// Searches both the grid and the pixel choices; returns nullptr when no button carries the name.
QAbstractButton* AnchorPicker::button_of(const std::string& name) const {
    for (QAbstractButton* button : group_->buttons()) {
        if (button->property("anchor").toString().toStdString() == name)
            return button;
    }
    return nullptr;
}

void AnchorPicker::retranslate() {
    label_->setText(tq("anchor"));
    label_->setToolTip(tq("tip_anchor"));
    for (int i = 0; i < int(std::size(GRID)); ++i) {
        // The arrow alone says little to a screen reader: it hears the words.
        grid_[size_t(i)]->setAccessibleName(tq(GRID[i].text_key));
        grid_[size_t(i)]->setToolTip(tq(GRID[i].text_key));
    }
    for (size_t i = 0; i < pixel_choices_.size(); ++i) {
        pixel_choices_[i]->setText(literal(tq(PIXEL_CHOICES[i].text_key)));
        pixel_choices_[i]->setToolTip(tq(PIXEL_CHOICES[i].tip_key));
    }
    setToolTip(tq("tip_anchor"));
    setAccessibleName(tq("anchor"));
}

// Keeps one Tab stop in the grid and one in the pair, so Tab doesn't walk through every button.
// The part holding the choice stops at the chosen button, the other at a default: with "entropy"
// chosen, the stops are the centre cell and "entropy"; with "north", they are "north" and
// "attention". The rest can still take focus by click or from code.
void AnchorPicker::follow_choice() {
    const QAbstractButton* chosen = group_->checkedButton();
    const bool in_grid =
        std::find(grid_.begin(), grid_.end(), chosen) != grid_.end() || chosen == nullptr;
    for (size_t i = 0; i < grid_.size(); ++i) {
        const bool stop = in_grid ? grid_[i] == chosen : int(i) == CENTRE;
        grid_[i]->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
    for (size_t i = 0; i < pixel_choices_.size(); ++i) {
        const bool stop = in_grid ? i == 0 : pixel_choices_[i] == chosen;
        pixel_choices_[i]->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

// Handles arrow keys for the buttons this picker watches; other events take the usual path.
// Movement starts from the focused button, which need not be the chosen one, and never crosses
// between grid and pair.
bool AnchorPicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return QWidget::eventFilter(watched, event);
    QAbstractButton* next = nullptr;
    if (const auto cell = std::find(grid_.begin(), grid_.end(), watched); cell != grid_.end()) {
        // Within the grid, stopping at its edges.
        const int at = int(cell - grid_.begin());
        int row = at / 3;
        int column = at % 3;
        // In a right-to-left layout the grid is mirrored and column 0 lies on the right, so Left
        // has to raise the column number.
        const bool mirrored = layoutDirection() == Qt::RightToLeft;
        if (key == Qt::Key_Up)
            row = std::max(row - 1, 0);
        else if (key == Qt::Key_Down)
            row = std::min(row + 1, 2);
        else if ((key == Qt::Key_Left) != mirrored)
            column = std::max(column - 1, 0);
        else
            column = std::min(column + 1, 2);
        // Up from "east" (index 5: row 1, column 2) gives row 0, hence index 2, "north-east".
        next = grid_[size_t(row * 3 + column)];
    } else if (const auto choice = std::find(pixel_choices_.begin(), pixel_choices_.end(), watched);
               choice != pixel_choices_.end()) {
        const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
        const int at = int(choice - pixel_choices_.begin());
        // Clamped to the ends: going back from index 0 stays at 0 instead of wrapping.
        next = pixel_choices_[size_t(
            std::clamp(at + (back ? -1 : 1), 0, int(pixel_choices_.size()) - 1))];
    } else {
        return QWidget::eventFilter(watched, event);
    }
    // Checking first runs follow_choice() through the toggle signal, so the button is already the
    // Tab stop when focus arrives. At an edge, next is the watched button itself, which still
    // becomes chosen if it wasn't.
    next->setChecked(true);
    next->setFocus(Qt::TabFocusReason);
    // Swallows the key, so the button's own arrow handling doesn't move a second time.
    return true;
}

AnchorChooser::AnchorChooser(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    label_ = new QLabel(this);
    layout->addWidget(label_);
    choice_ = new QLabel(this);
    layout->addWidget(choice_);
    button_ = new QToolButton(this);
    button_->setArrowType(Qt::DownArrow);
    layout->addWidget(button_);
    label_->setBuddy(button_);

    // A window of its own, which gives its choices their keyboard letters.
    popup_ = new QFrame(nullptr, Qt::Popup);
    // popup_ is held as a plain QWidget, hence the cast to reach the frame style.
    static_cast<QFrame*>(popup_)->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* inside = new QVBoxLayout(popup_);
    inside->setContentsMargins(6, 6, 6, 6);
    picker_ = new AnchorPicker(popup_);
    // The popup opens beside the label that names it.
    picker_->label()->hide();
    inside->addWidget(picker_);
    popup_->installEventFilter(this);

    connect(button_, &QToolButton::clicked, this, &AnchorChooser::open_picker);
    // The label is updated before the signal goes on, so listeners find the row already showing
    // the new choice.
    connect(picker_, &AnchorPicker::anchor_changed, this, [this](const std::string& name) {
        show_choice();
        Q_EMIT anchor_changed(name);
    });
    // A click chooses and is done; the arrow keys choose as they go and leave it open.
    for (const std::string_view name : fill_anchor_names()) {
        // Uses clicked, not toggled: setChecked(), which the arrow keys go through, emits no
        // clicked. Clicking the anchor already chosen closes the popup too.
        connect(picker_->button_of(std::string(name)), &QAbstractButton::clicked, popup_,
                &QWidget::close);
    }
}

AnchorChooser::~AnchorChooser() {
    // The popup has no parent to delete it; deleting it takes picker_ along as its child.
    delete popup_;
}

void AnchorChooser::open_picker() {
    // Resized at each opening, since the texts may have changed length with the language.
    popup_->adjustSize();
    popup_->move(button_->mapToGlobal(QPoint(0, button_->height())));
    popup_->show();
    // Focus goes to the current choice, so the arrow keys continue from there.
    if (QAbstractButton* chosen = picker_->button_of(picker_->anchor()))
        chosen->setFocus(Qt::PopupFocusReason);
}

bool AnchorChooser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == popup_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter only closes: the arrow keys have already applied the choice.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            popup_->close();
            return true;
        }
    }
    // Watching Hide returns focus to the button whichever way the popup was closed.
    if (watched == popup_ && event->type() == QEvent::Hide)
        button_->setFocus(Qt::PopupFocusReason);
    return QWidget::eventFilter(watched, event);
}

void AnchorChooser::show_choice() {
    const std::string name = picker_->anchor();
    // Builds the text key from the anchor name: "north-west" becomes "anchor_north_west", the form
    // used in GRID.
    std::string key = "anchor_" + name;
    std::replace(key.begin(), key.end(), '-', '_');
    choice_->setText(tq(key));
    // The button shows no words: it is named by what it opens and what is chosen.
    button_->setAccessibleName(tq("anchor") + " " + tq(key));
}

void AnchorChooser::retranslate() {
    label_->setText(tq("anchor"));
    picker_->retranslate();
    // Must follow picker_->retranslate(), whose setText() calls would overwrite any letter marked
    // earlier.
    assign_mnemonics({picker_->pixel_choices().begin(), picker_->pixel_choices().end()});
    for (QWidget* part : std::initializer_list<QWidget*>{label_, choice_, button_})
        part->setToolTip(tq("tip_anchor"));
    show_choice();
}

}  // namespace tolvane
