/*
 * Builds a modal form whose editors are bound to fields of the current exam row, and drives a
 * hidden calculation window beside it. ShowModal publishes the dialog in its global pointer, has
 * FormShow load the setting and create that window, runs the modal loop and ends with FormClose.
 * Each activation narrows the shared phrase dataset to the blood-pressure group, and FormClose
 * puts back what the first activation saved. Confirming recalculates and destroys the calculation
 * window before the dialog ends, so the code after it must accept that window being gone. Without
 * the data module the form still opens, with its fields unbound.
 */
#include "review/TpFrmRevisaoCalculos.h"

#include "patients/TpFrmBiblioRespostaPA.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/ui/DBControlBindings.h"
#include "platform/db/ui/DBLookupComboBinding.h"
#include "platform/ini/TIniFile.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ModalResult.h"
#include "records/DataModuleKinvexFirebird.h"
#include "review/TpFrmCalculos.h"
#include "settings/TConfiguracoesGerais.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TpFrmRevisaoCalculos *pFrmRevisaoCalculos = nullptr;

namespace {

QString U(const char *s) { return QString::fromUtf8(s); }

const QString Secao = QStringLiteral("Geral");
const QString Chave = QStringLiteral("RevisaoCalculos");
constexpr int TagRespostaPA = 4;

// Null without the data module, so each use has to test it or rest on a test that implies it.
platform::db::TClientDataSet *Frases()
{
    return pDataModuleKinvexFirebird != nullptr ? &pDataModuleKinvexFirebird->pClientDataSetFrases : nullptr;
}

QPushButton *Botao(QWidget *pai, const char *nome, const char *texto)
{
    auto *b = new QPushButton(U(texto), pai);
    b->setObjectName(QLatin1String(nome));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter typed in one of
    // the edits would then press one.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *Caixa(QWidget *pai, const char *nome, int maximo = 0)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    // A maximum of 0 means none was asked for and leaves QLineEdit's own limit.
    if (maximo > 0)
        e->setMaxLength(maximo);
    return e;
}

} // namespace

// Uses the global settings dialog as the settings store; the other constructor lets the caller
// supply one, and null is accepted there.
TpFrmRevisaoCalculos::TpFrmRevisaoCalculos(QWidget *owner) : TpFrmRevisaoCalculos(owner, pFrmDialogoConfigGerais) {}

