/*
 * Checks that the window can be used from the keyboard and read aloud in both languages. The first
 * tests give plain texts and loose buttons to shown_text() and assign_mnemonics(); the others open
 * the whole window and look at its buttons, focus, accessible names and Qt's own translations. A
 * change of language takes three steps in order: the window's `lang`, set_lang(), then
 * _apply_language(), which renews the texts and with them the mnemonics.
 */
#include "texts/texts.h"
#include "ui/mnemonics.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSlider>
#include <QTest>

namespace tolvane::testing {
namespace {

TEST(Mnemonics, ShownTextDropsTheMarkAndKeepsLiteralAmpersands) {
    // A single "&" is dropped, "&&" becomes one, and an "&" at the very end stays because no
    // letter follows it to be marked.
    const std::vector<std::pair<QString, QString>> cases = {
        {"&Browse...", "Browse..."},     {"drag && &drop", "drag & drop"},
        {"Pick c&olour", "Pick colour"}, {"plain", "plain"},
        {"ends with &", "ends with &"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(shown_text(text), shown) << text.toStdString();
}

TEST(Mnemonics, EachButtonGetsALetterOfItsOwnPreferringWordStarts) {
    QPushButton browse("Browse..."), black("Black"), both("B && B"), none("--"), white("White");
    // Order matters, as earlier buttons take their letters first. "Browse..." takes B, so "Black"
    // falls back to the L inside its word, and "B && B" is left with no letter at all.
    assign_mnemonics({&browse, &black, &both, &none, &white});
    EXPECT_EQ(browse.text(), "&Browse...");
    EXPECT_EQ(black.text(), "B&lack");  // B is taken and no other word starts free
    EXPECT_EQ(both.text(), "B && B");   // nothing free: the words stay, "&" still literal
    EXPECT_EQ(none.text(), "--");
    EXPECT_EQ(white.text(), "&White");
    // Assigning again (a language change) gives the same marks, not doubled ones.
    assign_mnemonics({&browse, &black, &both, &none, &white});
    EXPECT_EQ(browse.text(), "&Browse...");
    EXPECT_EQ(black.text(), "B&lack");
}

using WindowKeyboard = WindowTest;

TEST_F(WindowKeyboard, EveryButtonHasItsOwnMnemonicInBothLanguagesWithTheWordsUnchanged) {
    TolvaneApp& a = open();
    for (const std::string lang : {"en", "fr"}) {
        a.lang = lang;
        set_lang(lang);
        a._apply_language();
        QSet<QString> keys;
        // The search covers hidden buttons too, such as those under "more options", so a letter is
        // unique across the whole window.
        for (QAbstractButton* button : a.root->findChildren<QAbstractButton*>()) {
            // The arrows beside the folder fields show no words; Alt+Down in the field opens them.
            if (button->text().isEmpty() && !button->accessibleName().isEmpty())
                continue;
            // mnemonic() gives Alt with the marked letter, or an empty sequence when the text has
            // no mark.
            const QKeySequence key = QKeySequence::mnemonic(button->text());
            ASSERT_FALSE(key.isEmpty()) << lang << ": " << button->text().toStdString();
            EXPECT_FALSE(keys.contains(key.toString()))
                << lang << ": " << key.toString().toStdString();
            keys.insert(key.toString());
        }
        EXPECT_EQ(shown_text(static_cast<QAbstractButton*>(a.w.at("btn"))->text()),
                  QString::fromStdString(t("run")));
        EXPECT_EQ(shown_text(static_cast<QAbstractButton*>(a.w.at("cb_over"))->text()),
                  QString::fromStdString(t("overwrite")));
    }
}

TEST_F(WindowKeyboard, AltAndTheLetterChoosesTheControlAndTheSourceFieldHasTheFocus) {
    TolvaneApp& a = open();
    a.root->show();
    a.root->activateWindow();
    // Keyboard focus is only given to an active window, so both the focus check and the shortcut
    // depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.root));
    auto* source_field = a.w.at("f1")->findChild<QLineEdit*>();
    EXPECT_EQ(QApplication::focusWidget(), source_field);

    auto* none = static_cast<QRadioButton*>(a.w.at("rb_none"));
    // If the choice were already made, the key press would prove nothing.
    ASSERT_FALSE(none->isChecked());
    const QKeySequence key = QKeySequence::mnemonic(none->text());
    ASSERT_FALSE(key.isEmpty());
    QTest::keySequence(a.root, key);
    EXPECT_TRUE(wait_until([&] { return none->isChecked(); }));  // a mnemonic clicks after a moment
    EXPECT_EQ(a.settings.mode(), "none");
}

TEST_F(WindowKeyboard, FieldsWithoutALabelOfTheirOwnHaveAnAccessibleNameInTheLanguage) {
    TolvaneApp& a = open();
    const auto names = [&] {
        QStringList out;
        // findChildren() lists the fields in the order of the widget tree, and the expected names
        // rely on that order.
        for (QWidget* field : a.w.at("f3")->findChildren<QAbstractSpinBox*>())
            out << field->accessibleName();
        out << a.root->findChild<QSlider*>()->accessibleName() << a.bg_preview->accessibleName();
        return out;
    };
    EXPECT_EQ(names(), QStringList({"Percentage", "Maximum width", "Maximum height", "Exact width",
                                    "Exact height", "Quality (JPG/WebP):", "Background colour"}));
    EXPECT_EQ(a.bg_preview->accessibleDescription(), "#FFFFFF");
    a.lang = "fr";
    set_lang("fr");
    a._apply_language();
    EXPECT_EQ(names(),
              QStringList({"Pourcentage", "Largeur maximale", "Hauteur maximale", "Largeur exacte",
                           "Hauteur exacte", "Qualité (JPG/WebP) :", "Couleur de fond"}));
}

TEST_F(WindowKeyboard, QtsOwnButtonsAndChoosersSpeakTheWindowsLanguage) {
    // The language is stored before the window opens, so Qt's own texts have to be French from the
    // start, without a switch.
    store_settings(R"({"lang": "fr", "bg_color": "#FFFFFF"})");
    TolvaneApp& a = open();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annuler");
    EXPECT_EQ(QCoreApplication::translate("QMessageBox", "Show Details..."),
              "Montrer les détails...");
    a.lang = "en";
    set_lang("en");
    a._apply_language();
    // translate() returns its source text when no translator has an answer, so the French one must
    // no longer reply.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

}  // namespace
}  // namespace tolvane::testing
