// The results window's pages "Básicos", "Estendidos", "Esforço máximo" and "Escores": the
// data-aware controls over the exam-test and scores rows, the units of the exam's ergometer,
// the key filters, the confirmation of edited peak-effort values, the scores recomputed as
// their inputs are left, and the window's showing and closing.

#include "review/TpFrmCalculos.h"

#include "patients/TpFrmBiblioRespostaPA.h"
#include "platform/db/DbError.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/ui/DBControlBindings.h"
#include "platform/db/ui/DBLookupComboBinding.h"
#include "platform/ini/TIniFile.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "review/DialogosCompartilhados.h"
#include "review/SaidaDeControle.h"
#include "review/TCalculosExame.h"
#include "settings/ControlesConfiguracao.h"
#include "settings/TConfiguracoesGerais.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::text::LoadStr;
using platform::text::StrId;

namespace {

// Goes to the data module's error window with the caller's line number, so a database error shown
// from this window names where its step was started.
const QString Unidade = QStringLiteral("frmResultados");
const QString FiltroRespostaPA = QStringLiteral("SuperGrupo = 'RespPA'");

// The captions are UTF-8 byte literals with accented letters, so they must be decoded as UTF-8
// here; building a Latin-1 string from them would break "Básicos" and its like.
QString U(const char *s) { return QString::fromUtf8(s); }

TpDataModuleKinvexFirebird *Modulo() { return pDataModuleKinvexFirebird; }

// The exam-test row, when an exam is open.
TClientDataSet *Ergometrias()
{
    // Null covers a missing data module, a closed dataset and an empty one alike, so callers need
    // one test before they touch a field. The check is made afresh at each call because the
    // dataset can be closed or emptied between two events.
    TpDataModuleKinvexFirebird *m = Modulo();
    return m != nullptr && m->pClientDataSetErgometrias.Active() && !m->pClientDataSetErgometrias.IsEmpty()
               ? &m->pClientDataSetErgometrias
               : nullptr;
}

TClientDataSet *Escores()
{
    TpDataModuleKinvexFirebird *m = Modulo();
    return m != nullptr && m->pClientDataSetEscores.Active() && !m->pClientDataSetEscores.IsEmpty()
               ? &m->pClientDataSetEscores
               : nullptr;
}

bool Editando(const TClientDataSet &d)
{
    // An inserting row counts as editable. PoeEmEdicao therefore leaves a new row alone, and
    // PostaEReabre posts it like an edited one.
    return d.State() == TDataSetState::dsEdit || d.State() == TDataSetState::dsInsert;
}

// A dataset step whose database error goes to the data module's error window.
void Guardado(TClientDataSet &d, int linha, const std::function<void()> &passo)
{
    // Only database errors are caught; other exceptions go on to the caller. After the error is
    // shown the method returns normally, so a caller cannot tell from here that the step failed.
    // The data module is used without a test because the datasets passed in come from it.
    try {
        passo();
    } catch (const platform::db::EDatabaseError &erro) {
        pDataModuleKinvexFirebird->MostraErroBaseDeDados(erro, d, Unidade, linha);
    }
}

void PoeEmEdicao(TClientDataSet *d, int linha)
{
    // Does nothing for a null dataset or a row already in edit, so handlers can call it before
    // writing a field without knowing the state the row was left in.
    if (d != nullptr && !Editando(*d))
        Guardado(*d, linha, [d] { d->Edit(); });
}

void PostaEReabre(TClientDataSet *d, int linha)
{
    if (d != nullptr && Editando(*d))
        Guardado(*d, linha, [d] {
            // Post makes the pending values part of the row, and Edit reopens it at once because
            // the pages expect the row to stay in edit while the window is shown. If Post throws,
            // Edit is skipped and the error goes to Guardado.
            d->Post();
            d->Edit();
        });
}

// Hands each typed character of a line edit to a filter, as the class library's OnKeyPress: a
// character the filter clears is dropped, one it changes is typed in its place. Escape is
// handed as character 27.
class FiltroDeTeclas : public QObject {
public:
    using Filtro = std::function<void(QLineEdit &, QChar &)>;
    FiltroDeTeclas(QLineEdit *edit, Filtro filtro) : QObject(edit), edit_(edit), filtro_(std::move(filtro))
    {
        // The filter object is a child of the edit it watches, so it is destroyed with it and the
        // callers need not keep the pointer.
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *evento) override
    {
        if (evento->type() != QEvent::KeyPress)
            return false;
        const QString texto = static_cast<QKeyEvent *>(evento)->text();
        // Keys that carry no text, such as the arrows, and input of several characters pass on to
        // the edit unfiltered. Only single characters reach the filter.
        if (texto.size() != 1)
            return false;
        const QChar original = texto.at(0);
        QChar tecla = original;
        // The text is kept from before the filter runs because a filter may rewrite the box
        // itself, as the Escape branches do through MostraVelocidade and MostraDistancia.
        const QString antes = edit_->text();
        try {
            filtro_(*edit_, tecla);
        } catch (...) {
            // An exception must not travel out through Qt's event dispatch, so it is reported here
            // and the key is dropped.
            platform::ui::HandleEscapedException(edit_, std::current_exception());
            return true;
        }
        // setText does not emit textEdited, only textChanged. Without this signal, slots that
        // listen for typing would miss text written by a filter.
        if (edit_->text() != antes)
            emit edit_->textEdited(edit_->text()); // a filter that wrote the text: as typed
        if (tecla.isNull())
            return true;
        if (tecla != original) {
            // The replacement is typed by hand and the original event is swallowed, otherwise both
            // characters would appear. With a comma as the regional separator, "." arrives here as
            // "," and the box receives only the comma. insert also replaces the selected text, as
            // typing would.
            edit_->insert(QString(tecla));
            return true;
        }
        return false;
    }

private:
    QLineEdit *edit_;
    Filtro filtro_;
};

// Digits, backspace and the decimal separator (typed as "," or "."); nothing else.
void FiltroDecimal(QChar &tecla)
{
    // Either key gives the regional separator, so "7.5" typed where the separator is a comma
    // becomes "7,5". The filter sees one character and not the whole text: a second separator gets
    // through, and the text is only judged when the exit handlers convert it.
    if (tecla == u',' || tecla == u'.')
        tecla = platform::text::regionalSettings().decimalSeparator;
    else if (tecla != QChar(8) && (tecla < u'0' || tecla > u'9'))
        tecla = QChar();
}

QLineEdit *Caixa(QWidget *pai, const char *nome, int maximo = 0, bool somenteLeitura = false)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    // A maximum of 0 means that no limit is set here, and the edit keeps Qt's own default length.
    if (maximo > 0)
        e->setMaxLength(maximo);
    e->setReadOnly(somenteLeitura);
    return e;
}

QLabel *Rotulo(QWidget *pai, const QString &texto, const char *nome = nullptr)
{
    auto *r = new QLabel(texto, pai);
    if (nome != nullptr)
        r->setObjectName(QLatin1String(nome));
    return r;
}

QPushButton *Botao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    // Inside a dialog Qt makes push buttons auto-default, so Enter pressed in a box could click
    // one of them. Turning that off leaves these buttons to an explicit click or shortcut.
    b->setAutoDefault(false);
    return b;
}

