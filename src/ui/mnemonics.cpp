/*
 * Rewrites the texts of a group of buttons so that no two of them share an Alt key. Old markers
 * are stripped first and the text is then built anew, so a second call on the same buttons does
 * not pile up markers. The characters already used are remembered for one call only, so buttons
 * that could clash must be passed together.
 */
#include "mnemonics.h"

#include <QAbstractButton>
#include <QSet>

#include <optional>

namespace tolvane {
namespace {

QString escaped(const QString& words) {
    QString text = words;
    return text.replace('&', "&&");
}

// The position in `words` of the character to mark, preferring the starts of words.
std::optional<qsizetype> free_character(const QString& words, const QSet<QString>& taken) {
    const auto is_free = [&](qsizetype i) {
        return words[i].isLetterOrNumber() && !taken.contains(words.mid(i, 1).toCaseFolded());
    };
    for (qsizetype i = 0; i < words.size(); ++i) {
        const bool starts_word = i == 0 || !words[i - 1].isLetterOrNumber();
        if (starts_word && is_free(i))
            return i;
    }
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (is_free(i))
            return i;
    }
    return std::nullopt;
}

}  // namespace

QString shown_text(const QString& text) {
    QString words;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;  // "&&" keeps one "&"; "&x" keeps the x
        words += text[i];
    }
    return words;
}

void assign_mnemonics(const QList<QAbstractButton*>& buttons) {
    QSet<QString> taken;
    for (QAbstractButton* button : buttons) {
        const QString words = shown_text(button->text());
        const std::optional<qsizetype> at = free_character(words, taken);
        if (!at) {
            button->setText(escaped(words));
            continue;
        }
        // Stored case-folded, as free_character looks it up: "S" and "s" are the same key.
        taken.insert(words.mid(*at, 1).toCaseFolded());
        // With "s" taken, "Save & Close" becomes "Save && &Close".
        button->setText(escaped(words.left(*at)) + '&' + escaped(words.mid(*at)));
    }
}

}  // namespace tolvane
