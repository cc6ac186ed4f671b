#pragma once

#include <QList>
#include <QString>

class QAbstractButton;

namespace tolvane {

// The words a button shows for its text: "&&" is a literal "&", a lone "&" marks the mnemonic.
QString shown_text(const QString& text);

// Gives each button an Alt+letter of its own among them, keeping the words shown: the first
// letter of a word where one is free, else any free letter or digit of the text. A button with no
// free character gets none. Earlier buttons choose first.
void assign_mnemonics(const QList<QAbstractButton*>& buttons);

}  // namespace tolvane