QComboBox *Combo(QWidget *pai, const char *nome, const QStringList &itens, bool editavel)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(QLatin1String(nome));
    c->setEditable(editavel);
    c->addItems(itens);
    return c;
}

// A row of a grid: caption, control and unit.
void Linha(QGridLayout *g, const QString &titulo, QWidget *controle, const QString &unidade = QString())
{
    // The row is read once, before anything is added, because addWidget grows the grid. A new
    // QGridLayout already counts one row, so the first call fills row 1 with the caption in column
    // 0, the control in column 1 and the unit in column 2; the next call gets row 2.
    const int r = g->rowCount();
    g->addWidget(new QLabel(titulo, controle->parentWidget()), r, 0);
    g->addWidget(controle, r, 1);
    if (!unidade.isEmpty())
        g->addWidget(new QLabel(unidade, controle->parentWidget()), r, 2);
}

void Liga(QLineEdit *e, const char *campo, TClientDataSet *d)
{
    // Without a dataset the control stays unbound. This lets the pages be built, and the member
    // pointers be set, when there is no data module.
    if (d != nullptr)
        new platform::db::DBEditBinding(e, *d, QLatin1String(campo));
}

void Liga(QComboBox *c, const char *campo, TClientDataSet *d)
{
    if (d != nullptr)
        new platform::db::DBComboBoxBinding(c, *d, QLatin1String(campo));
}

QStringList ClassesDeAptidao()
{
    QStringList classes;
    // The ids run downwards, so the list starts with string 22121 and ends with 22116: six
    // classes, in the reverse of their numeric order.
    for (int id = 22121; id >= 22116; --id)
        classes << LoadStr(id);
    return classes;
}

// The datasets the controls are bound to (whatever row is current when the window is made).
TClientDataSet *Ligacao(bool escores)
{
    // Unlike Ergometrias and Escores this does not ask for an open dataset with a row. The
    // bindings are made once, while the pages are built, and an exam may be opened later.
    TpDataModuleKinvexFirebird *m = Modulo();
    if (m == nullptr)
        return nullptr;
    return escores ? &m->pClientDataSetEscores : &m->pClientDataSetErgometrias;
}

} // namespace

// ---- Building the pages ----

