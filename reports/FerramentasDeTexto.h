#pragma once
// The text tools the report editors share (the report text window and the phrase editor): the
// tools following the selection's format, the font size edit, bullets on and off over the selection's paragraphs, and
// the font dialog applied to the selection.
//
// Window thread only; the edit and the tools are the caller's.

#include <functional>
#include <optional>

class QComboBox;
class QEvent;
class QLineEdit;
class QTextEdit;

namespace laudo {

// The tools that show the selection's format: the checkable buttons (the window's QAction or the
// dialog's QToolButton), the font size edit and the font list.
template <class Botao>
struct FerramentasDoFormato {
    Botao *Negrito, *Italico, *Sublinhado, *Topicos;
    Botao *Esquerda, *Centro, *Direita;
    QLineEdit *Tamanho;
    QComboBox *Fontes;
};

// Sets the tools to the format at the edit's caret: bold, italic, underline, bullets, the
// paragraph's alignment (left unless centred, right or justified), the size in whole points (the
// edit is left as it is when the format has none) and the family (written into the list when the
// list lacks it). Returns the size shown, 0 when none. The caller blocks the tools' handlers.
template <class Botao>
int MostraFormato(const QTextEdit &edit, const FerramentasDoFormato<Botao> &ferramentas);

// The size edit's text when it is a whole number from `minimo` to `maximo`. Otherwise `recusa`
// tells the user, and the focus goes back to the edit with its text selected once the focus
// change under way has ended.
std::optional<int> ConfereTamanho(QLineEdit &edit, int minimo, int maximo, const std::function<void()> &recusa);

// `tamanho` kept within `minimo` to `maximo` and written into the size edit; the size written.
int MostraTamanho(QLineEdit &edit, int tamanho, int minimo, int maximo);

// Whether `event` is the focus leaving an edit within the form: not another window or a menu
// taking the focus for a while.
bool SaidaDoFoco(const QEvent &event);

// Bullets on the caret's paragraph (a new list when it has none), or every paragraph of the
// selection out of its list.
void AplicaTopicos(QTextEdit &edit, bool ligado);

// The font dialog, started on the selection's format; what it gives is applied to the selection
// unless the edit is read-only. True when something was applied.
bool EscolheFonte(QTextEdit &edit);

} // namespace laudo
