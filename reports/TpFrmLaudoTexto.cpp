// The report text of the report text window: the text tools, the font size edit, the buttons
// that follow the selection, and the sheet with its scroll bars.

#include "reports/TpFrmLaudo.h"

#include "components/TDBRichEditRyq.h"
#include "platform/text/StringTable.h"
#include "reports/FerramentasDeTexto.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTimer>

#include <algorithm>
#include <cmath>

using platform::text::StrId;
namespace ui = platform::ui;

namespace {

// Limits for the size edit and the up-down position; MoveUpDown, ConfereTamanho and AtualizaBotoes
// share them so that the three agree.
constexpr StrId TextoTamanhoInvalido{90260}; // "Tamanho de fonte inválido."
constexpr int TamanhoMinimo = 1;
constexpr int TamanhoMaximo = 99;

} // namespace

// The buttons, the size and the font list show the selection's format; cut and copy need a
// selection, paste something the edit can take.
void TpFrmLaudo::AtualizaBotoes()
{
    // The handlers that write a style, an alignment, a list or a size return while this is set, so
    // showing the selection's format on the buttons does not write it back into the text.
    Atualizando = true;
    const int tamanho = laudo::MostraFormato<QAction>(
        *pDBRichEditLaudo, {pBotaoNegrito, pBotaoItalico, pBotaoSublinhado, pBotaoTopicos, pBotaoAlinharEsquerda,
                            pBotaoCentralizar, pBotaoAlinharDireita, pEditTamanhoFonte, pComboBoxListaDeFontes});
    // A size of zero or less leaves the up-down position at its last value. A size of 120 in the
    // text is kept as 99, so the next step starts inside the limits.
    if (tamanho > 0)
        posicaoUpDown_ = std::clamp(tamanho, TamanhoMinimo, TamanhoMaximo);
    const bool selecao = pDBRichEditLaudo->textCursor().hasSelection();
    pBotaoRecortar->setEnabled(selecao && !pDBRichEditLaudo->isReadOnly());
    pBotaoCopiar->setEnabled(selecao);
    const QMimeData *area = QApplication::clipboard()->mimeData();
    pBotaoColar->setEnabled(!pDBRichEditLaudo->isReadOnly() && area && pDBRichEditLaudo->canPaste());
    Atualizando = false;
    AjustaBarrasDeRolagem();
}

// Merges a format that holds just the one changed property, so a selection of mixed fonts and
// sizes keeps them. An action other than bold or italic is taken as underline.
void TpFrmLaudo::AplicaEstilo(QAction *botao, bool ligado)
{
    if (Atualizando || pDBRichEditLaudo->isReadOnly())
        return;
    QTextCharFormat f;
    if (botao == pBotaoNegrito)
        f.setFontWeight(ligado ? QFont::Bold : QFont::Normal);
    else if (botao == pBotaoItalico)
        f.setFontItalic(ligado);
    else
        f.setFontUnderline(ligado);
    pDBRichEditLaudo->mergeCurrentCharFormat(f);
}

void TpFrmLaudo::Alinha(QAction *botao, Qt::Alignment alinhamento)
{
    if (Atualizando || pDBRichEditLaudo->isReadOnly())
        return;
    // Checked again even when the click has just released it, because a paragraph is never without
    // an alignment.
    botao->setChecked(true);
    pDBRichEditLaudo->setAlignment(alinhamento);
}

void TpFrmLaudo::Topicos(bool ligado)
{
    if (Atualizando || pDBRichEditLaudo->isReadOnly())
        return;
    laudo::AplicaTopicos(*pDBRichEditLaudo, ligado);
}

void TpFrmLaudo::EscolheFonte()
{
    // The document is marked as modified only when the dialog call reports true; the focus goes
    // back to the text either way.
    if (laudo::EscolheFonte(*pDBRichEditLaudo)) {
        pDBRichEditLaudo->document()->setModified(true);
        HabilitaSalvar();
        AtualizaBotoes();
    }
    pDBRichEditLaudo->setFocus();
}

void TpFrmLaudo::AplicaFamilia(const QString &familia)
{
    if (!Atualizando && !familia.isEmpty() && !pDBRichEditLaudo->isReadOnly()) {
        QTextCharFormat f;
        f.setFontFamilies({familia});
        pDBRichEditLaudo->mergeCurrentCharFormat(f);
    }
    pDBRichEditLaudo->document()->setModified(true);
    HabilitaSalvar();
}

// Returns false when the edit holds no acceptable size; posicaoUpDown_ and the text then keep what
// they had.
bool TpFrmLaudo::ConfereTamanho()
{
    const std::optional<int> tamanho = laudo::ConfereTamanho(*pEditTamanhoFonte, TamanhoMinimo, TamanhoMaximo, [] {
        ui::MessageBox(TextoTamanhoInvalido, QStringLiteral("Laudo"), ui::MessageIcon::Warning);
    });
    if (tamanho) {
        posicaoUpDown_ = *tamanho;
        AplicaTamanho(*tamanho);
    }
    return tamanho.has_value();
}