void TpFrmCalculos::MontaBasicos()
{
    QWidget *p = pTabSheetCalcBasicos;
    TClientDataSet *erg = Ligacao(false);
    auto *layout = new QGridLayout(p);

    auto *calculos = new QGroupBox(U("Cálculos"), p);
    auto *g = new QGridLayout(calculos);
    // The boxes of this group are read-only views of the computed row. The fields behind them,
    // except VO2Max, can be edited on the "Esforço máximo" page, which binds the same names.
    pDBEditVO2Max = Caixa(calculos, "pDBEditVO2Max", 0, true);
    pDBEditDuracaoDaProva = Caixa(calculos, "pDBEditDuracaoDaProva", 0, true);
    pDBEditFCMax = Caixa(calculos, "pDBEditFCMax", 0, true);
    pDBEditPSMax = Caixa(calculos, "pDBEditPSMax", 0, true);
    pDBEditPSPreEsf = Caixa(calculos, "pDBEditPSPreEsf", 0, true);
    Linha(g, U("VO2 máx."), pDBEditVO2Max, U("ml/kg.min"));
    Linha(g, U("Duração da prova"), pDBEditDuracaoDaProva, U("hh:mm:ss"));
    Linha(g, U("FC máx."), pDBEditFCMax, U("bpm"));
    Linha(g, U("PAS máx."), pDBEditPSMax, U("mmHg"));
    Linha(g, U("PAS pré-esforço"), pDBEditPSPreEsf, U("mmHg"));
    pDBComboBoxAptidao = Combo(calculos, "pDBComboBoxAptidao", ClassesDeAptidao(), true);
    pDBComboBoxGrupoFuncional = Combo(calculos, "pDBComboBoxGrupoFuncional",
                                      {QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III"), QStringLiteral("IV")},
                                      false);
    DBComboBoxTabela = Combo(calculos, "DBComboBoxTabela", {QStringLiteral("Cooper"), QStringLiteral("AHA")}, true);
    Linha(g, U("Aptidão cardiorespiratória"), pDBComboBoxAptidao);
    Linha(g, U("Grupo funcional"), pDBComboBoxGrupoFuncional);
    Linha(g, U("Tabela"), DBComboBoxTabela);
    // The distance box is not bound to its field, because it shows the value in the configured
    // unit. MostraDistancia fills it and pEditDistanciaExit writes it back.
    pEditDistancia = Caixa(calculos, "pEditDistancia", 4);
    pLabelDistancia = Rotulo(calculos, U("Distância percorrida"), "pLabelDistancia");
    pLabelUnidadeDistancia = Rotulo(calculos, U("km"), "pLabelUnidadeDistancia");
    // These three widgets are placed without Linha because the caption and the unit label must be
    // kept as members: FormShow rewrites the unit for the exam. One row number serves all three,
    // since the grid grows with the first addWidget.
    const int r = g->rowCount();
    g->addWidget(pLabelDistancia, r, 0);
    g->addWidget(pEditDistancia, r, 1);
    g->addWidget(pLabelUnidadeDistancia, r, 2);
    pBotaoGrupoFuncional = Botao(calculos, "pBotaoGrupoFuncional", U("&Classificar"));
    g->addWidget(pBotaoGrupoFuncional, g->rowCount(), 1);
    layout->addWidget(calculos, 0, 0, 2, 1);

    // Builds one response group. The button, combo and edit pointers are passed by reference so
    // that the same code fills the systolic and the diastolic members.
    const auto resposta = [&](const char *titulo, const char *botao, const char *textoBotao, const char *combo,
                              const char *edit, const char *campo, QPushButton *&b, QComboBox *&c, QLineEdit *&e) {
        auto *grupo = new QGroupBox(U(titulo), p);
        auto *v = new QGridLayout(grupo);
        b = Botao(grupo, botao, U(textoBotao));
        c = Combo(grupo, combo, {}, false);
        e = Caixa(grupo, edit);
        v->addWidget(b, 0, 0);
        v->addWidget(c, 0, 1);
        v->addWidget(e, 1, 0, 1, 2);
        TpDataModuleKinvexFirebird *m = Modulo();
        if (m != nullptr) {
            // The combo takes "Frase" both as key and as shown text, so the phrase itself is
            // stored in the row and not an id. The edit below is bound to the same field, which
            // lets the user write a response that is not in the library.
            new platform::db::DBLookupComboBinding(c, m->pClientDataSetErgometrias, QLatin1String(campo),
                                                   m->pClientDataSetFrases, QStringLiteral("Frase"),
                                                   QStringLiteral("Frase"));
            Liga(e, campo, erg);
        }
        return grupo;
    };
    layout->addWidget(resposta("Resposta da PA sistólica", "pBotaoRespostaPAS", "Resp PA&S", "pDBLookupComboBoxRespPAS",
                               "pDBEditRespPAS", "RespostaPAS", pBotaoRespostaPAS, pDBLookupComboBoxRespPAS,
                               pDBEditRespPAS),
                      0, 1);
    layout->addWidget(resposta("Resposta da PA diastólica", "pBotaoRespostaPAD", "Resp PA&D", "pDBLookupComboBoxRespPAD",
                               "pDBEditRespPAD", "RespostaPAD", pBotaoRespostaPAD, pDBLookupComboBoxRespPAD,
                               pDBEditRespPAD),
                      1, 1);
    auto *teste = new QGroupBox(U("Parâmetros do teste"), p);
    auto *gt = new QGridLayout(teste);
    pDBEditErgometro = Caixa(teste, "pDBEditErgometro", 0, true);
    pDBEditProtocolo = Caixa(teste, "pDBEditProtocolo", 0, true);
    Linha(gt, U("Ergômetro"), pDBEditErgometro);
    Linha(gt, U("Protocolo"), pDBEditProtocolo);
    layout->addWidget(teste, 2, 0, 1, 2);

    Liga(pDBEditVO2Max, "VO2Max", erg);
    Liga(pDBEditDuracaoDaProva, "DuracaoDaProva", erg);
    Liga(pDBEditFCMax, "FCMaxAval", erg);
    Liga(pDBEditPSMax, "PSMax", erg);
    Liga(pDBEditPSPreEsf, "PSPreEsf", erg);
    Liga(pDBComboBoxAptidao, "AptidaoCardiorespiratoria", erg);
    Liga(pDBComboBoxGrupoFuncional, "GrupoFuncional", erg);
    Liga(DBComboBoxTabela, "Tabela", erg);
    Liga(pDBEditErgometro, "Ergometro", erg);
    Liga(pDBEditProtocolo, "Protocolo", erg);

    connect(pBotaoGrupoFuncional, &QPushButton::clicked, this, [this] { pBotaoGrupoFuncionalClick(); });
    connect(DBComboBoxTabela, &QComboBox::activated, this, [this] { DBComboBoxTabelaClick(); });
    connect(pBotaoRespostaPAS, &QPushButton::clicked, this, [this] { pBotaoRespostaPAClick(); });
    connect(pBotaoRespostaPAD, &QPushButton::clicked, this, [this] { pBotaoRespostaPAClick(); });
    for (QComboBox *c : {pDBLookupComboBoxRespPAS, pDBLookupComboBoxRespPAD}) {
        // The window watches these two combos for FocusIn; its eventFilter then applies the phrase
        // filter before the list is used.
        c->installEventFilter(this);
    }
    // The key filter only limits what can be typed. The text reaches the row when the focus leaves
    // the box, through the Saiu signal connected below.
    new FiltroDeTeclas(pEditDistancia, [this](QLineEdit &e, QChar &c) { pDBEditDistanciaPercorridaKeyPress(e, c); });
    connect(new TSaidaDeControle(pEditDistancia), &TSaidaDeControle::Saiu, this, [this] { pEditDistanciaExit(); });
}

void TpFrmCalculos::MontaEstendidos()
{
    QWidget *p = pTabSheetCalcEstendidos;
    TClientDataSet *erg = Ligacao(false);
    auto *layout = new QHBoxLayout(p);
    auto *esquerda = new QGridLayout;
    // Creates, binds and places one read-only value, and hands the box back through the reference
    // so that the member is set.
    const auto valor = [&](QLineEdit *&e, const char *nome, const char *campo, const char *titulo, const char *unidade) {
        e = Caixa(p, nome, 0, true);
        Liga(e, campo, erg);
        Linha(esquerda, U(titulo), e, U(unidade));
    };
    valor(pDBEditMVO2Max, "pDBEditMVO2Max", "MVO2Max", "MVO2 máx.", "(ml O2 100g VE/min)");
    valor(pDBEditDeficitCrono, "pDBEditDeficitCrono", "DeficitCrono", "Déficit cronotrópico", "%");
    valor(pDBEditReservaCrono, "pDBEditReservaCrono", "ReservaCrono", "Reserva cronotrópica", "bpm");
    valor(pDBEditMAI, "pDBEditMAI", "MAI", "MAI", "%");
    valor(pDBEditFAI, "pDBEditFAI", "FAI", "FAI", "%");
    valor(pDBEditDeficitFuncVE, "pDBEditDeficitFuncVE", "DeficitFuncVE", "Déficit funcional do VE", "%");
    valor(pDBEditVariacaoPAS, "pDBEditVariacaoPAS", "VariacaoPAS", "Variação da PAS", "mmHg/MET");
    valor(pDBEditVariacaoPAD, "pDBEditVariacaoPAD", "VariacaoPAD", "Variação da PAD", "mmHg/MET");
    layout->addLayout(esquerda);

    auto *tabela = new QGridLayout;
    // Column 0 is left without a heading because it holds the row titles; the four headings take
    // columns 1 to 4.
    int coluna = 1;
    for (const char *t : {"Avaliado", "Previsto", "Unidades", "%"})
        tabela->addWidget(Rotulo(p, U(t)), 0, coluna++);
    struct LinhaTabela {
        const char *titulo, *avaliado, *previsto, *unidade;
        // Holds the address of the window's member, so the loop can set pPanelPercentualFC and the
        // others through it. The percentage has no field of its own here: the panel starts empty
        // and MostraPercentuais fills it.
        QLabel **painel;
        const char *nome;
    } linhas[] = {
        {"FC máxima", "FCMaxAval", "FCMaxPrev", "bpm", &pPanelPercentualFC, "pPanelPercentualFC"},
        {"Débito cardíaco", "DebitoCardiacoAval", "DebitoCardiacoPrev", "l/min", &pPanelPercentualDC, "pPanelPercentualDC"},
        {"Débito sistólico", "DebitoSistolicoAval", "DebitoSistolicoPrev", "ml/sístole", &pPanelPercentualDS,
         "pPanelPercentualDS"},
        {"DP máximo", "DPMaxAval", "DPMaxPrev", "bpm mmHg", &pPanelPercentualDP, "pPanelPercentualDP"},
        {"MET máximo", "METMaxAval", "METMaxPrev", "MET", &pPanelPercentualMET, "pPanelPercentualMET"},
    };
    int r = 1;
    for (const LinhaTabela &l : linhas) {
        tabela->addWidget(Rotulo(p, U(l.titulo)), r, 0);
        QLineEdit *avaliado = Caixa(p, "", 0, true), *previsto = Caixa(p, "", 0, true);
        Liga(avaliado, l.avaliado, erg);
        Liga(previsto, l.previsto, erg);
        tabela->addWidget(avaliado, r, 1);
        tabela->addWidget(previsto, r, 2);
        tabela->addWidget(Rotulo(p, U(l.unidade)), r, 3);
        QLabel *painel = Rotulo(p, QString(), l.nome);
        painel->setFrameShape(QFrame::Panel);
        painel->setFrameShadow(QFrame::Sunken);
        painel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        painel->setMinimumWidth(60);
        *l.painel = painel;
        tabela->addWidget(painel, r++, 4);
    }
    tabela->setRowStretch(r, 1);
    layout->addLayout(tabela, 1);
}

void TpFrmCalculos::MontaEsforcoMaximo()
{
    QWidget *p = pTabSheetEsfMaximo;
    TClientDataSet *erg = Ligacao(false);
    auto *layout = new QVBoxLayout(p);
    auto *grupo = new QGroupBox(U("Parâmetros editáveis para cálculos"), p);
    auto *g = new QGridLayout(grupo);
    const auto caixa = [&](QLineEdit *&e, const char *nome, const char *campo, int maximo, const char *titulo,
                           const char *unidade) {
        e = Caixa(grupo, nome, maximo);
        Liga(e, campo, erg);
        Linha(g, U(titulo), e, U(unidade));
        // textEdited fires for the user's typing but not for setText, so filling a box from the
        // row does not count as a change to be confirmed.
        connect(e, &QLineEdit::textEdited, this, [this] { EditEsforcoMaximoChange(); });
    };
    caixa(pDBEditDuracaoEditavel, "pDBEditDuracaoEditavel", "DuracaoDaProva", 0, "Duração da prova", "hh:mm:ss");
    caixa(pDBEditFCMaxEditavel, "pDBEditFCMaxEditavel", "FCMaxAval", 3, "FC máx.", "bpm");
    caixa(pDBEditPSMaxEditavel, "pDBEditPSMaxEditavel", "PSMax", 3, "PAS máx.", "mmHg");
    caixa(pDBEditPSPreEsfEditavel, "pDBEditPSPreEsfEditavel", "PSPreEsf", 3, "PAS pré-esforço", "mmHg");
    caixa(pDBEditPDMaxEditavel, "pDBEditPDMaxEditavel", "PDMax", 3, "PAD máx.", "mmHg");
    caixa(pDBEditPDPreEsfEditavel, "pDBEditPDPreEsfEditavel", "PDPreEsf", 3, "PAD pré-esforço", "mmHg");
    caixa(pDBEditFCPreEsfEditavel, "pDBEditFCPreEsfEditavel", "FCPreEsf", 3, "FC pré-esforço", "bpm");
    // Like the distance, the speed box stays unbound: its text is in the configured unit, or is a
    // load for an ergometer other than "Esteira". Exit and redisplay go through
    // pEditVelocidadeExit and MostraVelocidade.
    pEditVelocidade = Caixa(grupo, "pEditVelocidade", 5);
    pLabelVelocidade = Rotulo(grupo, U("Velocidade máxima"), "pLabelVelocidade");
    pLabelUnidadeVelocidade = Rotulo(grupo, U("km/h"), "pLabelUnidadeVelocidade");
    int r = g->rowCount();
    g->addWidget(pLabelVelocidade, r, 0);
    g->addWidget(pEditVelocidade, r, 1);
    g->addWidget(pLabelUnidadeVelocidade, r, 2);
    connect(pEditVelocidade, &QLineEdit::textEdited, this, [this] { EditEsforcoMaximoChange(); });
    pDBEditInclMax = Caixa(grupo, "pDBEditInclMax", 4);
    Liga(pDBEditInclMax, "InclMax", erg);
    connect(pDBEditInclMax, &QLineEdit::textEdited, this, [this] { EditEsforcoMaximoChange(); });
    // The grade's caption, box and unit are kept as members because FormShow hides all three
    // together unless the ergometer is "Esteira".
    pLabelInclinacao = Rotulo(grupo, U("Inclinação máxima"), "pLabelInclinacao");
    pLabelUnidadeInclinacao = Rotulo(grupo, U("%"), "pLabelUnidadeInclinacao");
    r = g->rowCount();
    g->addWidget(pLabelInclinacao, r, 0);
    g->addWidget(pDBEditInclMax, r, 1);
    g->addWidget(pLabelUnidadeInclinacao, r, 2);
    pDBComboBoxTabelaEsforco =
        Combo(grupo, "pDBComboBoxTabelaEsforco", {QStringLiteral("Cooper"), QStringLiteral("AHA")}, false);
    // Shares the field "Tabela" with the combo of the "Básicos" page. There a choice reclassifies
    // at once; here it only marks the peak effort as altered, and the work waits for the
    // confirmation on leaving the page.
    Liga(pDBComboBoxTabelaEsforco, "Tabela", erg);
    Linha(g, U("Tabela"), pDBComboBoxTabelaEsforco);
    connect(pDBComboBoxTabelaEsforco, &QComboBox::activated, this, [this] { EditEsforcoMaximoChange(); });
    layout->addWidget(grupo);
    layout->addStretch(1);

    for (QLineEdit *e : {pDBEditFCMaxEditavel, pDBEditFCPreEsfEditavel})
        new FiltroDeTeclas(e, [this](QLineEdit &ed, QChar &c) { pDBEditFCMaxEditavelKeyPress(ed, c); });
    // The diastolic boxes share the filter, and so the 0 to 300 range, of the systolic ones.
    for (QLineEdit *e : {pDBEditPSMaxEditavel, pDBEditPSPreEsfEditavel, pDBEditPDMaxEditavel, pDBEditPDPreEsfEditavel})
        new FiltroDeTeclas(e, [this](QLineEdit &ed, QChar &c) { pDBEditPSPreEsfEditavelKeyPress(ed, c); });
    new FiltroDeTeclas(pDBEditInclMax, [this](QLineEdit &e, QChar &c) { pDBEditDistanciaPercorridaKeyPress(e, c); });
    new FiltroDeTeclas(pEditVelocidade, [this](QLineEdit &, QChar &c) { pEditVelocidadeKeyPress(c); });
    connect(new TSaidaDeControle(pEditVelocidade), &TSaidaDeControle::Saiu, this, [this] { pEditVelocidadeExit(); });
}

void TpFrmCalculos::MontaEscores()
{
    QWidget *p = pTabSheetEscores;
    TClientDataSet *esc = Ligacao(true);
    auto *layout = new QGridLayout(p);
    // An input left recomputes its scores while the page is entered (`dukeEVA`: both, else VA).
    const auto entrada = [&](QWidget *controle, bool dukeEVA) {
        // Only records the input and its kind. Nothing is connected until pTabSheetEscoresEnter,
        // so focus changes before the page is entered recompute no score.
        saidasDosEscores_.push_back({new TSaidaDeControle(controle), dukeEVA});
    };
    const auto caixa = [&](QWidget *pai, QGridLayout *g, QLineEdit *&e, const char *nome, const char *campo,
                           const QString &titulo, bool somenteLeitura, int entradaDe = -1) {
        e = Caixa(pai, nome, 0, somenteLeitura);
        // entradaDe has three values: -1 for a box that triggers nothing, 0 for an input of the VA
        // score alone, and 1 for one that feeds both scores.
        if (entradaDe >= 0)
            entrada(e, entradaDe == 1);
        Liga(e, campo, esc);
        Linha(g, titulo, e);
    };
    const auto info = [&](QWidget *pai, QGridLayout *g, const char *nome) {
        auto *b = Botao(pai, nome, QStringLiteral("?"));
        g->addWidget(b, 0, 3);
        return b;
    };

    auto *duke = new QGroupBox(U("Escore de Duke"), p);
    auto *gd = new QGridLayout(duke);
    pBitBtnInfoDuke = info(duke, gd, "pBitBtnInfoDuke");
    caixa(duke, gd, pDBEditTempoDeTeste, "pDBEditTempoDeTeste", "DuracaoDoTeste", U("Tempo de teste (min) :"), false, 1);
    // Linha does not return the caption it creates, so it is fetched back from the last row of the
    // grid. This must come straight after its caixa call: the "?" button is in row 0 and this
    // caption in row 1, and one more row added first would make the lookup return another label.
    pLabelTempoDuke = qobject_cast<QLabel *>(gd->itemAtPosition(gd->rowCount() - 1, 0)->widget());
    caixa(duke, gd, pDBEditDepressaoMaxST, "pDBEditDepressaoMaxST", "DepressaoMaxST", U("Depressão máx. do ST (mm) :"),
          false, 1);
    // The position of each caption is the code stored in "Angina": "Ausente" is 0, "Presente
    // não-limitante" 1 and "Presente e limitante" 2. Reordering the captions would change the
    // meaning of rows already saved.
    pDBRadioGroupAngina = new TRadioGroup(U("Angina"), {U("Ausente"), U("Presente não-limitante"), U("Presente e limitante")}, duke);
    pDBRadioGroupAngina->setObjectName(QStringLiteral("pDBRadioGroupAngina"));
    gd->addWidget(pDBRadioGroupAngina, gd->rowCount(), 0, 1, 3);
    entrada(pDBRadioGroupAngina, true);
    caixa(duke, gd, pDBEditEscoreDuke, "pDBEditEscoreDuke", "EscoreDuke", U("Escore :"), true);
    pEditClassificacaoDuke = Caixa(duke, "pEditClassificacaoDuke", 0, true);
    Linha(gd, U("Risco :"), pEditClassificacaoDuke);
    layout->addWidget(duke, 0, 0, 2, 1);

    auto *va = new QGroupBox(U("Escore do VA Medical Center"), p);
    auto *gv = new QGridLayout(va);
    pBitBtnIfoVA = info(va, gv, "pBitBtnIfoVA");
    // Bound to the same scores field as the Duke group's time box, as the ST depression below is
    // to its own twin. This is why leaving either of them recomputes both scores.
    caixa(va, gv, pDBEditTempoDeEsforco, "pDBEditTempoDeEsforco", "DuracaoDoTeste", U("Tempo de teste (min):"), false, 1);
    pLabelTempoVA = qobject_cast<QLabel *>(gv->itemAtPosition(gv->rowCount() - 1, 0)->widget());
    caixa(va, gv, pDBEditDepMaxST, "pDBEditDepMaxST", "DepressaoMaxST", U("Depressão máx. do ST (mm) :"), false, 1);
    // This "VariacaoPAS" belongs to the scores row. The "Estendidos" page shows a field of the
    // same name from the exam-test row, so a value typed here does not go to that one.
    caixa(va, gv, pDBEditDeltaPAS, "pDBEditDeltaPAS", "VariacaoPAS", U("Variação da PAS (mmHg) :"), false, 0);
    pDBRadioGroupInsuficiencia = new TRadioGroup(U("Insuficiência cardíaca ou digoxina"), {U("Não"), U("Sim")}, va);
    pDBRadioGroupInsuficiencia->setObjectName(QStringLiteral("pDBRadioGroupInsuficiencia"));
    gv->addWidget(pDBRadioGroupInsuficiencia, gv->rowCount(), 0, 1, 3);
    entrada(pDBRadioGroupInsuficiencia, false);
    caixa(va, gv, pDBEditEscoreVA, "pDBEditEscoreVA", "EscoreVA", U("Escore :"), true);
    pEditClassificacaoVA = Caixa(va, "pEditClassificacaoVA", 0, true);
    Linha(gv, U("Risco :"), pEditClassificacaoVA);
    layout->addWidget(va, 0, 1, 2, 1);

    auto *fc = new QGroupBox(U("Recuperação da Freqüência Cardíaca"), p);
    auto *gf = new QGridLayout(fc);
    pBitBtnInfoFC = info(fc, gf, "pBitBtnInfoFC");
    pDBEditFCEsforcoMaximo = Caixa(fc, "pDBEditFCEsforcoMaximo");
    pDBEditFCPrimeiroMinuto = Caixa(fc, "pDBEditFCPrimeiroMinuto");
    for (QLineEdit *e : {pDBEditFCEsforcoMaximo, pDBEditFCPrimeiroMinuto})
        connect(new TSaidaDeControle(e), &TSaidaDeControle::Saiu, this, [this] { RecalculaQuedaFC(); });
    Liga(pDBEditFCEsforcoMaximo, "FCEsforcoMaximo", esc);
    Liga(pDBEditFCPrimeiroMinuto, "FCPrimeiroMinuto", esc);
    Linha(gf, U("FC no esforço máximo (bpm) :"), pDBEditFCEsforcoMaximo);
    Linha(gf, U("FC no 1º minuto da recuperação (bpm) :"), pDBEditFCPrimeiroMinuto);
    pEditAlteracaoFC = Caixa(fc, "pEditAlteracaoFC", 0, true);
    Linha(gf, U("Recuperação :"), pEditAlteracaoFC);
    layout->addWidget(fc, 2, 0);
    pBotaoPrecisao = Botao(p, "pBotaoPrecisao", U("Precisão dos Escores"));
    layout->addWidget(pBotaoPrecisao, 2, 1, Qt::AlignBottom | Qt::AlignRight);

    // The radio groups have no data binding. Their click writes the field directly, and
    // CamposParaRadios does the opposite when the window is shown.
    connect(pDBRadioGroupAngina, &TRadioGroup::Click, this, [this] { RadioParaCampo(pDBRadioGroupAngina, "Angina"); });
    connect(pDBRadioGroupInsuficiencia, &TRadioGroup::Click, this,
            [this] { RadioParaCampo(pDBRadioGroupInsuficiencia, "InsuficienciaCardiaca"); });
    connect(pBitBtnInfoDuke, &QPushButton::clicked, this, [this] { MostraInfoEscore(22111, 0); });
    connect(pBitBtnIfoVA, &QPushButton::clicked, this, [this] { MostraInfoEscore(22110, 1); });
    connect(pBitBtnInfoFC, &QPushButton::clicked, this, [this] { MostraInfoEscore(22109, 2); });
    connect(pBotaoPrecisao, &QPushButton::clicked, this, [this] { pBotaoPrecisaoClick(); });
}

// The page control's pages leave and show as the class library's tab sheets do.
void TpFrmCalculos::PaginaMudou(int indice)
{
    QWidget *nova = pPageControlCalculos->widget(indice);
    QWidget *antiga = paginaAtual_;
    // Recorded before the handlers run, because one of them may open a message box. A page change
    // arriving meanwhile is then compared with the page really on show.
    paginaAtual_ = nova;
    if (antiga == nova)
        return;
    try {
        // The old page leaves before the new one shows, so its pending edits are confirmed or
        // posted before the next page's handlers run. An exception while leaving skips the new
        // page's handlers.
        if (antiga == pTabSheetEsfMaximo)
            pTabSheetEsfMaximoHide();
        else if (antiga == pTabSheetCalcBasicos)
            pTabSheetCalcBasicosHide();
        else if (antiga == pTabSheetEscores)
            pTabSheetEscoresExit();
        if (nova == pTabSheetEsfMaximo)
            pTabSheetEsfMaximoShow();
        else if (nova == pTabSheetEscores) {
            pTabSheetEscoresEnter();
            pTabSheetEscoresShow();
        }
    } catch (...) {
        // This is a slot called by Qt, which exceptions must not cross, so they are reported here.
        platform::ui::HandleEscapedException(this, std::current_exception());
    }
}

// ---- Showing and closing ----

void TpFrmCalculos::FormShow()
{
    // 1. and 2.
    MostraPercentuais();
    TClientDataSet *erg = Ergometrias();
    // Both rows go into edit first so that the controls can be used at once. The radio groups and
    // the two risk texts are then filled by hand, since no binding does it.
    PoeEmEdicao(erg, __LINE__);
    PoeEmEdicao(Escores(), __LINE__);
    CamposParaRadios();
    pDBEditEscoreDukeChange();
    pDBEditEscoreVAChange();
    // 3. and 4.
    const QString ergometro = erg != nullptr ? erg->FieldByName(QStringLiteral("Ergometro")).AsString() : QString();
    const bool esteira = ergometro == QLatin1String("Esteira");
    // Without settings the window falls back to km and km/h. The speed unit also decides the
    // distance unit, whatever the ergometer.
    const bool kmh = configuracoes_ == nullptr || !TCalculosExame::EmMilhas(configuracoes_->UnidadeVelocidade);
    // The whole protocol name must match, but not its case: "Bruce" is accepted and "Bruce
    // modificado" is not. The ergometer's name above is compared with its case.
    const bool bruce =
        erg != nullptr && erg->FieldByName(QStringLiteral("Protocolo")).AsString().toUpper() == QLatin1String("BRUCE");
    for (QWidget *w : std::initializer_list<QWidget *>{pDBEditInclMax, pLabelInclinacao, pLabelUnidadeInclinacao})
        w->setVisible(esteira);
    pLabelUnidadeDistancia->setText(kmh ? QStringLiteral("km") : LoadStr(22135));
    if (esteira) {
        pLabelVelocidade->setText(U("Velocidade máxima"));
        pLabelUnidadeVelocidade->setText(kmh ? QStringLiteral("km/h") : QStringLiteral("mph"));
    } else {
        pLabelVelocidade->setText(LoadStr(22130));
        pLabelUnidadeVelocidade->setText(QStringLiteral("W"));
    }
    // The plain test-time caption is kept only for "Esteira" with the Bruce protocol. Every other
    // combination takes string 22131, in both score groups.
    if (esteira && bruce) {
        pLabelTempoDuke->setText(U("Tempo de teste (min) :"));
        pLabelTempoVA->setText(U("Tempo de teste (min):"));
    } else {
        pLabelTempoDuke->setText(LoadStr(22131));
        pLabelTempoVA->setText(LoadStr(22131));
    }
    MostraVelocidade();
    MostraDistancia();
    // 5.
    if (calculos_) {
        // Each showing starts with nothing altered and nothing recomputed. A flag left from an
        // earlier showing would make FormClose write peak values back without a reason.
        calculos_->EsforcoMaximoAlterado = false;
        calculos_->ResultadosRecalculados = false;
    }
    // 6.
    CarregaPrescricao();
    // The starting page is noted before the signal is connected, so that the first change knows
    // which page is being left. The unique connection keeps a repeated FormShow from running the
    // page handlers twice.
    paginaAtual_ = pPageControlCalculos->currentWidget();
    connect(pPageControlCalculos, &QTabWidget::currentChanged, this, &TpFrmCalculos::PaginaMudou,
            Qt::UniqueConnection);
}

void TpFrmCalculos::FormClose()
{
    // From here on no page handler may run, so the leaving of the current page is done by hand
    // below: the scores page detaches its inputs, and the peak-effort page is confirmed further
    // down.
    disconnect(pPageControlCalculos, &QTabWidget::currentChanged, this, &TpFrmCalculos::PaginaMudou);
    if (paginaAtual_ == pTabSheetEscores)
        pTabSheetEscoresExit();
    // A value typed in a box the focus has not left yet (the window closed from it).
    pEditVelocidadeExit();
    pEditDistanciaExit();
    // 1. and 2.
    if (calculos_) {
        // The peak-effort page is asked about only when it is the one on show; otherwise its Hide
        // handler has already done it. On an accepted change the results are computed first and
        // the classification follows, as in pTabSheetEsfMaximoHide.
        if (pPageControlCalculos->currentWidget() == pTabSheetEsfMaximo && ConfirmaAlteracaoEsforcoMaximo()) {
            CalculaResultados();
            ClassificaAptidao();
            calculos_->ResultadosRecalculados = true;
        }
        // True when the recomputation happened just now or on an earlier leaving of the
        // peak-effort page in this showing.
        if (calculos_->ResultadosRecalculados)
            AtualizaRegistrosEsforcoMaximo();
    }
    // 3.
    GravaPrescricao();
    // 4.
    for (TClientDataSet *d : {Ergometrias(), Escores()})
        if (d != nullptr && Editando(*d))
            Guardado(*d, __LINE__, [d] { d->Post(); });
}

void TpFrmCalculos::keyPressEvent(QKeyEvent *evento)
{
    // Without a Cancel button Escape closes nothing (the boxes take it as their own key).
    if (evento->key() == Qt::Key_Escape)
        return;
    ModalDialog::keyPressEvent(evento);
}

// The blood-pressure response combos take the phrase filter as they get the focus.
bool TpFrmCalculos::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::FocusIn &&
        (objeto == pDBLookupComboBoxRespPAS || objeto == pDBLookupComboBoxRespPAD))
        pDBLookupComboBoxRespPAEnter();
    return ModalDialog::eventFilter(objeto, evento);
}

