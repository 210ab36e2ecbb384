#pragma once
// The text tools the report editors share (the report text window and the phrase editor): bullets
// on and off over the selection's paragraphs, and the font dialog applied to the selection.
//
// Window thread only; the edit is the caller's.

class QTextEdit;

namespace laudo {

// Bullets on the caret's paragraph (a new list when it has none), or every paragraph of the
// selection out of its list.
void AplicaTopicos(QTextEdit &edit, bool ligado);

// The font dialog, started on the selection's format; what it gives is applied to the selection
// unless the edit is read-only. True when something was applied.
bool EscolheFonte(QTextEdit &edit);

} // namespace laudo