void TpFrmLaudo::MoveUpDown(int passo)
{
    // The position takes the value MostraTamanho returns, not the plain sum, so edit, position and
    // text get the same size.
    posicaoUpDown_ = laudo::MostraTamanho(*pEditTamanhoFonte, posicaoUpDown_ + passo, TamanhoMinimo, TamanhoMaximo);
    AplicaTamanho(posicaoUpDown_);
}

void TpFrmLaudo::AplicaTamanho(int tamanho)
{
    if (Atualizando || pDBRichEditLaudo->isReadOnly())
        return;
    QTextCharFormat f;
    f.setFontPointSize(tamanho);
    pDBRichEditLaudo->mergeCurrentCharFormat(f);
}

// ---- The sheet ----

void TpFrmLaudo::DefineLarguraPapel(int milimetros)
{
    LarguraPapel = milimetros;
    // Lines break as on paper: the printed report text is laid out the same way at this width.
    pDBRichEditLaudo->DefineLarguraLinha(milimetros);
    // The frame takes room on both sides of the text: a wrap width of 600 with a frame of 1 needs
    // an edit 602 wide, or the lines would not fit.
    pDBRichEditLaudo->setFixedWidth(pDBRichEditLaudo->lineWrapColumnOrWidth() + 2 * pDBRichEditLaudo->frameWidth());
    // The sheet shows 15 pixels around the edit on each side, which matches the offsets in
    // RolagemHorizontal.
    pPanelFolha->setFixedWidth(pDBRichEditLaudo->width() + 30);
    RedimensionaTexto();
}

void TpFrmLaudo::RedimensionaTexto()
{
    const int barra = pScrollBarHorizontal->sizeHint().height();
    pScrollBarHorizontal->setGeometry(0, pPanelTexto->height() - barra, pPanelTexto->width(), barra);
    // In a panel 500 high with a bar of 17 the edit gets 467 and the sheet 497; a very low panel
    // still leaves 20.
    pDBRichEditLaudo->setFixedHeight(std::max(20, pPanelTexto->height() - barra + 4 - 20));
    pPanelFolha->setFixedHeight(pDBRichEditLaudo->height() + 30);
    // With an edit of 602 in a panel 500 wide the range ends at 192. The edit then stands at -157
    // and its right edge at 445, so the sheet's margin shows too.
    maximoHorizontal_ = std::max(0, pDBRichEditLaudo->width() + 90 - pPanelTexto->width());
    pScrollBarHorizontal->setRange(0, maximoHorizontal_);
    // Called directly because the bar reports nothing when its value stays the same, yet the new
    // sizes still have to be placed.
    RolagemHorizontal(pScrollBarHorizontal->value());
}

void TpFrmLaudo::RolagemHorizontal(int posicao)
{
    pDBRichEditLaudo->move(35 - posicao, 20);
    pPanelFolha->move(pDBRichEditLaudo->x() - 15, 5);
    pPanelFolha->lower();
}

// The position counts lines, but the text moves to the top of the paragraph that holds the line. A
// line past the end finds no block and changes nothing.
void TpFrmLaudo::RolagemVertical(int posicao)
{
    QScrollBar *interna = pDBRichEditLaudo->verticalScrollBar();
    const QTextBlock bloco = pDBRichEditLaudo->document()->findBlockByLineNumber(posicao);
    if (!bloco.isValid())
        return;
    const QRectF caixa = pDBRichEditLaudo->document()->documentLayout()->blockBoundingRect(bloco);
    interna->setValue(int(caixa.top()));
}

void TpFrmLaudo::AjustaBarrasDeRolagem()
{
    if (!criado_)
        return;
    const int x = pDBRichEditLaudo->cursorRect().x();
    const int largura = pPanelTexto->width();
    int posicao = pScrollBarHorizontal->value();
    // Keeps the caret in view: in a panel 500 wide at position 0, a caret at 450 is past 410 and
    // moves the bar to 10.
    if (x > largura + posicao - 90)
        posicao = x + 60 - largura;
    else if (x < posicao + 30)
        posicao = x - 30;
    pScrollBarHorizontal->setValue(std::clamp(posicao, 0, maximoHorizontal_));
    QTextDocument *doc = pDBRichEditLaudo->document();
    const int linhas = std::max(0, doc->lineCount() - 1);
    const QTextCursor primeira = pDBRichEditLaudo->cursorForPosition(QPoint(0, 0));
    const int visivel = primeira.block().firstLineNumber();
    // The bar is only brought in line with what the text already shows, so its signals are held
    // back and cannot scroll the text in turn.
    const QSignalBlocker bloqueio(pScrollBarVertical);
    pScrollBarVertical->setRange(0, linhas);
    pScrollBarVertical->setValue(std::clamp(visivel, 0, linhas));
}