// ---- Results and units ----

void TpFrmCalculos::MostraPercentuais()
{
    // Without computations or an open exam the panels show the default-constructed percentages,
    // formatted like real ones.
    TCalculosExame::Percentuais p;
    if (calculos_ && Ergometrias() != nullptr)
        p = calculos_->CalculaPercentuais();
    const QString formato = QStringLiteral("##0.0");
    pPanelPercentualFC->setText(platform::text::FormatFloat(formato, p.FC));
    pPanelPercentualDC->setText(platform::text::FormatFloat(formato, p.DC));
    pPanelPercentualDS->setText(platform::text::FormatFloat(formato, p.DS));
    pPanelPercentualDP->setText(platform::text::FormatFloat(formato, p.DP));
    pPanelPercentualMET->setText(platform::text::FormatFloat(formato, p.MET));
}

void TpFrmCalculos::MostraVelocidade()
{
    // The text is remembered as well as shown, because pEditVelocidadeExit compares the box with
    // it to tell an edit from a mere visit. Code that sets this box in another way must keep the
    // two equal.
    velocidadeMostrada_ = calculos_ && Ergometrias() != nullptr ? calculos_->TextoVelocidade() : QString();
    pEditVelocidade->setText(velocidadeMostrada_);
}

void TpFrmCalculos::MostraDistancia()
{
    distanciaMostrada_ = calculos_ && Ergometrias() != nullptr ? calculos_->TextoDistancia() : QString();
    pEditDistancia->setText(distanciaMostrada_);
}

