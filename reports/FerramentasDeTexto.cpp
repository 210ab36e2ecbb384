#include "reports/FerramentasDeTexto.h"

#include "platform/canvas/Colors.h"
#include "platform/ui/Choosers.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace ui = platform::ui;

namespace {

// The size and the family of `f` into the size edit and the font list; the size shown, or 0.
int MostraFonte(const QTextCharFormat &f, QLineEdit &tamanhoFonte, QComboBox &fontes)
{
    const QFont fonte = f.font();
    const int tamanho = qRound(fonte.pointSizeF());
    if (tamanho > 0)
        tamanhoFonte.setText(QString::number(tamanho));
    const QStringList familias = f.fontFamilies().toStringList();
    const QString familia = familias.isEmpty() ? fonte.family() : familias.first();
    const int i = fontes.findText(familia, Qt::MatchFixedString);
    if (i >= 0)
        fontes.setCurrentIndex(i);
    else
        fontes.setEditText(familia);
    return std::max(tamanho, 0);
}

} // namespace

template <class Botao>
int laudo::MostraFormato(const QTextEdit &edit, const FerramentasDoFormato<Botao> &ferramentas)
{
    const QTextCharFormat f = edit.currentCharFormat();
    ferramentas.Negrito->setChecked(f.fontWeight() > QFont::Normal);
    ferramentas.Italico->setChecked(f.fontItalic());
    ferramentas.Sublinhado->setChecked(f.fontUnderline());
    const QTextCursor cursor = edit.textCursor();
    ferramentas.Topicos->setChecked(cursor.currentList() != nullptr);
    const Qt::Alignment a = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    ferramentas.Centro->setChecked((a & Qt::AlignHCenter) != 0);
    ferramentas.Direita->setChecked((a & Qt::AlignRight) != 0);
    ferramentas.Esquerda->setChecked(!(a & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)));
    return MostraFonte(f, *ferramentas.Tamanho, *ferramentas.Fontes);
}

template int laudo::MostraFormato(const QTextEdit &, const FerramentasDoFormato<QAction> &);
template int laudo::MostraFormato(const QTextEdit &, const FerramentasDoFormato<QToolButton> &);

std::optional<int> laudo::ConfereTamanho(QLineEdit &edit, int minimo, int maximo, const std::function<void()> &recusa)
{
    bool ok = false;
    const int tamanho = edit.text().trimmed().toInt(&ok);
    if (ok && tamanho >= minimo && tamanho <= maximo)
        return tamanho;
    recusa();
    // After the focus change under way has ended.
    QTimer::singleShot(0, &edit, [e = &edit] {
        e->setFocus();
        e->selectAll();
    });
    return std::nullopt;
}

int laudo::MostraTamanho(QLineEdit &edit, int tamanho, int minimo, int maximo)
{
    tamanho = std::clamp(tamanho, minimo, maximo);
    edit.setText(QString::number(tamanho));
    return tamanho;
}

bool laudo::SaidaDoFoco(const QEvent &event)
{
    if (event.type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason motivo = static_cast<const QFocusEvent &>(event).reason();
    return motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason;
}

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
