#include "reports/TpFrmFraseLaudo.h"

#include "components/TDBRichEditRyq.h"
#include "platform/db/TClientDataSet.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "reports/FerramentasDeTexto.h"
#include "reports/VariaveisDoLaudo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::text::StrId;
namespace ui = platform::ui;

namespace {

const QString Unidade = QStringLiteral("FrmFraseLaudo20");
constexpr int LinhaEdicao = 109;
constexpr int LinhaCancelamento = 124;
constexpr int LinhaGravacao = 137;
constexpr int TamanhoInicial = 8;
constexpr StrId TextoTamanhoInvalido{90170}; // "O tamanho da fonte deve estar entre 6 e 30"

TpDataModuleKinvexFirebird &Modulo() { return *pDataModuleKinvexFirebird; }
TClientDataSet &Frases() { return Modulo().pClientDataSetFrases; }

bool EmEdicao(const TClientDataSet &d)
{
    return d.State() == TDataSetState::dsEdit || d.State() == TDataSetState::dsInsert;
}

} // namespace

QStringList laudo::ListaDeFontes()
{
    QStringList fontes = QFontDatabase::families();
    fontes.removeDuplicates();
    std::sort(fontes.begin(), fontes.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return fontes;
}

TpFrmFraseLaudo::TpFrmFraseLaudo(QWidget *owner) : ModalDialog(owner)
{
    setObjectName("FrmFraseLaudo");
    resize(900, 480);

    auto botao = [this](const char *nome, const QString &texto, const QString &dica, bool fixo) {
        auto *b = new QToolButton(this);
        b->setObjectName(nome);
        b->setText(texto);
        b->setToolTip(texto);
        b->setStatusTip(dica);
        b->setCheckable(fixo);
        b->setAutoRaise(true);
        return b;
    };
    pBotaoNegrito = botao("pBotaoNegrito", "Negrito", "Formata texto selecionado com negrito", true);
    pBotaoItalico = botao("pBotaoItalico", QString::fromUtf8("Itálico"),
                          QString::fromUtf8("Formata texto selecionado com itálico"), true);
    pBotaoSublinhado = botao("pBotaoSublinhado", "Sublinhado", "Formata texto selecionado com sublinhado", true);
    pBotaoAlinharEsquerda = botao("pBotaoAlinharEsquerda", QString::fromUtf8("Alinhar à esquerda"),
                                  QString::fromUtf8("Alinha o parágrafo à esquerda"), true);
    pBotaoCentralizar = botao("pBotaoCentralizar", "Centralizar", QString::fromUtf8("Centraliza o parágrafo"), true);
    pBotaoAlinharDireita = botao("pBotaoAlinharDireita", QString::fromUtf8("Alinhar à direita"),
                                 QString::fromUtf8("Alinha o parágrafo à direita"), true);
    pBotaoTopicos = botao("pBotaoTopicos", QString::fromUtf8("Tópicos"),
                          QString::fromUtf8("Formata o parágrafo em tópicos"), true);
    pBotaoFonte = botao("pBotaoFonte", "Fonte", "Altera a fonte do texto selecionado", false);

    pComboBoxListaDeFontes = new QComboBox(this);
    pComboBoxListaDeFontes->setObjectName("pComboBoxListaDeFontes");
    // Editable only to show a face the list lacks (the text's own); typing into it is ignored.
    pComboBoxListaDeFontes->setEditable(true);
    pComboBoxListaDeFontes->lineEdit()->setReadOnly(true);
    pComboBoxListaDeFontes->setInsertPolicy(QComboBox::NoInsert);
    pComboBoxListaDeFontes->addItems(laudo::ListaDeFontes());
    pComboBoxListaDeFontes->setMinimumContentsLength(16);

    pEditTamanhoFonte = new QLineEdit(QString::number(TamanhoInicial), this);
    pEditTamanhoFonte->setObjectName("pEditTamanhoFonte");
    pEditTamanhoFonte->setMaxLength(2);
    pEditTamanhoFonte->setFixedWidth(pEditTamanhoFonte->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
    pEditTamanhoFonte->installEventFilter(this);
    pUpDownMais = new QToolButton(this);
    pUpDownMais->setObjectName("pUpDownMais");
    pUpDownMais->setArrowType(Qt::UpArrow);
    pUpDownMenos = new QToolButton(this);
    pUpDownMenos->setObjectName("pUpDownMenos");
    pUpDownMenos->setArrowType(Qt::DownArrow);
    for (QToolButton *seta : {pUpDownMais, pUpDownMenos})
        seta->setFixedSize(16, 11);

    pDBRichEditFrase = new TDBRichEditRyq(this);
    pDBRichEditFrase->setObjectName("pDBRichEditFrase");
    pDBRichEditFrase->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pDBRichEditFrase->LigaCampo(&Frases(), QStringLiteral("Texto"));

    vleVariaveis = new QTableWidget(0, 2, this);
    vleVariaveis->setObjectName("vleVariaveis");
    vleVariaveis->setHorizontalHeaderLabels({QString::fromUtf8("Variável"), QStringLiteral("Valor")});
    vleVariaveis->verticalHeader()->hide();
    vleVariaveis->verticalHeader()->setDefaultSectionSize(vleVariaveis->fontMetrics().height() + 6);
    vleVariaveis->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    vleVariaveis->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vleVariaveis->setSelectionBehavior(QAbstractItemView::SelectRows);
    vleVariaveis->setSelectionMode(QAbstractItemView::SingleSelection);

    pBotaoOk = new QPushButton("&OK", this);
    pBotaoOk->setObjectName("pBotaoOk");
    pBotaoCancelar = new QPushButton("&Cancelar", this);
    pBotaoCancelar->setObjectName("pBotaoCancelar");
    SetButtonModalResult(pBotaoOk, ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, ui::mrCancel);

    // Handlers; each does nothing while the buttons follow the selection.
    const std::pair<QToolButton *, Estilo> estilos[] = {
        {pBotaoNegrito, Estilo::Negrito}, {pBotaoItalico, Estilo::Italico}, {pBotaoSublinhado, Estilo::Sublinhado}};
    for (auto [b, estilo] : estilos)
        connect(b, &QToolButton::toggled, this, [this, e = estilo](bool ligado) { AplicaEstilo(e, ligado); });
    const std::pair<QToolButton *, Qt::Alignment> alinhamentos[] = {{pBotaoAlinharEsquerda, Qt::AlignLeft},
                                                                    {pBotaoCentralizar, Qt::AlignHCenter},
                                                                    {pBotaoAlinharDireita, Qt::AlignRight}};
    for (auto [b, alinhamento] : alinhamentos)
        connect(b, &QToolButton::clicked, this, [this, b = b, a = alinhamento] { Alinha(b, a); });
    connect(pBotaoTopicos, &QToolButton::toggled, this, [this](bool ligado) { Topicos(ligado); });
    connect(pBotaoFonte, &QToolButton::clicked, this, [this] { EscolheFonte(); });
    connect(pComboBoxListaDeFontes, &QComboBox::textActivated, this, [this](const QString &f) { AplicaFamilia(f); });
    connect(pUpDownMais, &QToolButton::clicked, this, [this] { MoveUpDown(+1); });
    connect(pUpDownMenos, &QToolButton::clicked, this, [this] { MoveUpDown(-1); });
    connect(vleVariaveis, &QTableWidget::cellDoubleClicked, this, [this](int linha, int) { InsereVariavel(linha); });
    connect(pDBRichEditFrase, &QTextEdit::cursorPositionChanged, this, [this] { AtualizaBotoes(); });
    connect(pDBRichEditFrase, &QTextEdit::selectionChanged, this, [this] { AtualizaBotoes(); });
    connect(pBotaoOk, &QPushButton::clicked, this, [this] { Grava(); });

    // Layout: the tool bar above, the text and the list side by side, the buttons below.
    auto *ferramentas = new QHBoxLayout;
    ferramentas->setSpacing(2);
    for (QWidget *w : std::initializer_list<QWidget *>{pBotaoNegrito, pBotaoItalico, pBotaoSublinhado,
                                                       pBotaoAlinharEsquerda, pBotaoCentralizar, pBotaoAlinharDireita,
                                                       pBotaoTopicos, pBotaoFonte, pComboBoxListaDeFontes,
                                                       pEditTamanhoFonte})
        ferramentas->addWidget(w);
    auto *setas = new QVBoxLayout;
    setas->setSpacing(0);
    setas->addWidget(pUpDownMais);
    setas->addWidget(pUpDownMenos);
    ferramentas->addLayout(setas);
    ferramentas->addStretch();

    auto *divisor = new QSplitter(this);
    divisor->addWidget(pDBRichEditFrase);
    divisor->addWidget(vleVariaveis);
    divisor->setStretchFactor(0, 1);
    divisor->setSizes({440, 460});

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(pBotaoOk);
    botoes->addWidget(pBotaoCancelar);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(ferramentas);
    layout->addWidget(divisor, 1);
    layout->addLayout(botoes);
}

void TpFrmFraseLaudo::showEvent(QShowEvent *event)
{
    ModalDialog::showEvent(event);
    if (mostrado_)
        return;
    mostrado_ = true;
    FormShow();
}

void TpFrmFraseLaudo::FormShow()
{
    PreencheVariaveis();
    AtualizaBotoes();
    TClientDataSet &frases = Frases();
    try {
        if (!EmEdicao(frases))
            frases.Edit();
    } catch (const std::exception &erro) {
        Modulo().MostraErroBaseDeDados(erro, frases, Unidade, LinhaEdicao);
    }
    pDBRichEditFrase->setFocus();
}

void TpFrmFraseLaudo::PreencheVariaveis()
{
    const auto &variaveis = laudo::Variaveis();
    vleVariaveis->setRowCount(int(variaveis.size()));
    for (int i = 0; i < int(variaveis.size()); ++i) {
        vleVariaveis->setItem(i, 0, new QTableWidgetItem(variaveis[std::size_t(i)].Descricao()));
        vleVariaveis->setItem(i, 1, new QTableWidgetItem(variaveis[std::size_t(i)].Token()));
    }
}

void TpFrmFraseLaudo::InsereVariavel(int linha)
{
    const QTableWidgetItem *item = vleVariaveis->item(linha, 1);
    if (!item || pDBRichEditFrase->isReadOnly())
        return;
    QTextCursor cursor = pDBRichEditFrase->textCursor();
    cursor.insertText(QLatin1Char(' ') + item->text() + QLatin1Char(' '));
    pDBRichEditFrase->setTextCursor(cursor);
    pDBRichEditFrase->setFocus();
}

// The buttons, the size and the font list show the selection's format.
void TpFrmFraseLaudo::AtualizaBotoes()
{
    Atualizando = true;
    const int tamanho = laudo::MostraFormato<QToolButton>(
        *pDBRichEditFrase, {pBotaoNegrito, pBotaoItalico, pBotaoSublinhado, pBotaoTopicos, pBotaoAlinharEsquerda,
                            pBotaoCentralizar, pBotaoAlinharDireita, pEditTamanhoFonte, pComboBoxListaDeFontes});
    if (tamanho > 0)
        posicaoUpDown_ = std::clamp(tamanho, TamanhoMinimo, TamanhoMaximo);
    Atualizando = false;
}

void TpFrmFraseLaudo::AplicaEstilo(Estilo estilo, bool ligado)
{
    if (Atualizando || pDBRichEditFrase->isReadOnly())
        return;
    QTextCharFormat f;
    switch (estilo) {
    case Estilo::Negrito: f.setFontWeight(ligado ? QFont::Bold : QFont::Normal); break;
    case Estilo::Italico: f.setFontItalic(ligado); break;
    case Estilo::Sublinhado: f.setFontUnderline(ligado); break;
    }
    pDBRichEditFrase->mergeCurrentCharFormat(f);
}

void TpFrmFraseLaudo::Alinha(QToolButton *botao, Qt::Alignment alinhamento)
{
    if (Atualizando || pDBRichEditFrase->isReadOnly())
        return;
    for (QToolButton *b : {pBotaoAlinharEsquerda, pBotaoCentralizar, pBotaoAlinharDireita})
        b->setChecked(b == botao); // the pressed one stays down
    pDBRichEditFrase->setAlignment(alinhamento);
}

void TpFrmFraseLaudo::Topicos(bool ligado)
{
    if (Atualizando || pDBRichEditFrase->isReadOnly())
        return;
    laudo::AplicaTopicos(*pDBRichEditFrase, ligado);
}

void TpFrmFraseLaudo::EscolheFonte()
{
    if (laudo::EscolheFonte(*pDBRichEditFrase))
        AtualizaBotoes();
    pDBRichEditFrase->setFocus();
}

void TpFrmFraseLaudo::AplicaFamilia(const QString &familia)
{
    if (Atualizando || familia.isEmpty() || pDBRichEditFrase->isReadOnly())
        return;
    QTextCharFormat f;
    f.setFontFamilies({familia});
    pDBRichEditFrase->mergeCurrentCharFormat(f);
}

bool TpFrmFraseLaudo::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the edit within the form; not another window or a menu taking the focus for a while.
    if (watched == pEditTamanhoFonte && laudo::SaidaDoFoco(*event) && isVisible())
        ConfereTamanho();
    return ModalDialog::eventFilter(watched, event);
}

// Leaving the size edit: a whole number from 6 to 30 becomes the selection's size; anything else
// is refused and the focus goes back to the edit.
bool TpFrmFraseLaudo::ConfereTamanho()
{
    const std::optional<int> tamanho = laudo::ConfereTamanho(*pEditTamanhoFonte, TamanhoMinimo, TamanhoMaximo, [] {
        ui::MessageBox(TextoTamanhoInvalido, QCoreApplication::applicationName());
    });
    if (tamanho) {
        posicaoUpDown_ = *tamanho;
        AplicaTamanho(*tamanho);
    }
    return tamanho.has_value();
}

void TpFrmFraseLaudo::MoveUpDown(int passo)
{
    posicaoUpDown_ = laudo::MostraTamanho(*pEditTamanhoFonte, posicaoUpDown_ + passo, TamanhoMinimo, TamanhoMaximo);
    AplicaTamanho(posicaoUpDown_);
}

void TpFrmFraseLaudo::AplicaTamanho(int tamanho)
{
    if (pDBRichEditFrase->isReadOnly())
        return;
    QTextCharFormat f;
    f.setFontPointSize(tamanho);
    pDBRichEditFrase->mergeCurrentCharFormat(f);
}

void TpFrmFraseLaudo::Grava()
{
    TClientDataSet &frases = Frases();
    try {
        if (EmEdicao(frases))
            frases.Post();
    } catch (const std::exception &erro) {
        Modulo().MostraErroBaseDeDados(erro, frases, Unidade, LinhaGravacao);
    }
}

void TpFrmFraseLaudo::done(int result)
{
    TClientDataSet &frases = Frases();
    try {
        if (EmEdicao(frases))
            frases.Cancel();
    } catch (const std::exception &erro) {
        Modulo().MostraErroBaseDeDados(erro, frases, Unidade, LinhaCancelamento);
    }
    ModalDialog::done(result);
}