// The row takes the box's value only when its text is no longer the one the window put there:
// reading back a shown (rounded, converted) value would change the stored one.
void TpFrmCalculos::pEditVelocidadeExit()
{
    TClientDataSet *erg = Ergometrias();
    if (erg == nullptr || configuracoes_ == nullptr || pEditVelocidade->text() == velocidadeMostrada_)
        return;
    // The ergometer is passed because the same box holds a speed or a load; the distance
    // conversion below needs only the unit.
    const std::optional<double> v = TCalculosExame::VelocidadeDoTexto(
        pEditVelocidade->text(), configuracoes_->UnidadeVelocidade, erg->FieldByName(QStringLiteral("Ergometro")).AsString());
    // Text that gives no value is not stored: the box goes back to what the row holds and the row
    // is left untouched.
    if (!v) {
        MostraVelocidade();
        return;
    }
    PoeEmEdicao(erg, __LINE__);
    erg->FieldByName(QStringLiteral("VelocMax")).SetAsFloat(*v);
    // The accepted text becomes the new reference. The method runs on leaving the box, on leaving
    // the page and again in FormClose, and without this line the later calls would write the same
    // value again.
    velocidadeMostrada_ = pEditVelocidade->text();
}

void TpFrmCalculos::pEditDistanciaExit()
{
    TClientDataSet *erg = Ergometrias();
    if (erg == nullptr || configuracoes_ == nullptr || pEditDistancia->text() == distanciaMostrada_)
        return;
    const std::optional<double> d = TCalculosExame::DistanciaDoTexto(pEditDistancia->text(), configuracoes_->UnidadeVelocidade);
    if (!d) {
        MostraDistancia();
        return;
    }
    PoeEmEdicao(erg, __LINE__);
    erg->FieldByName(QStringLiteral("DistanciaPercorrida")).SetAsFloat(*d);
    distanciaMostrada_ = pEditDistancia->text();
}

