/*
 * Builds three stacked edit panels, one for each kind of record, and binds every edit to a field
 * of one of three shared client datasets. FormShow picks the panel and dataset from TipoTabela and
 * starts the edit; the button and Enter handlers then act on DataSetEditado and leave the data
 * alone while it is null or not being edited. Window handlers run through Executa, which keeps
 * exceptions out of Qt's event loop, while Edit, Post and Cancel run through tabelas::Executa.
 * Measures of an ECG row are copied to the lead arrays before Post, so that both are saved
 * together.
 */
#include "review/TpFrmEdicaoTabela.h"

#include "platform/db/TClientDataSet.h"
#include "platform/db/ui/DBControlBindings.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"
#include "records/BlobsAmostras.h"
#include "records/DataModuleKinvexFirebird.h"
#include "review/OperacaoNaTabela.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <array>

using platform::db::DBEditBinding;
using platform::db::TClientDataSet;
using platform::db::TDataSetState;

namespace {

// Goes with a fixed number to each tabelas::Executa call; the pair tells which dataset operation
// is concerned, so each call needs a number of its own.
constexpr const char *Unidade = "frmEdicaoTabela";
// Characters a measure edit takes.
constexpr int TamanhoMedida = 5;

QString T(const char *s)
{
    return QString::fromUtf8(s);
}

// Builds a panel's fields: a label above each edit, four to a row.
class MontaPainel {
public:
    explicit MontaPainel(QWidget *painel) : painel_(painel), grade_(new QGridLayout(painel)) {}

    QLineEdit *Campo(const char *nome, const char *rotulo)
    {
        auto *edit = new QLineEdit(painel_);
        edit->setObjectName(QLatin1String(nome));
        auto *r = new QLabel(T(rotulo), painel_);
        r->setBuddy(edit);
        // Each group of four fields takes two grid rows, labels above edits. The sixth field (n_ =
        // 5) has its label in row 2 and its edit in row 3, both in column 1.
        const int linha = (n_ / 4) * 2, coluna = n_ % 4;
        grade_->addWidget(r, linha, coluna);
        grade_->addWidget(edit, linha + 1, coluna);
        ++n_;
        return edit;
    }
    // Gives the spare height to the first row below the fields, so that they stay together at the
    // top. With 9 fields that is row 6. It runs when the builder goes out of scope, after the last
    // field is added, which is why the constructor gives each panel its own block.
    ~MontaPainel() { grade_->setRowStretch(((n_ + 3) / 4) * 2, 1); }

private:
    QWidget *painel_;
    QGridLayout *grade_;
    int n_ = 0;
};

// With foraDaTabulacao the edit takes no focus by Tab or by mouse; without it the user can still
// enter the edit, for example to copy its text.
void SomenteLeitura(QLineEdit *edit, bool foraDaTabulacao)
{
    edit->setReadOnly(true);
    if (foraDaTabulacao)
        edit->setFocusPolicy(Qt::NoFocus);
}

QWidget *Painel(QStackedWidget *fundo, const char *nome)
{
    auto *p = new QWidget(fundo);
    p->setObjectName(QLatin1String(nome));
    fundo->addWidget(p);
    return p;
}

} // namespace

