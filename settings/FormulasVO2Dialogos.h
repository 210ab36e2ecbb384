#pragma once
// What the two VO2 formula dialogs share: the formula pictures (each page shows its equation
// and captions as lines of text on a white panel; the ACSM pages hold the two correction-term
// edits in the line "VO2 = a * VO2(ACSM) + b") and the check of those terms at OK. Window
// thread only; every widget is owned by its parent.

#include <QString>
#include <initializer_list>

class QLineEdit;
class QStackedWidget;
class QWidget;

namespace formulasvo2 {

// A number of an equation in the system's decimal notation ("2,33").
QString Numero(double valor);

// Adds a page named `nome` to the notebook showing `linhas`, one under the other.
QWidget *Pagina(QStackedWidget *notebook, const QString &nome, std::initializer_list<QString> linhas);

// Adds to the page the line "VO2 =  [termo1] * VO2(ACSM) +  [termo2]", with the edits named.
void LinhaTermos(QWidget *pagina, QLineEdit *&termo1, const char *nome1, QLineEdit *&termo2, const char *nome2);

// Adds lines under what the page already shows.
void Linhas(QWidget *pagina, std::initializer_list<QString> linhas);

// The running and walking ACSM equations, with their captions "-> corrida" and "-> caminhada".
QString ACSMCorrida();
QString ACSMCaminhada();

// The check of OK: both texts must be numbers (else message 38666) and the first term must not
// be 0 (else message 38664); both messages appear when both apply, each with caption 38665.
// True when the terms are accepted.
bool TermosAceitos(const QLineEdit &termo1, const QLineEdit &termo2);

} // namespace formulasvo2