void TpFrmCalculos::pDBEditDistanciaPercorridaKeyPress(QLineEdit &, QChar &tecla)
{
    // Escape restores the text from the row, then the key is cleared so that the edit does not
    // receive it.
    if (tecla == QChar(27)) {
        MostraDistancia();
        tecla = QChar();
        return;
    }
    FiltroDecimal(tecla);
}

void TpFrmCalculos::pEditVelocidadeKeyPress(QChar &tecla)
{
    if (tecla == QChar(27)) {
        MostraVelocidade();
        tecla = QChar();
        return;
    }
    FiltroDecimal(tecla);
}

void TpFrmCalculos::pDBEditFCMaxEditavelKeyPress(QLineEdit &edit, QChar &tecla)
{
    // The edit is passed along with the key because the range applies to the number in the box and
    // not to a single digit.
    TpDataModuleKinvexFirebird::ValidaTeclaNoIntervalo(edit, tecla, 0, 240);
}

void TpFrmCalculos::pDBEditPSPreEsfEditavelKeyPress(QLineEdit &edit, QChar &tecla)
{
    TpDataModuleKinvexFirebird::ValidaTeclaNoIntervalo(edit, tecla, 0, 300);
}

// ---- Peak effort ----

void TpFrmCalculos::EditEsforcoMaximoChange()
{
    if (calculos_)
        calculos_->EsforcoMaximoAlterado = true;
}