TpFrmRevisaoCalculos::TpFrmRevisaoCalculos(QWidget *owner, TConfiguracoesGerais *configuracoes)
    : ModalDialog(owner), configuracoes_(configuracoes)
{
    pFrmCalculos = nullptr;
    setObjectName(QStringLiteral("pFrmRevisaoCalculos"));
    setWindowTitle(U("Revisão de Cálculos"));
    // CustomizeWindowHint drops the default decorations, so the title and the close button have to
    // be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);

    auto *atencao = new QGroupBox(U("Atenção!"), this);
    auto *la = new QVBoxLayout(atencao);
    auto *aviso = new QLabel(U("Esta tela serve como um atalho para a revisão/alteração de dados que mudam vários "
                               "cálculos do Teste Ergométrico."),
                             atencao);
    aviso->setWordWrap(true);
    la->addWidget(aviso);
    la->addWidget(new QLabel(U("Use com atenção."), atencao));
    layout->addWidget(atencao);

    platform::db::TClientDataSet *erg =
        pDataModuleKinvexFirebird != nullptr ? &pDataModuleKinvexFirebird->pClientDataSetErgometrias : nullptr;
    auto *g = new QGridLayout;
    const auto linha = [&](const QString &titulo, QWidget *controle, const QString &unidade = QString()) {
        // Each call appends a row. An empty QGridLayout already counts one row, so the first pair
        // lands in row 1 and row 0 stays empty and without height.
        const int r = g->rowCount();
        g->addWidget(new QLabel(titulo, this), r, 0);
        g->addWidget(controle, r, 1);
        if (!unidade.isEmpty())
            g->addWidget(new QLabel(unidade, this), r, 2);
    };
    pDBComboBoxAptidao = new QComboBox(this);
    pDBComboBoxAptidao->setObjectName(QStringLiteral("pDBComboBoxAptidao"));
    pDBComboBoxAptidao->setEditable(true);
    // Counts down, so the six texts appear in the reverse order of their ids: 22121 first, 22116
    // last.
    for (int id = 22121; id >= 22116; --id)
        pDBComboBoxAptidao->addItem(platform::text::LoadStr(id));
    DBComboBoxTabela = new QComboBox(this);
    DBComboBoxTabela->setObjectName(QStringLiteral("DBComboBoxTabela"));
    DBComboBoxTabela->setEditable(true);
    DBComboBoxTabela->addItems({QStringLiteral("Cooper"), QStringLiteral("AHA")});
    pBotaoGrupoFuncional = Botao(this, "pBotaoGrupoFuncional", "&Classificar");
    pBotaoGrupoFuncional->setToolTip(
        U("Classifica a aptidão cardiorespiratória e o grupo funcional com base no VO2máx"));
    linha(U("Aptidão cardiorespiratória"), pDBComboBoxAptidao);
    linha(U("Tabela"), DBComboBoxTabela);
    g->addWidget(pBotaoGrupoFuncional, g->rowCount(), 1);
    pDBEditFCMaxEditavel = Caixa(this, "pDBEditFCMaxEditavel", 3);
    pDBEditPSMaxEditavel = Caixa(this, "pDBEditPSMaxEditavel", 3);
    pDBEditPDMaxEditavel = Caixa(this, "pDBEditPDMaxEditavel", 3);
    linha(U("FC máx."), pDBEditFCMaxEditavel, U("bpm"));
    linha(U("PAS máx."), pDBEditPSMaxEditavel, U("mmHg"));
    linha(U("PAD máx."), pDBEditPDMaxEditavel, U("mmHg"));
    layout->addLayout(g);

    // Builds one response group and hands its three controls back through the reference
    // parameters, which are the dialog's members. The combo box and the edit are bound to the same
    // exam field, so a picked phrase and typed text end up in the same place.
    const auto resposta = [&](const char *titulo, const char *botao, const char *textoBotao, const char *combo,
                              const char *edit, const char *campo, QPushButton *&b, QComboBox *&c, QLineEdit *&e) {
        auto *grupo = new QGroupBox(U(titulo), this);
        auto *v = new QGridLayout(grupo);
        b = Botao(grupo, botao, textoBotao);
        c = new QComboBox(grupo);
        c->setObjectName(QLatin1String(combo));
        e = Caixa(grupo, edit);
        v->addWidget(b, 0, 0);
        v->addWidget(c, 0, 1);
        v->addWidget(e, 1, 0, 1, 2);
        // This test covers *Frases() too: both pointers come from the data module and are null
        // together.
        if (erg != nullptr) {
            new platform::db::DBLookupComboBinding(c, *erg, QLatin1String(campo), *Frases(), QStringLiteral("Frase"),
                                                   QStringLiteral("Frase"));
            new platform::db::DBEditBinding(e, *erg, QLatin1String(campo));
        }
        layout->addWidget(grupo);
    };
    resposta("Resposta da PA sistólica", "pBotaoRespostaPAS", "Resp PA&S", "pDBLookupComboBoxRespPAS", "pDBEditRespPAS",
             "RespostaPAS", pBotaoRespostaPAS, pDBLookupComboBoxRespPAS, pDBEditRespPAS);
    resposta("Resposta da PA diastólica", "pBotaoRespostaPAD", "Resp PA&D", "pDBLookupComboBoxRespPAD",
             "pDBEditRespPAD", "RespostaPAD", pBotaoRespostaPAD, pDBLookupComboBoxRespPAD, pDBEditRespPAD);

    checkboxApresentar = new QCheckBox(U("Apresentar sempre esta tela"), this);
    checkboxApresentar->setObjectName(QStringLiteral("checkboxApresentar"));
    layout->addWidget(checkboxApresentar);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnConfirmar = Botao(this, "btnConfirmar", "Confirmar");
    btnFechar = Botao(this, "btnFechar", "Fechar");
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnFechar);
    layout->addLayout(botoes);
    // Closing through this button needs no handler: it only ends the dialog with mrCancel, and
    // nothing is recalculated.
    SetButtonModalResult(btnFechar, platform::ui::mrCancel);

    if (erg != nullptr) {
        new platform::db::DBComboBoxBinding(pDBComboBoxAptidao, *erg, QStringLiteral("AptidaoCardiorespiratoria"));
        new platform::db::DBComboBoxBinding(DBComboBoxTabela, *erg, QStringLiteral("Tabela"));
        new platform::db::DBEditBinding(pDBEditFCMaxEditavel, *erg, QStringLiteral("FCMaxAval"));
        new platform::db::DBEditBinding(pDBEditPSMaxEditavel, *erg, QStringLiteral("PSMax"));
        new platform::db::DBEditBinding(pDBEditPDMaxEditavel, *erg, QStringLiteral("PDMax"));
    }
    // clicked comes from the user only. With toggled, the setChecked in FormShow would write the
    // setting back while it was being loaded.
    connect(checkboxApresentar, &QCheckBox::clicked, this, [this] { checkboxApresentarClick(); });
    connect(pBotaoRespostaPAS, &QPushButton::clicked, this, [this] { pBotaoRespostaPASClick(); });
    connect(pBotaoRespostaPAD, &QPushButton::clicked, this, [this] { pBotaoRespostaPADClick(); });
    connect(pBotaoGrupoFuncional, &QPushButton::clicked, this, [this] { pBotaoGrupoFuncionalClick(); });
    connect(btnConfirmar, &QPushButton::clicked, this, [this] { btnConfirmarClick(); });
    btnConfirmar->setFocus();
}

