// What assistive technology and the pointer learn of each control: its accessible name, its
// tooltip, and the highlight that says a drag will be taken.
#include "texts/texts.h"
#include "ui/mnemonics.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSlider>
#include <QUrl>
#include <QWindow>

namespace tolvane::testing {
namespace {

using WindowAnnounced = WindowTest;

// A screen reader announces the accessible name, so a field whose label is a separate widget needs
// it set, and set again when the language changes.
TEST_F(WindowAnnounced, EachFieldIsNamedByItsOwnLabelInEitherLanguage) {
    TolvaneApp& a = open();
    // Each pair is a control's key in a.w and the key of the text that must name it.
    const std::pair<const char*, const char*> named[] = {
        {"e_src", "src_frame"},      {"e_dst", "dst_frame"},      {"e_suffix", "suffix"},
        {"lang_cb", "language"},     {"preset_combo", "presets"}, {"sl_quality", "quality"},
        {"cb_metadata", "metadata"},
    };
    for (const char* lang : {"fr", "en"}) {
        choose_language(a, lang);
        for (const auto& [control, key] : named)
            EXPECT_EQ(a.w.at(control)->accessibleName(), tq(key)) << lang << " " << control;
    }
    // The loop ended on English, so this reads the English name without another switch. The
    // literal texts here and below do not go through tq, so they also catch a wrong entry in the
    // table.
    EXPECT_EQ(a.w.at("lang_cb")->accessibleName(), "Language");
    choose_language(a, "fr");
    EXPECT_EQ(a.w.at("lang_cb")->accessibleName(), "Langue");
    EXPECT_EQ(a.w.at("e_suffix")->accessibleName(), "Suffixe fichier (ex: _web) :");
    EXPECT_EQ(a.w.at("preset_combo")->accessibleName(), "Préréglages :");
}

TEST_F(WindowAnnounced, EveryControlHasATooltipInEitherLanguageAndTheTextsStayAsTheyWere) {
    TolvaneApp& a = open();
    // Several controls may share one tip: a radio button and the number field it governs, such as
    // rb_pct and n_percent, explain the same choice.
    const std::pair<const char*, const char*> tips[] = {
        {"lang_cb", "tip_lang"},
        {"e_src", "tip_src"},
        {"b_src", "tip_browse_src"},
        {"e_dst", "tip_dst"},
        {"b_dst", "tip_browse_dst"},
        {"rb_pct", "tip_percent"},
        {"n_percent", "tip_percent"},
        {"rb_fit", "tip_fit"},
        {"n_max_height", "tip_fit"},
        {"rb_pad", "tip_pad"},
        {"n_exact_width", "tip_pad"},
        {"preset_combo", "tip_presets"},
        {"b_add_preset", "tip_add_preset"},
        {"b_del_preset", "tip_delete_preset"},
        {"rb_none", "tip_none"},
        {"fmt_keep", "tip_keep_format"},
        {"sl_quality", "tip_quality"},
        {"bg_preview", "tip_bg"},
        {"b_color", "tip_pick_color"},
        {"b_white", "tip_white"},
        {"b_black", "tip_black"},
        {"e_suffix", "tip_suffix"},
        {"cb_over", "tip_overwrite"},
        {"b_more", "tip_more"},
        {"cb_recursive", "tip_recursive"},
        {"cb_no_enlarge", "tip_no_enlarge"},
        {"cb_keep_dates", "tip_keep_dates"},
        {"cb_metadata", "tip_metadata"},
        {"btn", "tip_run"},
        {"btn_stop", "tip_stop"},
    };
    // Both passes go through choose_language, so a tooltip set once at start-up and not refreshed
    // would fail in one of them.
    for (const char* lang : {"en", "fr"}) {
        choose_language(a, lang);
        for (const auto& [control, key] : tips)
            EXPECT_EQ(a.w.at(control)->toolTip(), tq(key)) << lang << " " << control;
        // The format buttons share one text with a {format} placeholder, so this one is filled
        // through t instead of being compared with a plain table entry.
        EXPECT_EQ(a.w.at("fmt_avif")->toolTip(),
                  QString::fromStdString(t("tip_format", {{"format", "AVIF"}})));
        // Not one control without a tooltip, whatever its kind.
        for (QWidget* control : a.root->findChildren<QWidget*>()) {
            // Spin boxes and editable combo boxes contain a line edit of their own, made by Qt. It
            // is left out because the tooltip belongs to the surrounding control, which is checked
            // itself.
            const bool interactive =
                qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                qobject_cast<QSlider*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
                (qobject_cast<QLineEdit*>(control) &&
                 !qobject_cast<QAbstractSpinBox*>(control->parentWidget()) &&
                 !qobject_cast<QComboBox*>(control->parentWidget()));
            if (interactive) {
                // The list above cannot notice a control added later; this walk over all child
                // widgets can. The message gives the class and text, since such a control may have
                // no known key.
                EXPECT_FALSE(control->toolTip().isEmpty())
                    << lang << " " << control->metaObject()->className() << " "
                    << shown_text(control->property("text").toString()).toStdString();
            }
        }
    }
    // What the tooltips promise about the quality and the background.
    choose_language(a, "en");
    // contains is enough here: the rest of the wording is free to change, but these facts must
    // stay in the tip.
    EXPECT_TRUE(a.w.at("sl_quality")->toolTip().contains("AVIF and JPEG XL"));
    EXPECT_TRUE(a.w.at("bg_preview")->toolTip().contains("padding colour"));
    // The visible texts are the table's own.
    EXPECT_EQ(shown_text(static_cast<QAbstractButton*>(a.w.at("btn"))->text()), tq("run"));
    // The label's text is compared as it is, while the button's goes through shown_text first.
    EXPECT_EQ(static_cast<QLabel*>(a.w.at("lb_qual"))->text(), tq("quality"));
}

TEST_F(WindowAnnounced, AFolderDraggedOverTheWindowIsHighlightedUntilItLeavesOrDrops) {
    TolvaneApp& a = open();
    // The window has to be shown first: windowHandle gives null until the native window exists,
    // and a child of a hidden window does not count as visible.
    a.root->show();
    QWindow* window = a.root->windowHandle();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // Sends the event to the native window, as the platform would, and lets Qt find the widget
    // underneath. The position is therefore the centre of `over` in the root's coordinates, not in
    // its own.
    const auto enter = [&](const QMimeData& mime, QWidget* over) {
        QDragEnterEvent event(over->mapTo(a.root, over->rect().center()), actions, &mime,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    };
    // The count comes first because at would throw if the highlight is not in the map.
    const auto highlighted = [&] {
        return a.w.count("drop_highlight") != 0 && a.w.at("drop_highlight")->isVisible();
    };
    // The drag events keep only a pointer to this data, so it lives in the test body until the
    // last of them is sent.
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(QString::fromStdString(scratch.path().string()))});
    QMimeData web;
    web.setUrls({QUrl("https://example.org/a.png")});

    // A web address is not a local folder, so this drag must leave the window unmarked.
    enter(web, a.w.at("b_src"));
    EXPECT_FALSE(highlighted());  // nothing that would be taken
    enter(folder, a.w.at("b_src"));
    EXPECT_TRUE(highlighted());
    // The pointer is over one small button, but the highlight covers the whole window, since a
    // drop is taken anywhere in it.
    EXPECT_EQ(a.w.at("drop_highlight")->geometry(), a.root->rect());
    QDragLeaveEvent leave;
    QApplication::sendEvent(window, &leave);
    EXPECT_FALSE(highlighted());

    // A second drag after the first one left shows that the highlight comes back, and this time it
    // must end by the drop, with no leave event sent.
    enter(folder, a.w.at("btn"));
    EXPECT_TRUE(highlighted());
    QDropEvent drop(QPointF(a.w.at("btn")->mapTo(a.root, QPoint(5, 5))), actions, &folder,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    EXPECT_FALSE(highlighted());
    // The drop fell on the run button, far from the source field, and still set the source folder.
    EXPECT_EQ(a.src_dir(), QString::fromStdString(scratch.path().string()));
}

}  // namespace
}  // namespace tolvane::testing