void TpFrmCalculos::pTabSheetEsfMaximoShow()
{
    // Forgets earlier changes, so that the question on leaving concerns only what was edited since
    // the page came up.
    if (calculos_)
        calculos_->EsforcoMaximoAlterado = false;
}

bool TpFrmCalculos::ConfirmaAlteracaoEsforcoMaximo()
{
    if (!calculos_)
        return false;
    bool resultado = false;
    // The user is asked only after an edit. Any answer other than No accepts the change, including
    // a closing of the box that returns some other result.
    if (calculos_->EsforcoMaximoAlterado) {
        const int resposta = platform::ui::MessageBox(LoadStr(22115) + LoadStr(22114), StrId(49941),
                                                      platform::ui::MessageIcon::Question,
                                                      platform::ui::MessageButtons::YesNo);
        resultado = resposta != platform::ui::mrNo;
    }
    if (!resultado) {
        if (TClientDataSet *erg = Ergometrias(); erg != nullptr && Editando(*erg)) {
            Guardado(*erg, __LINE__, [erg] {
                // Cancel undoes every unposted change of the exam-test row, not just this page's
                // fields, and Edit reopens it. The speed box is unbound and does not follow the
                // row, so it is shown again by hand.
                erg->Cancel();
                erg->Edit();
            });
            MostraVelocidade();
            calculos_->EsforcoMaximoAlterado = false;
        }
    }
    return resultado;
}

void TpFrmCalculos::pTabSheetEsfMaximoHide()
{
    pEditVelocidadeExit(); // the page may go while the focus is still in the box
    // Also returns when there are no computations, because the confirmation is then False. The use
    // of calculos_ below relies on this.
    if (!ConfirmaAlteracaoEsforcoMaximo())
        return;
    // The accepted values are posted before the computation, so that it starts from a stored row,
    // and the row is reopened for what follows.
    PostaEReabre(Ergometrias(), __LINE__);
    CalculaResultados();
    ClassificaAptidao();
    // Tells FormClose to write the peak values back into the records. That is left until the
    // window closes, however many times the page is edited.
    calculos_->ResultadosRecalculados = true;
    MostraPercentuais();
}

void TpFrmCalculos::pTabSheetCalcBasicosHide()
{
    // The distance goes into the row first so that it is part of the post. Posting on leaving this
    // page also protects its edits: the peak-effort page may cancel the row's unposted changes.
    pEditDistanciaExit();
    PostaEReabre(Ergometrias(), __LINE__);
}

// ---- Fitness and blood-pressure responses ----

void TpFrmCalculos::pBotaoGrupoFuncionalClick() { ClassificaAptidao(); }

void TpFrmCalculos::DBComboBoxTabelaClick()
{
    if (TClientDataSet *erg = Ergometrias()) {
        PoeEmEdicao(erg, __LINE__);
        // Written directly so that the classification below runs with the new table, without
        // depending on when the combo's binding passes its text to the row.
        erg->FieldByName(QStringLiteral("Tabela")).SetAsString(DBComboBoxTabela->currentText());
    }
    ClassificaAptidao();
}

void TpFrmCalculos::pBotaoRespostaPAClick()
{
    if (Modulo() == nullptr)
        return;
    // Both response buttons come here. The library is only opened; this method copies no phrase
    // into the row, which is done through the combo or the edit.
    TpFrmBiblioRespostaPA biblioteca(this);
    biblioteca.ShowModal();
}