TpFrmEdicaoTabela::TpFrmEdicaoTabela(QWidget *owner) : FormularioDaRevisao(owner)
{
    setObjectName(QStringLiteral("pFrmEdicaoTabela"));
    pPanelFundo = new QStackedWidget(this);
    pPanelRegistroECG = Painel(pPanelFundo, "pPanelRegistroECG");
    pPanelRegistroPressao = Painel(pPanelFundo, "pPanelRegistroPressao");
    pPanelVentilometria = Painel(pPanelFundo, "pPanelVentilometria");
    {
        MontaPainel p(pPanelRegistroECG);
        pDBEditTempoECG = p.Campo("pDBEditTempoECG", "Tempo");
        DBEdit10 = p.Campo("DBEdit10", "FC");
        pDBEditEstagioNomeECG = p.Campo("pDBEditEstagioNomeECG", "Estágio");
        pDBEditSTJ = p.Campo("pDBEditSTJ", "STJ");
        pDBEditSTY = p.Campo("pDBEditSTY", "STY");
        pDBEditIncST = p.Campo("pDBEditIncST", "IncST");
        pDBEditAmpR = p.Campo("pDBEditAmpR", "AmpR");
        pDBEditVO2 = p.Campo("pDBEditVO2", "VO2");
        pDBEditMET = p.Campo("pDBEditMET", "MET");
    }
    {
        MontaPainel p(pPanelRegistroPressao);
        pDBEditEstagioNomePressao = p.Campo("pDBEditEstagioNomePressao", "Estágio");
        pDBEditTempoPressao = p.Campo("pDBEditTempoPressao", "Tempo");
        pDBEditPAS = p.Campo("pDBEditPAS", "PAS");
        pDBEditPAD = p.Campo("pDBEditPAD", "PAD");
        pDBEditDP = p.Campo("pDBEditDP", "DP");
        pDBEditFCPressao = p.Campo("pDBEditFCPressao", "FC");
    }
    {
        MontaPainel p(pPanelVentilometria);
        pDBEditFCVentilometria = p.Campo("pDBEditFCVentilometria", "FC");
        pDBEditFR = p.Campo("pDBEditFR", "FR");
        pDBEditVC = p.Campo("pDBEditVC", "VC");
        pDBEditVE = p.Campo("pDBEditVE", "VE");
        pDBEditTempoVentilometria = p.Campo("pDBEditTempoVentilometria", "Tempo");
        pDBEditEstagioVentilometria = p.Campo("pDBEditEstagioVentilometria", "Estágio");
    }
    SomenteLeitura(pDBEditTempoECG, false);
    SomenteLeitura(pDBEditVO2, true);
    SomenteLeitura(pDBEditMET, true);
    SomenteLeitura(pDBEditTempoPressao, false);
    SomenteLeitura(pDBEditDP, true);

    pBotaoOk = new QPushButton(QStringLiteral("&OK"), this);
    pBotaoOk->setObjectName(QStringLiteral("pBotaoOk"));
    pBotaoCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pBotaoCancelar->setObjectName(QStringLiteral("pBotaoCancelar"));
    // A dialog turns Enter in an edit into a click on its default or auto-default button. Enter
    // has to post the row and keep the window open here, so neither button may take it.
    for (QPushButton *b : {pBotaoOk, pBotaoCancelar}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(pBotaoOk);
    botoes->addWidget(pBotaoCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pPanelFundo);
    layout->addLayout(botoes);

    // The keys are filtered after the data-aware edit has seen them (it puts the row in edit):
    // the filter is installed first, so it runs last.
    for (QLineEdit *e : {DBEdit10, pDBEditSTJ, pDBEditSTY, pDBEditIncST, pDBEditAmpR, pDBEditPAS, pDBEditPAD,
                         pDBEditFCPressao})
        e->installEventFilter(this);

    TpDataModuleKinvexFirebird &m = *pDataModuleKinvexFirebird;
    // Field names differ between the datasets, such as "Fc" and "FC" or "EstagioNome" and
    // "Estagio", so a row cannot be copied from one panel to another unchanged. The four ECG
    // measures are bound to the single-value rhythm fields; the lead arrays are filled separately
    // by AtualizaMedidasDoCanal.
    const struct {
        QLineEdit *edit;
        TClientDataSet &dados;
        const char *campo;
    } ligacoes[] = {
        {pDBEditTempoECG, m.pClientDataSetRegistros, "Tempo"},
        {DBEdit10, m.pClientDataSetRegistros, "Fc"},
        {pDBEditEstagioNomeECG, m.pClientDataSetRegistros, "EstagioNome"},
        {pDBEditSTJ, m.pClientDataSetRegistros, "NivelPTJRitmo"},
        {pDBEditSTY, m.pClientDataSetRegistros, "NivelSTRitmo"},
        {pDBEditIncST, m.pClientDataSetRegistros, "InclSTRitmo"},
        {pDBEditAmpR, m.pClientDataSetRegistros, "AmplRRitmo"},
        {pDBEditVO2, m.pClientDataSetRegistros, "Vo2"},
        {pDBEditMET, m.pClientDataSetRegistros, "Met"},
        {pDBEditEstagioNomePressao, m.pClientDataSetRegistrosPressao, "EstagioNome"},
        {pDBEditTempoPressao, m.pClientDataSetRegistrosPressao, "Tempo"},
        {pDBEditPAS, m.pClientDataSetRegistrosPressao, "Pas"},
        {pDBEditPAD, m.pClientDataSetRegistrosPressao, "Pad"},
        {pDBEditDP, m.pClientDataSetRegistrosPressao, "Dp"},
        {pDBEditFCPressao, m.pClientDataSetRegistrosPressao, "Fc"},
        {pDBEditFCVentilometria, m.pClientDataSetVentilometria, "FC"},
        {pDBEditFR, m.pClientDataSetVentilometria, "FreqResp"},
        {pDBEditVC, m.pClientDataSetVentilometria, "VC"},
        {pDBEditVE, m.pClientDataSetVentilometria, "VE"},
        {pDBEditTempoVentilometria, m.pClientDataSetVentilometria, "Tempo"},
        {pDBEditEstagioVentilometria, m.pClientDataSetVentilometria, "Estagio"},
    };
    for (const auto &l : ligacoes)
        new DBEditBinding(l.edit, l.dados, QLatin1String(l.campo));

    connect(pBotaoOk, &QPushButton::clicked, this, [this] { Executa(pBotaoOk, &TpFrmEdicaoTabela::pBotaoOkClick); });
    connect(pBotaoCancelar, &QPushButton::clicked, this,
            [this] { Executa(pBotaoCancelar, &TpFrmEdicaoTabela::pBotaoCancelarClick); });
    // The signal covers the whole application, so FocoMudou also hears of focus changes in other
    // windows and has to sort them out.
    connect(qApp, &QApplication::focusChanged, this, &TpFrmEdicaoTabela::FocoMudou);
}

TpFrmEdicaoTabela::~TpFrmEdicaoTabela() = default;

void TpFrmEdicaoTabela::FormShow()
{
    TpDataModuleKinvexFirebird &m = *pDataModuleKinvexFirebird;
    QWidget *primeiro = nullptr;
    switch (TipoTabela) {
    case TabelaECG:
        setWindowTitle(QStringLiteral("Editando Registro de ECG"));
        DataSetEditado = &m.pClientDataSetRegistros;
        pPanelFundo->setCurrentWidget(pPanelRegistroECG);
        primeiro = DBEdit10;
        break;
    case TabelaPressao:
        setWindowTitle(T("Editando Registro da Pressão"));
        DataSetEditado = &m.pClientDataSetRegistrosPressao;
        pPanelFundo->setCurrentWidget(pPanelRegistroPressao);
        primeiro = pDBEditEstagioNomePressao;
        break;
    default:
        setWindowTitle(QStringLiteral("Editando Registro de Ventilometria"));
        DataSetEditado = &m.pClientDataSetVentilometria;
        pPanelFundo->setCurrentWidget(pPanelVentilometria);
        primeiro = pDBEditFCVentilometria;
        break;
    }
    pPanelVentilometria->setVisible(pPanelFundo->currentWidget() == pPanelVentilometria);
    primeiro->setFocus(Qt::OtherFocusReason);
    TClientDataSet &d = *DataSetEditado;
    // Edit is called only from the browse state: an empty dataset has no row to edit, and a row
    // already being edited or inserted goes on as it is.
    if (d.Active() && !d.IsEmpty() && d.State() == TDataSetState::dsBrowse)
        tabelas::Executa(d, Unidade, 57, [&] { d.Edit(); });
}

// False before the first showing, when DataSetEditado is still null, so handlers that test this
// first may dereference the pointer afterwards.
bool TpFrmEdicaoTabela::Editando() const
{
    return DataSetEditado != nullptr && DataSetEditado->Active() &&
           (DataSetEditado->State() == TDataSetState::dsEdit || DataSetEditado->State() == TDataSetState::dsInsert);
}

// Qt does not support exceptions that leave a slot or an event handler, so everything the handler
// throws is caught here and passed on together with the control that caused it.
void TpFrmEdicaoTabela::Executa(QObject *origem, void (TpFrmEdicaoTabela::*handler)())
{
    try {
        (this->*handler)();
    } catch (...) {
        platform::ui::HandleEscapedException(origem, std::current_exception());
    }
}

// Takes the values from the texts in the edits, not from the bound fields. It writes to dataset
// fields, so the row must be in edit or insert; both callers test Editando() first and call this
// before Post, which puts the arrays and the row in the same save.
void TpFrmEdicaoTabela::AtualizaMedidasDoCanal()
{
    TClientDataSet *d = DataSetEditado;
    if (d == nullptr || !d->Active())
        return;
    // 1. The rhythm lead's slot; a stored slot outside the thirteen has no element to write.
    const int canal = d->FieldByName(QStringLiteral("CanalRitmo")).AsInteger();
    if (canal < 0 || canal >= records::NumeroCanais)
        return;
    const struct {
        const char *blob;
        QLineEdit *edit;
    } pares[] = {{"NivelPTJ", pDBEditSTJ}, {"NivelST", pDBEditSTY}, {"InclST", pDBEditIncST}, {"AmplR", pDBEditAmpR}};
    // 2. Every array read before any is written: a damaged one leaves the record as it was.
    std::array<records::TMedidasCanais, 4> medidas;
    for (std::size_t i = 0; i < medidas.size(); ++i)
        medidas[i] = records::DecodificaMedidas(d->FieldByName(QLatin1String(pares[i].blob)).AsBytes());
    // 3. The edited value into the rhythm lead's element; a text that is not a number changes
    // nothing.
    for (std::size_t i = 0; i < medidas.size(); ++i) {
        double valor = 0;
        if (!platform::text::TryStrToFloat(pares[i].edit->text(), valor))
            continue;
        // Only one element of the array changes. With canal 4 and 1.5 in the STJ edit,
        // medidas[0][4] becomes 1.5 and the other twelve values are encoded again as they were
        // read.
        medidas[i][std::size_t(canal)] = float(valor);
        d->FieldByName(QLatin1String(pares[i].blob)).SetAsBytes(records::CodificaMedidas(medidas[i]));
    }
}

// A failed Post leaves the window open with the row still there to correct. An exception from
// AtualizaMedidasDoCanal also ends the handler before Post and before the window closes. If
// nothing is being edited, the window just closes.
void TpFrmEdicaoTabela::pBotaoOkClick()
{
    if (Editando()) {
        if (TipoTabela == TabelaECG)
            AtualizaMedidasDoCanal();
        TClientDataSet &d = *DataSetEditado;
        if (!tabelas::Executa(d, Unidade, 79, [&] { d.Post(); }))
            return;
    }
    SetModalResult(platform::ui::mrOk);
}

// The window closes whatever tabelas::Executa returns, unlike in pBotaoOkClick, where a failure
// keeps it open.
void TpFrmEdicaoTabela::pBotaoCancelarClick()
{
    if (Editando()) {
        TClientDataSet &d = *DataSetEditado;
        tabelas::Executa(d, Unidade, 95, [&] { d.Cancel(); });
    }
    done(platform::ui::mrCancel);
}

void TpFrmEdicaoTabela::reject()
{
    // The handler ends in done(), not in reject(), so this does not call itself again.
    Executa(pBotaoCancelar, &TpFrmEdicaoTabela::pBotaoCancelarClick);
}

// Saves without closing. Post and Edit share one call, so a Post that throws skips Edit. After a
// successful Enter, cancelling undoes only what was typed since then.
void TpFrmEdicaoTabela::DBEdit10KeyDown()
{
    if (!Editando())
        return;
    if (TipoTabela == TabelaECG)
        AtualizaMedidasDoCanal();
    TClientDataSet &d = *DataSetEditado;
    tabelas::Executa(d, Unidade, 119, [&] {
        d.Post();
        d.Edit();
    });
}

// Multiplies the field values, not the texts in the edits: Pas 120 and Fc 80 give 9600. It works
// on the pressure dataset directly and asks for dsEdit, so a row being inserted gets no product
// here.
void TpFrmEdicaoTabela::CalculaDp(int linha)
{
    TClientDataSet &p = pDataModuleKinvexFirebird->pClientDataSetRegistrosPressao;
    if (!p.Active() || p.State() != TDataSetState::dsEdit)
        return;
    tabelas::Executa(p, Unidade, linha, [&] {
        p.FieldByName(QStringLiteral("Dp"))
            .SetAsInteger(p.FieldByName(QStringLiteral("Pas")).AsInteger() * p.FieldByName(QStringLiteral("Fc")).AsInteger());
    });
}

// Any answer other than Yes cancels the edit, and with it every unsaved change in the row, not
// just the heart rate. Callers must have tested Editando(), since DataSetEditado is dereferenced.
void TpFrmEdicaoTabela::PerguntaFC(int linha)
{
    using namespace platform::ui;
    if (MessageBox(platform::text::StrId(90201), platform::text::StrId(49941), MessageIcon::Question,
                   MessageButtons::YesNo) == mrYes)
        return;
    TClientDataSet &d = *DataSetEditado;
    tabelas::Executa(d, Unidade, linha, [&] { d.Cancel(); });
}

void TpFrmEdicaoTabela::DBEdit10Exit()
{
    CalculaDp(173);
}

void TpFrmEdicaoTabela::FcExitRegistroPressao()
{
    if (!Editando())
        return;
    // The question comes first: after a No the row is back in the browse state and CalculaDp
    // returns without touching it. After a Yes the product is computed from the new rate.
    PerguntaFC(296);
    CalculaDp(311);
}

void TpFrmEdicaoTabela::FcExitVentilometria()
{
    if (Editando())
        PerguntaFC(272);
}

// The message box that PerguntaFC opens takes the focus as well; isAncestorOf is false for another
// window, so the question does not trigger itself. Moving to a button of this window does count as
// leaving the edit.
void TpFrmEdicaoTabela::FocoMudou(QWidget *antes, QWidget *agora)
{
    // Leaving an edit for another control of this window (not for a message box or another
    // window).
    if (antes == nullptr || agora == nullptr || !isAncestorOf(agora) || !isVisible())
        return;
    if (antes == pDBEditPAS)
        Executa(antes, &TpFrmEdicaoTabela::DBEdit10Exit);
    else if (antes == pDBEditFCPressao)
        Executa(antes, &TpFrmEdicaoTabela::FcExitRegistroPressao);
    else if (antes == pDBEditFCVentilometria)
        Executa(antes, &TpFrmEdicaoTabela::FcExitVentilometria);
}

bool TpFrmEdicaoTabela::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return ModalDialog::eventFilter(watched, event);
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit == nullptr)
        return false;
    const auto *tecla = static_cast<QKeyEvent *>(event);
    if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
        // The key is consumed afterwards, so neither the edit nor the dialog handles Enter a
        // second time.
        Executa(edit, &TpFrmEdicaoTabela::DBEdit10KeyDown);
        return true;
    }
    const QString texto = tecla->text();
    // Keys without printable text, such as arrows, Backspace or Delete, go on to the edit; the
    // range and length rules below are for typed characters only.
    if (texto.isEmpty() || !texto.at(0).isPrint())
        return false;
    // Whole numbers within their range.
    int maximo = -1;
    if (edit == DBEdit10 || edit == pDBEditFCPressao)
        maximo = 240;
    else if (edit == pDBEditPAS || edit == pDBEditPAD)
        maximo = 300;
    if (maximo > 0) {
        const QString antes = edit->text();
        QChar c = texto.at(0);
        // The character is passed by reference and may come back null, and the text of the edit
        // may have been changed. Both results are checked below: a changed text is announced to
        // the binding, and a null character stops the key.
        TpDataModuleKinvexFirebird::ValidaTeclaNoIntervalo(*edit, c, 0, maximo);
        // The filter writes the text itself: the data-aware edit takes it as typed.
        if (edit->text() != antes)
            emit edit->textEdited(edit->text());
        return c.isNull();
    }
    // Measures: the decimal separator as the regional settings have it; AmpR has no sign.
    if (texto == QStringLiteral("-") && edit == pDBEditAmpR)
        return true;
    // Selected characters do not count, because typing replaces them: a full five-character text
    // with two selected counts as three and accepts the key.
    if (edit->text().size() - edit->selectedText().size() >= TamanhoMedida)
        return true;
    if (texto == QStringLiteral(",") || texto == QStringLiteral(".")) {
        // Either key gives the regional separator, so the point of a numeric keypad also works
        // where a comma is used. The typed key is then dropped, since its replacement is already
        // in the text.
        edit->insert(QString(platform::text::regionalSettings().decimalSeparator));
        return true;
    }
    return false;
}
