#pragma once
// TrataExcecao: the application's exception handler while the data module lives. Input errors
// of edit boxes become Portuguese messages; everything else gets the standard report
// (platform::ui::ShowException). Classes are matched exactly: a descendant (a Firebird error is
// a database error) does not count as its base.
//
//   EDBEditError (a text that does not fill its edit mask): message 49998.
//   EConvertError or EDatabaseError itself, raised in
//     a data-aware edit box: its text + 49993 (date field), 49992 (time field) or 49991;
//       the box keeps its text;
//     a plain edit box: its text, or 'Branco' when it holds only blanks, + 49991; the box gets
//       textoAnteriorEdicao back, and the focus;
//     anything else: the standard report.
//   Any other exception: the standard report.
//
// The messages go under the caption "Kinvex" with the error icon.

#include <QString>
#include <exception>

class QObject;

// Window thread. sender: the object whose event raised the exception, or null.
// textoAnteriorEdicao: the data module's TextoAnteriorEdicao, the text a window kept before it
// converted an edit box's new text (empty when none was kept).
void TrataExcecao(QObject *sender, std::exception_ptr excecao, const QString &textoAnteriorEdicao);