void TpFrmCalculos::pDBLookupComboBoxRespPAEnter()
{
    if (TpDataModuleKinvexFirebird *m = Modulo()) {
        // The phrases dataset belongs to the data module and not to this window, so the filter is
        // set at every entry in case it was changed since. It stays on after the combo is left.
        m->pClientDataSetFrases.SetFilter(FiltroRespostaPA);
        m->pClientDataSetFrases.SetFiltered(true);
    }
}

// ---- Scores ----

void TpFrmCalculos::pTabSheetEscoresEnter()
{
    // Detaching first makes a second entry harmless. Otherwise one exit would run the
    // recomputation once for each time the page was entered.
    pTabSheetEscoresExit();
    for (const auto &[saida, dukeEVA] : saidasDosEscores_)
        saidasEscores_.push_back(dukeEVA ? connect(saida, &TSaidaDeControle::Saiu, this, [this] { RecalculaEscoresDukeVA(); })
                                         : connect(saida, &TSaidaDeControle::Saiu, this, [this] { RecalculaEscoreVA(); }));
}

void TpFrmCalculos::pTabSheetEscoresExit()
{
    // The stored connections are the only handle on these lambdas, so they are cut one by one
    // before the list is cleared. Calling this with nothing attached does nothing.
    for (const QMetaObject::Connection &c : saidasEscores_)
        disconnect(c);
    saidasEscores_.clear();
}

void TpFrmCalculos::pTabSheetEscoresShow()
{
    TClientDataSet *esc = Escores();
    if (esc != nullptr) {
        const auto &queda = esc->FieldByName(QStringLiteral("QuedaAnormalFC"));
        // A null field means that the recovery was not evaluated, and the box then keeps the text
        // it has.
        if (!queda.IsNull())
            pEditAlteracaoFC->setText(TCalculosExame::TextoRecuperacaoFC(queda.AsInteger()));
    }
    if (configuracoes_ != nullptr && configuracoes_->MostrarPopupEscores)
        MostraPrecisao();
}

// The scores row takes what the inputs hold before the scores are computed from it.
void TpFrmCalculos::RecalculaEscoresDukeVA()
{
    if (TClientDataSet *esc = Escores()) {
        PoeEmEdicao(esc, __LINE__);
        // UpdateRecord makes the bound controls hand over text they still hold. Without it the box
        // just left could be missing from the computation, and the score would follow the previous
        // value.
        esc->UpdateRecord();
        CalculaEscoreDuke();
        CalculaEscoreVA();
        // The risk texts are derived from the score boxes, so they are refreshed last, when the
        // new scores are in the row.
        pDBEditEscoreDukeChange();
        pDBEditEscoreVAChange();
    }
}

void TpFrmCalculos::RecalculaEscoreVA()
{
    if (TClientDataSet *esc = Escores()) {
        PoeEmEdicao(esc, __LINE__);
        esc->UpdateRecord();
        // Serves the inputs that only the VA score uses, the systolic variation and the
        // heart-failure group, so the Duke score is left as it is.
        CalculaEscoreVA();
        pDBEditEscoreVAChange();
    }
}

void TpFrmCalculos::RecalculaQuedaFC()
{
    TClientDataSet *esc = Escores();
    if (esc == nullptr)
        return;
    PoeEmEdicao(esc, __LINE__);
    esc->UpdateRecord();
    // Runs only after the row is in edit and holds both heart rates from the boxes. Its result is
    // read back from "QuedaAnormalFC", and a null there leaves the earlier text.
    AvaliaRecuperacaoFC();
    const auto &queda = esc->FieldByName(QStringLiteral("QuedaAnormalFC"));
    if (!queda.IsNull())
        pEditAlteracaoFC->setText(TCalculosExame::TextoRecuperacaoFC(queda.AsInteger()));
}

void TpFrmCalculos::pDBEditEscoreDukeChange()
{
    const QString texto = pDBEditEscoreDuke->text();
    int escore = 0;
    // Works from the shown text and not from the field. An empty box, or text that is not an
    // integer, gives a blank risk instead of the class of score 0.
    pEditClassificacaoDuke->setText(platform::text::TryStrToInt(texto, escore) ? TCalculosExame::RiscoDuke(escore)
                                                                                : QString());
}

void TpFrmCalculos::pDBEditEscoreVAChange()
{
    const QString texto = pDBEditEscoreVA->text();
    int escore = 0;
    pEditClassificacaoVA->setText(platform::text::TryStrToInt(texto, escore) ? TCalculosExame::RiscoVA(escore)
                                                                              : QString());
}

void TpFrmCalculos::pBotaoPrecisaoClick() { MostraPrecisao(); }

// The precision notice; a change of its box becomes the setting (to be saved with the others).
void TpFrmCalculos::MostraPrecisao()
{
    TpFrmPrecisaoEscores aviso(this);
    // Without settings the box starts unticked and whatever the user chooses is dropped.
    const bool antes = configuracoes_ != nullptr && configuracoes_->MostrarPopupEscores;
    aviso.pCheckBoxMostrarPopup->setChecked(antes);
    aviso.ShowModal();
    // The settings are marked as modified only on a real change, so that opening and closing the
    // notice does not ask for a save.
    if (configuracoes_ != nullptr && aviso.pCheckBoxMostrarPopup->isChecked() != antes) {
        configuracoes_->MostrarPopupEscores = aviso.pCheckBoxMostrarPopup->isChecked();
        configuracoes_->ConfiguracaoModificada = true;
    }
}

void TpFrmCalculos::MostraInfoEscore(int titulo, int pagina)
{
    TpFrmInfoEscore info(this);
    info.setWindowTitle(LoadStr(titulo));
    // The page index must go with the title string: the callers pass 22111 with page 0 for Duke,
    // 22110 with page 1 for VA, and 22109 with page 2 for the heart-rate recovery.
    info.pNotebookInfo->setCurrentIndex(pagina);
    info.ShowModal();
}

// The radio groups show the scores row's codes and write the user's choice into it.
void TpFrmCalculos::RadioParaCampo(TRadioGroup *grupo, const char *campo)
{
    TClientDataSet *esc = Escores();
    // An index below 0 means that no option is chosen. It is not written, so a null field stays
    // null instead of taking -1 as a code.
    if (esc == nullptr || grupo->ItemIndex() < 0)
        return;
    PoeEmEdicao(esc, __LINE__);
    esc->FieldByName(QLatin1String(campo)).SetAsInteger(grupo->ItemIndex());
}

void TpFrmCalculos::CamposParaRadios()
{
    TClientDataSet *esc = Escores();
    const auto mostra = [esc](TRadioGroup *grupo, const char *campo) {
        // The group's signals are held back while it is filled, so that showing a code is not
        // taken for the user's click and written into the row again.
        const QSignalBlocker bloqueio(grupo);
        const auto *f = esc != nullptr ? &esc->FieldByName(QLatin1String(campo)) : nullptr;
        // No row or a null field leaves the group without a choice (-1), which keeps an unanswered
        // question apart from the first option, code 0.
        grupo->SetItemIndex(f == nullptr || f->IsNull() ? -1 : f->AsInteger());
    };
    mostra(pDBRadioGroupAngina, "Angina");
    mostra(pDBRadioGroupInsuficiencia, "InsuficienciaCardiaca");
}