TpFrmRevisaoCalculos::~TpFrmRevisaoCalculos()
{
    // The calculation window has this dialog as its owner, so it is destroyed first, while the
    // dialog's controls and the global pointer are still there.
    calculos_.reset();
    // Another instance may have been published since, and its pointer must stay.
    if (pFrmRevisaoCalculos == this)
        pFrmRevisaoCalculos = nullptr;
}

// The global pointer is set before FormShow, so it is already valid when the calculation window is
// created and classifies. FormClose runs after either button; following a confirmation it finds
// the calculation window gone and just restores the phrase dataset.
int TpFrmRevisaoCalculos::ShowModal()
{
    pFrmRevisaoCalculos = this;
    FormShow();
    btnConfirmar->setFocus();
    const int resultado = ModalDialog::ShowModal();
    FormClose();
    pFrmRevisaoCalculos = nullptr;
    return resultado;
}

void TpFrmRevisaoCalculos::FormShow()
{
    // 1. and 2.
    if (configuracoes_ != nullptr && configuracoes_->ArquivoIni) {
        platform::ini::TIniFile &ini = *configuracoes_->ArquivoIni;
        // A missing key is written as false, so the setting is present in the file from the first
        // showing on.
        if (!ini.ValueExists(Secao, Chave))
            ini.WriteBool(Secao, Chave, false);
        checkboxApresentar->setChecked(ini.ReadBool(Secao, Chave, false));
    }
    // 3.
    calculos_ = std::make_unique<TpFrmCalculos>(this, configuracoes_);
    // The classification is run at once, so the fitness fields are worked out before the user sees
    // the form.
    calculos_->ClassificaAptidao();
}

bool TpFrmRevisaoCalculos::event(QEvent *evento)
{
    // An activation that arrives before the dialog is visible is ignored, so the phrase dataset is
    // not touched too early. The base class still gets the event.
    if (evento->type() == QEvent::WindowActivate && isVisible())
        FormActivate();
    return ModalDialog::event(evento);
}

void TpFrmRevisaoCalculos::FormActivate()
{
    platform::db::TClientDataSet *frases = Frases();
    if (frases == nullptr)
        return;
    // What the dataset had before the dialog: a later activation (back from the phrase library,
    // which leaves its own filter and tag set) must not take the dialog's own for it, or the
    // caller would be left with the blood-pressure group and new phrases filed in it.
    if (!ativado_) {
        // ativado_ is not reset on closing, so these values stay those of the first activation.
        // That fits an object used for a single showing; a second one would restore the old
        // values.
        filtroSalvo_ = frases->Filter();
        filtradoSalvo_ = frases->Filtered();
        tagSalvo_ = frases->Tag();
        ativado_ = true;
    }
    frases->SetFilter(QStringLiteral("SuperGrupo = 'RespPA'"));
    frases->SetFiltered(true);
    frases->SetTag(TagRespostaPA);
}

void TpFrmRevisaoCalculos::checkboxApresentarClick()
{
    if (configuracoes_ != nullptr && configuracoes_->ArquivoIni)
        configuracoes_->ArquivoIni->WriteBool(Secao, Chave, checkboxApresentar->isChecked());
}

void TpFrmRevisaoCalculos::AbreBiblioteca()
{
    if (Frases() == nullptr)
        return;
    TpFrmBiblioRespostaPA biblioteca(this);
    biblioteca.ShowModal();
}

// The systolic and the diastolic button open the same library, as both kinds of phrase share the
// one group.
void TpFrmRevisaoCalculos::pBotaoRespostaPASClick() { AbreBiblioteca(); }

void TpFrmRevisaoCalculos::pBotaoRespostaPADClick() { AbreBiblioteca(); }

void TpFrmRevisaoCalculos::pBotaoGrupoFuncionalClick()
{
    if (calculos_)
        calculos_->ClassificaAptidao();
}

void TpFrmRevisaoCalculos::btnConfirmarClick()
{
    // 1.
    if (calculos_) {
        // The results are calculated before the maximum-effort records are updated, and both steps
        // need the calculation window, which is destroyed further down.
        calculos_->CalculaResultados();
        calculos_->AtualizaRegistrosEsforcoMaximo();
    }
    // 2.
    if (platform::db::TClientDataSet *frases = Frases())
        frases->SetFilter(QString());
    // 3.
    calculos_.reset();
    // The global pointer is cleared along with the window, so it does not dangle between here and
    // FormClose.
    pFrmCalculos = nullptr;
    SetModalResult(platform::ui::mrOk);
}

void TpFrmRevisaoCalculos::FormClose()
{
    // If the dialog was never activated, the saved values are just their defaults (an empty
    // filter, false, 0), and writing them would wipe the caller's own filter and tag.
    if (platform::db::TClientDataSet *frases = Frases(); frases != nullptr && ativado_) {
        frases->SetFilter(filtroSalvo_);
        frases->SetFiltered(filtradoSalvo_);
        frases->SetTag(tagSalvo_);
    }
    // Has an effect only when the dialog was closed without confirming; otherwise the pointer is
    // already empty and reset does nothing.
    calculos_.reset();
    pFrmCalculos = nullptr;
}
