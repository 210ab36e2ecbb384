#include "reports/FerramentasDeTexto.h"

#include "platform/canvas/Colors.h"
#include "platform/ui/Choosers.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include <algorithm>

namespace ui = platform::ui;

void laudo::AplicaTopicos(QTextEdit &edit, bool ligado)
{
    QTextCursor cursor = edit.textCursor();
    if (ligado) {
        if (!cursor.currentList())
            cursor.createList(QTextListFormat::ListDisc);
        return;
    }
    QTextDocument *doc = edit.document();
    const QTextBlock fim = doc->findBlock(cursor.selectionEnd());
    cursor.beginEditBlock();
    for (QTextBlock b = doc->findBlock(cursor.selectionStart()); b.isValid(); b = b.next()) {
        if (QTextList *lista = b.textList()) {
            lista->remove(b);
            QTextCursor c(b);
            QTextBlockFormat bf = b.blockFormat();
            bf.setIndent(0);
            c.setBlockFormat(bf);
        }
        if (b == fim)
            break;
    }
    cursor.endEditBlock();
}

bool laudo::EscolheFonte(QTextEdit &edit)
{
    const QTextCharFormat atual = edit.currentCharFormat();
    const QFont fonte = atual.font();
    ui::FontChoice inicio;
    inicio.family = fonte.family();
    inicio.pointSize = std::max(1, qRound(fonte.pointSizeF()));
    inicio.bold = fonte.bold();
    inicio.italic = fonte.italic();
    inicio.underline = fonte.underline();
    inicio.strikeOut = fonte.strikeOut();
    inicio.color = atual.foreground().style() == Qt::NoBrush ? platform::canvas::clBlack
                                                             : platform::canvas::fromQRgb(atual.foreground().color().rgb());
    const std::optional<ui::FontChoice> escolha = ui::ChooseFont(inicio);
    if (!escolha || edit.isReadOnly())
        return false;
    QTextCharFormat f;
    f.setFontFamilies({escolha->family});
    if (escolha->pointSize > 0)
        f.setFontPointSize(escolha->pointSize);
    f.setFontWeight(escolha->bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(escolha->italic);
    f.setFontUnderline(escolha->underline);
    f.setFontStrikeOut(escolha->strikeOut);
    f.setForeground(QColor::fromRgb(platform::canvas::toQRgb(escolha->color)));
    edit.mergeCurrentCharFormat(f);
    return true;
}
