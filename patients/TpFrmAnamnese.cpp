#include "patients/TpFrmAnamnese.h"

#include "patients/TpFrmBibliotecaDuasLinhas.h"
#include "patients/TpFrmBibliotecaUmaLinha.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/Transaction.h"
#include "platform/db/ui/DBControlBindings.h"
#include "platform/db/ui/DBLookupComboBinding.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

using namespace platform::db;
using platform::text::StrId;
namespace ui = platform::ui;

namespace {

const QString Unidade = QStringLiteral("frmAnamnese");
// Where the unit's database errors are reported from.
constexpr int LinhaEdicaoExames = 201;
constexpr int LinhaEdicaoErgometrias = 213;
constexpr int LinhaCorrecaoExames = 275;
constexpr int LinhaCorrecaoErgometrias = 286;

// Pages of the catalogue editor and of the phrase libraries.
enum Catalogos { CatConvenios, CatResponsaveis, CatSolicitantes, CatTitulos };
enum Bibliotecas { BibIndicacao, BibAvaliacao, BibMedicamentos, BibRiscoFamiliar };

TpDataModuleKinvexFirebird &Modulo()
{
    return *pDataModuleKinvexFirebird;
}

QString Texto(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QLineEdit *Edit(QWidget *pai, const char *nome, bool somenteLeitura = false, int maximo = 0)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(somenteLeitura);
    if (maximo > 0)
        e->setMaxLength(maximo);
    return e;
}

QComboBox *Lista(QWidget *pai, const char *nome, std::initializer_list<const char *> itens)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    for (const char *i : itens)
        c->addItem(Texto(i));
    return c;
}

QPushButton *Botao(QWidget *pai, const char *nome, const char *legenda, const char *dica)
{
    auto *b = new QPushButton(Texto(legenda), pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    if (dica)
        b->setToolTip(Texto(dica));
    return b;
}

QPlainTextEdit *Memo(QWidget *pai, const char *nome)
{
    auto *m = new QPlainTextEdit(pai);
    m->setObjectName(QString::fromLatin1(nome));
    m->setTabChangesFocus(true);
    m->setMaximumHeight(56);
    return m;
}

// The phrase group each phrase list shows.
QString FiltroFrases(int biblioteca)
{
    switch (biblioteca) {
    case BibIndicacao: return Texto("SuperGrupo = 'Indicação'");
    case BibAvaliacao: return Texto("SuperGrupo = 'Avaliação'");
    case BibMedicamentos: return Texto("SuperGrupo = 'Medicamen'");
    default: return Texto("SuperGrupo = 'RiscoFam'");
    }
}

} // namespace

std::function<QDateTime()> &TpFrmAnamnese::Agora()
{
    static std::function<QDateTime()> agora;
    return agora;
}

TpFrmAnamnese::TpFrmAnamnese(QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("pFrmAnamnese"));
    setWindowTitle(QStringLiteral("Anamnese"));
    // No system buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    TpDataModuleKinvexFirebird &m = Modulo();
    TClientDataSet &exames = m.pClientDataSetExames;
    TClientDataSet &ergo = m.pClientDataSetErgometrias;
    TClientDataSet &pac = m.pClientDataSetPacientes;

    pPageControl = new QTabWidget(this);
    pPageControl->setObjectName(QStringLiteral("pPageControl"));
    pTabSheetDadosDoPaciente = new QWidget;
    pTabSheetDadosDoPaciente->setObjectName(QStringLiteral("pTabSheetDadosDoPaciente"));
    pTabSheetAntecedentes = new QWidget;
    pTabSheetAntecedentes->setObjectName(QStringLiteral("pTabSheetAntecedentes"));
    pPageControl->addTab(pTabSheetDadosDoPaciente, Texto("Dados do exame"));
    pPageControl->addTab(pTabSheetAntecedentes, Texto("Antecedentes"));

    // ---- Page "Dados do exame"
    QWidget *p1 = pTabSheetDadosDoPaciente;
    auto *grupoPaciente = new QGroupBox(Texto("Dados do paciente"), p1);
    pDBEditNomePaciente = Edit(grupoPaciente, "pDBEditNomePaciente", true);
    pDBEditRegistroClinico = Edit(grupoPaciente, "pDBEditRegistroClinico", true);
    pDBEditSexo = Edit(grupoPaciente, "pDBEditSexo", true);
    pDBEditDataNascimento = Edit(grupoPaciente, "pDBEditDataNascimento", true);
    pDBEditIdade = Edit(grupoPaciente, "pDBEditIdade", true);
    pDBEditPeso = Edit(grupoPaciente, "pDBEditPeso", false, 5);
    pDBEditEstatura = Edit(grupoPaciente, "pDBEditEstatura", false, 5);
    pEditIMC = Edit(grupoPaciente, "pEditIMC", true);
    pDBComboBoxCondicionamento =
        Lista(grupoPaciente, "pDBComboBoxCondicionamento", {"Sedentário", "Ativo", "Atleta", "Cardiopata"});
    pDBEditFCMaxPrevista = Edit(grupoPaciente, "pDBEditFCMaxPrevista", true);
    pEditFCSubmaxPrevista = Edit(grupoPaciente, "pEditFCSubmaxPrevista", true, 3);
    pGroupBoxVVM = new QGroupBox(QStringLiteral("VVM"), grupoPaciente);
    pGroupBoxVVM->setObjectName(QStringLiteral("pGroupBoxVVM"));
    pDBEditVVM = Edit(pGroupBoxVVM, "pDBEditVVM");
    pBotaoRecalcularVVM = Botao(pGroupBoxVVM, "pBotaoRecalcularVVM", "Rec&alcular", nullptr);
    {
        auto *l = new QHBoxLayout(pGroupBoxVVM);
        l->addWidget(pDBEditVVM);
        l->addWidget(new QLabel(QStringLiteral("l/min"), pGroupBoxVVM));
        l->addWidget(pBotaoRecalcularVVM);
        pGroupBoxVVM->hide();
        auto *g = new QGridLayout(grupoPaciente);
        auto rotulo = [&](const char *t) { return new QLabel(Texto(t), grupoPaciente); };
        g->addWidget(rotulo("Nome"), 0, 0);
        g->addWidget(pDBEditNomePaciente, 0, 1, 1, 5);
        g->addWidget(rotulo("Prontuário"), 1, 0);
        g->addWidget(pDBEditRegistroClinico, 1, 1);
        g->addWidget(rotulo("Sexo"), 1, 2);
        g->addWidget(pDBEditSexo, 1, 3);
        g->addWidget(rotulo("Nascimento"), 1, 4);
        g->addWidget(pDBEditDataNascimento, 1, 5);
        g->addWidget(rotulo("Idade (anos)"), 2, 0);
        g->addWidget(pDBEditIdade, 2, 1);
        g->addWidget(rotulo("Peso (kg)"), 2, 2);
        g->addWidget(pDBEditPeso, 2, 3);
        g->addWidget(rotulo("Estatura (cm)"), 2, 4);
        g->addWidget(pDBEditEstatura, 2, 5);
        g->addWidget(rotulo("IMC (kg/m²)"), 3, 0);
        g->addWidget(pEditIMC, 3, 1);
        g->addWidget(rotulo("Condicionamento"), 3, 2);
        g->addWidget(pDBComboBoxCondicionamento, 3, 3, 1, 3);
        g->addWidget(rotulo("FCmáx (bpm)"), 4, 0);
        g->addWidget(pDBEditFCMaxPrevista, 4, 1);
        g->addWidget(rotulo("FCsub (bpm)"), 4, 2);
        g->addWidget(pEditFCSubmaxPrevista, 4, 3);
        g->addWidget(pGroupBoxVVM, 5, 0, 1, 6);
    }

    auto *grupoExame = new QGroupBox(Texto("Dados do exame "), p1);
    pEditNumeroExame = Edit(grupoExame, "pEditNumeroExame", false, 9);
    pDBEditDataExame = Edit(grupoExame, "pDBEditDataExame", true);
    pEditHora = Edit(grupoExame, "pEditHora", true);
    pDBLookupComboBoxConvenio = Lista(grupoExame, "pDBLookupComboBoxConvenio", {});
    pDBEditConvenio = Edit(grupoExame, "pDBEditConvenio");
    pDBLookupComboBoxResponsavel = Lista(grupoExame, "pDBLookupComboBoxResponsavel", {});
    pDBEditResponsavel = Edit(grupoExame, "pDBEditResponsavel", true);
    pDBEditCRM = Edit(grupoExame, "pDBEditCRM", true);
    pDBLookupComboBoxSolicitante = Lista(grupoExame, "pDBLookupComboBoxSolicitante", {});
    pDBEditSolicitantes = Edit(grupoExame, "pDBEditSolicitantes");
    pDBEditAccessionNumber = Edit(grupoExame, "pDBEditAccessionNumber");
    pBotaoConvenios = Botao(grupoExame, "pBotaoConvenios", "Con&vênios", "Editar o banco de convênios");
    pBotaoResponsaveis = Botao(grupoExame, "pBotaoResponsaveis", "&Responsáveis", "Editar o banco de responsáveis");
    pBotaoSolicitantes = Botao(grupoExame, "pBotaoSolicitantes", "&Solicitantes", "Editar o banco de solicitantes");
    {
        auto *g = new QGridLayout(grupoExame);
        auto rotulo = [&](const char *t) { return new QLabel(Texto(t), grupoExame); };
        g->addWidget(rotulo("Número"), 0, 0);
        g->addWidget(pEditNumeroExame, 0, 1);
        g->addWidget(rotulo("Data"), 0, 2);
        g->addWidget(pDBEditDataExame, 0, 3);
        g->addWidget(rotulo("Hora"), 0, 4);
        g->addWidget(pEditHora, 0, 5);
        g->addWidget(rotulo("Convênio"), 1, 0);
        g->addWidget(pDBLookupComboBoxConvenio, 1, 1, 1, 2);
        g->addWidget(pDBEditConvenio, 1, 3, 1, 2);
        g->addWidget(pBotaoConvenios, 1, 5);
        g->addWidget(rotulo("Responsável"), 2, 0);
        g->addWidget(pDBLookupComboBoxResponsavel, 2, 1, 1, 2);
        g->addWidget(pDBEditResponsavel, 2, 3);
        g->addWidget(pDBEditCRM, 2, 4);
        g->addWidget(pBotaoResponsaveis, 2, 5);
        g->addWidget(rotulo("Solicitante"), 3, 0);
        g->addWidget(pDBLookupComboBoxSolicitante, 3, 1, 1, 2);
        g->addWidget(pDBEditSolicitantes, 3, 3, 1, 2);
        g->addWidget(pBotaoSolicitantes, 3, 5);
        g->addWidget(rotulo("Numero de Acesso"), 4, 0);
        g->addWidget(pDBEditAccessionNumber, 4, 1, 1, 2);
    }

    auto *grupoIndicacao = new QGroupBox(Texto("Indicação clínica"), p1);
    pDBLookupComboBoxIndicacao = Lista(grupoIndicacao, "pDBLookupComboBoxIndicacao", {});
    pDBEditIndicacao = Edit(grupoIndicacao, "pDBEditIndicacao");
    pBotaoIndicacoes =
        Botao(grupoIndicacao, "pBotaoIndicacoes", "&Indicações", "Editar o banco de Indicações Clínicas");
    {
        auto *l = new QHBoxLayout(grupoIndicacao);
        l->addWidget(pDBLookupComboBoxIndicacao, 1);
        l->addWidget(pDBEditIndicacao, 2);
        l->addWidget(pBotaoIndicacoes);
    }
    auto *grupoTitulo = new QGroupBox(Texto("Título do Exame"), p1);
    pDBLookupComboBoxTituloDoRelatorio = Lista(grupoTitulo, "pDBLookupComboBoxTituloDoRelatorio", {});
    pDBEditTituloDoRelatorio = Edit(grupoTitulo, "pDBEditTituloDoRelatorio");
    pBotaoTitulosDoRelatorio =
        Botao(grupoTitulo, "pBotaoTitulosDoRelatorio", "&Títulos", "Editar o banco de Títulos do Exame");
    {
        auto *l = new QHBoxLayout(grupoTitulo);
        l->addWidget(pDBLookupComboBoxTituloDoRelatorio, 1);
        l->addWidget(pDBEditTituloDoRelatorio, 2);
        l->addWidget(pBotaoTitulosDoRelatorio);
        auto *v = new QVBoxLayout(p1);
        v->addWidget(grupoPaciente);
        v->addWidget(grupoExame);
        v->addWidget(grupoIndicacao);
        v->addWidget(grupoTitulo);
    }

    // ---- Page "Antecedentes"
    QWidget *p2 = pTabSheetAntecedentes;
    auto *grupoCardiaco = new QGroupBox(Texto("Antecedentes cardíacos e cardiovasculares"), p2);
    pDBComboBoxAssintomatico = Lista(grupoCardiaco, "pDBComboBoxAssintomatico", {"Sim", "Não"});
    pDBComboBoxRevascularizacao = Lista(grupoCardiaco, "pDBComboBoxRevascularizacao", {"Sim", "Não"});
    pDBComboBoxInfarto = Lista(grupoCardiaco, "pDBComboBoxInfarto", {"Sim", "Não"});
    pDBComboBoxValvopatia = Lista(grupoCardiaco, "pDBComboBoxValvopatia", {"Sim", "Não"});
    pDBComboBoxCinecoronariografia = Lista(grupoCardiaco, "pDBComboBoxCinecoronariografia", {"Sim", "Não"});
    pDBComboBoxPrecordialgia = Lista(grupoCardiaco, "pDBComboBoxPrecordialgia", {"Nenhuma", "Atípica", "Típica"});
    pDBLookupComboBoxAvaliacao = Lista(grupoCardiaco, "pDBLookupComboBoxAvaliacao", {});
    pDBMemoAvaliacao = Memo(grupoCardiaco, "pDBMemoAvaliacao");
    pBotaoAvaliacao =
        Botao(grupoCardiaco, "pBotaoAvaliacao", "&Avaliação", "Editar o banco de frases de Avaliação Inicial");
    pDBLookupComboBoxMedicamentos = Lista(grupoCardiaco, "pDBLookupComboBoxMedicamentos", {});
    pDBMemoMedicamentos = Memo(grupoCardiaco, "pDBMemoMedicamentos");
    pBotaoMedicamentos = Botao(grupoCardiaco, "pBotaoMedicamentos", "&Medicamentos",
                               "Editar o banco de frases de medicamentos em uso");
    {
        auto *g = new QGridLayout(grupoCardiaco);
        auto rotulo = [&](const char *t) { return new QLabel(Texto(t), grupoCardiaco); };
        const std::pair<const char *, QComboBox *> listas[] = {
            {"Assintomático", pDBComboBoxAssintomatico}, {"Revasc. mioc.", pDBComboBoxRevascularizacao},
            {"Infarto Mioc.", pDBComboBoxInfarto},      {"Valvopatia", pDBComboBoxValvopatia},
            {"Cinecor.", pDBComboBoxCinecoronariografia}, {"Precordialgia", pDBComboBoxPrecordialgia}};
        int i = 0;
        for (const auto &[t, c] : listas) {
            g->addWidget(rotulo(t), i / 3, (i % 3) * 2);
            g->addWidget(c, i / 3, (i % 3) * 2 + 1);
            ++i;
        }
        g->addWidget(rotulo("Avaliação clínica inicial"), 2, 0, 1, 2);
        g->addWidget(pDBLookupComboBoxAvaliacao, 2, 2, 1, 3);
        g->addWidget(pBotaoAvaliacao, 2, 5);
        g->addWidget(pDBMemoAvaliacao, 3, 0, 1, 6);
        g->addWidget(rotulo("Medicamentos em uso"), 4, 0, 1, 2);
        g->addWidget(pDBLookupComboBoxMedicamentos, 4, 2, 1, 3);
        g->addWidget(pBotaoMedicamentos, 4, 5);
        g->addWidget(pDBMemoMedicamentos, 5, 0, 1, 6);
    }
    auto *grupoPessoais = new QGroupBox(Texto("Fatores de risco pessoais"), p2);
    pDBComboBoxDiabetes = Lista(grupoPessoais, "pDBComboBoxDiabetes", {"Sim", "Não"});
    pDBComboBoxHipertensao = Lista(grupoPessoais, "pDBComboBoxHipertensao", {"Sim", "Não"});
    pDBComboBoxDislipdemia = Lista(grupoPessoais, "pDBComboBoxDislipdemia", {"Sim", "Não"});
    pDBComboBoxEstresse = Lista(grupoPessoais, "pDBComboBoxEstresse", {"Sim", "Não"});
    pDBComboBoxObesidade = Lista(grupoPessoais, "pDBComboBoxObesidade", {"Obesidade", "Sobrepeso", "Não"});
    pDBComboBoxTabagismo = Lista(grupoPessoais, "pDBComboBoxTabagismo", {"Tabagista", "Ex-Tabagista", "Não"});
    {
        auto *g = new QGridLayout(grupoPessoais);
        const std::pair<const char *, QComboBox *> listas[] = {
            {"Diabete", pDBComboBoxDiabetes},     {"Hipertensão", pDBComboBoxHipertensao},
            {"Dislipidemia", pDBComboBoxDislipdemia}, {"Estresse", pDBComboBoxEstresse},
            {"Obesidade", pDBComboBoxObesidade}, {"Tabagismo", pDBComboBoxTabagismo}};
        int i = 0;
        for (const auto &[t, c] : listas) {
            g->addWidget(new QLabel(Texto(t), grupoPessoais), i / 3, (i % 3) * 2);
            g->addWidget(c, i / 3, (i % 3) * 2 + 1);
            ++i;
        }
    }
    auto *grupoFamiliares = new QGroupBox(Texto("Fatores de risco familiares"), p2);
    pDBLookupComboBoxFatoresFamiliares = Lista(grupoFamiliares, "pDBLookupComboBoxFatoresFamiliares", {});
    pDBMemoFatoresFamiliares = Memo(grupoFamiliares, "pDBMemoFatoresFamiliares");
    pBotaoRiscoFamiliar = Botao(grupoFamiliares, "pBotaoRiscoFamiliar", "&Risco Familiar",
                                "Editar o banco de frases de fatores de risco familiar");
    {
        auto *g = new QGridLayout(grupoFamiliares);
        g->addWidget(pDBLookupComboBoxFatoresFamiliares, 0, 0);
        g->addWidget(pBotaoRiscoFamiliar, 0, 1);
        g->addWidget(pDBMemoFatoresFamiliares, 1, 0, 1, 2);
        auto *v = new QVBoxLayout(p2);
        v->addWidget(grupoCardiaco);
        v->addWidget(grupoPessoais);
        v->addWidget(grupoFamiliares);
        v->addStretch();
    }

    pBotaoOk = Botao(this, "pBotaoOk", "&OK", nullptr);
    pBotaoCancelar = Botao(this, "pBotaoCancelar", "&Cancelar", nullptr);
    {
        auto *b = new QHBoxLayout;
        b->addStretch();
        b->addWidget(pBotaoOk);
        b->addWidget(pBotaoCancelar);
        auto *v = new QVBoxLayout(this);
        v->addWidget(pPageControl);
        v->addLayout(b);
    }

    // ---- Bindings on the current rows.
    new DBEditBinding(pDBEditNomePaciente, pac, QStringLiteral("Nome"));
    new DBEditBinding(pDBEditRegistroClinico, pac, QStringLiteral("RegistroClinico"));
    new DBEditBinding(pDBEditSexo, pac, QStringLiteral("Sexo"));
    new DBEditBinding(pDBEditDataNascimento, pac, QStringLiteral("DataNascimento"));
    new DBEditBinding(pDBEditIdade, ergo, QStringLiteral("Idade"));
    new DBEditBinding(pDBEditPeso, ergo, QStringLiteral("Peso"));
    new DBEditBinding(pDBEditEstatura, ergo, QStringLiteral("Estatura"));
    new DBComboBoxBinding(pDBComboBoxCondicionamento, ergo, QStringLiteral("Condicionamento"));
    new DBEditBinding(pDBEditFCMaxPrevista, ergo, QStringLiteral("FCMaxPrev"));
    new DBEditBinding(pDBEditVVM, ergo, QStringLiteral("VVM"));
    new DBEditBinding(pDBEditDataExame, exames, QStringLiteral("Data"));
    new DBEditBinding(pDBEditConvenio, exames, QStringLiteral("Convenio"));
    new DBEditBinding(pDBEditResponsavel, exames, QStringLiteral("Responsavel"));
    new DBEditBinding(pDBEditCRM, exames, QStringLiteral("CRM"));
    new DBEditBinding(pDBEditSolicitantes, exames, QStringLiteral("Solicitante"));
    new DBEditBinding(pDBEditAccessionNumber, exames, QStringLiteral("DCM_ACCESSIONNUMBER"));
    new DBEditBinding(pDBEditIndicacao, ergo, QStringLiteral("IndicacaoClinica"));
    new DBEditBinding(pDBEditTituloDoRelatorio, ergo, QStringLiteral("TituloDoRelatorio"));
    const std::pair<QComboBox *, const char *> listas[] = {
        {pDBComboBoxAssintomatico, "Assintomatico"}, {pDBComboBoxRevascularizacao, "Revascularizacao"},
        {pDBComboBoxInfarto, "Infarto"},             {pDBComboBoxValvopatia, "Valvopatia"},
        {pDBComboBoxCinecoronariografia, "Cinecoronariografia"}, {pDBComboBoxPrecordialgia, "Precordialgia"},
        {pDBComboBoxDiabetes, "Diabetes"},           {pDBComboBoxHipertensao, "Hipertensao"},
        {pDBComboBoxDislipdemia, "Dislipdemia"},     {pDBComboBoxEstresse, "Estresse"},
        {pDBComboBoxObesidade, "Obesidade"},         {pDBComboBoxTabagismo, "Tabagismo"}};
    for (const auto &[c, campo] : listas)
        new DBComboBoxBinding(c, ergo, QString::fromLatin1(campo));
    new DBMemoBinding(pDBMemoAvaliacao, ergo, QStringLiteral("AvaliacaoInicial"), MaximoCaracteresMemo);
    new DBMemoBinding(pDBMemoMedicamentos, ergo, QStringLiteral("Medicamentos"), MaximoCaracteresMemo);
    new DBMemoBinding(pDBMemoFatoresFamiliares, ergo, QStringLiteral("FatoresFamiliares"), MaximoCaracteresMemo);

    // Look-up lists: the catalogue's row whose key the exam's field holds; choosing one stores it.
    auto consulta = [](QComboBox *lista, TClientDataSet &destino, const char *campo, TClientDataSet &catalogo,
                       const char *chave, const char *mostrado) {
        return new DBLookupComboBinding(lista, destino, QString::fromLatin1(campo), catalogo,
                                        QString::fromLatin1(chave), QString::fromLatin1(mostrado));
    };
    consulta(pDBLookupComboBoxConvenio, exames, "Convenio", m.pClientDataSetConvenios, "Nome", "Nome");
    consulta(pDBLookupComboBoxSolicitante, exames, "Solicitante", m.pClientDataSetSolicitantes, "Nome", "Nome");
    consulta(pDBLookupComboBoxTituloDoRelatorio, ergo, "TituloDoRelatorio", m.pClientDataSetTitulosDoRelatorio,
             "Titulo", "Titulo");
    consulta(pDBLookupComboBoxIndicacao, ergo, "IndicacaoClinica", m.pClientDataSetFrases, "Frase", "Frase");
    consulta(pDBLookupComboBoxAvaliacao, ergo, "AvaliacaoInicial", m.pClientDataSetFrases, "Frase", "Mnemonico");
    consulta(pDBLookupComboBoxMedicamentos, ergo, "Medicamentos", m.pClientDataSetFrases, "Frase", "Mnemonico");
    consulta(pDBLookupComboBoxFatoresFamiliares, ergo, "FatoresFamiliares", m.pClientDataSetFrases, "Frase",
             "Mnemonico");
    // The physician's CRM and ID come with the name.
    auto *responsavel =
        consulta(pDBLookupComboBoxResponsavel, exames, "Responsavel", m.pClientDataSetResponsaveis, "Nome", "Nome");
    connect(responsavel, &DBLookupComboBinding::Chosen, this, [this] { CopiaResponsavel(); });

    for (QComboBox *c : {pDBLookupComboBoxIndicacao, pDBLookupComboBoxAvaliacao, pDBLookupComboBoxMedicamentos,
                         pDBLookupComboBoxFatoresFamiliares})
        c->installEventFilter(this);
    for (QLineEdit *e : {pDBEditPeso, pDBEditEstatura, pEditNumeroExame})
        e->installEventFilter(this);
    connect(pDBEditPeso, &QLineEdit::editingFinished, this, [this] { MostraIMC(); });
    connect(pDBEditEstatura, &QLineEdit::editingFinished, this, [this] {
        MostraIMC();
        RecalculaVVM();
    });
    connect(pBotaoRecalcularVVM, &QPushButton::clicked, this, [this] { RecalculaVVM(); });

    connect(pBotaoConvenios, &QPushButton::clicked, this, [this] { AbreCatalogo(CatConvenios); });
    connect(pBotaoResponsaveis, &QPushButton::clicked, this, [this] { AbreCatalogo(CatResponsaveis); });
    connect(pBotaoSolicitantes, &QPushButton::clicked, this, [this] { AbreCatalogo(CatSolicitantes); });
    connect(pBotaoTitulosDoRelatorio, &QPushButton::clicked, this, [this] { AbreCatalogo(CatTitulos); });
    connect(pBotaoIndicacoes, &QPushButton::clicked, this, [this] { AbreFrases(BibIndicacao); });
    connect(pBotaoAvaliacao, &QPushButton::clicked, this, [this] { AbreFrases(BibAvaliacao); });
    connect(pBotaoMedicamentos, &QPushButton::clicked, this, [this] { AbreFrases(BibMedicamentos); });
    connect(pBotaoRiscoFamiliar, &QPushButton::clicked, this, [this] { AbreFrases(BibRiscoFamiliar); });

    SetButtonModalResult(pBotaoCancelar, ui::mrCancel);
    connect(pBotaoOk, &QPushButton::clicked, this, [this] { pBotaoOkClick(); });
    resize(640, 600);
}

void TpFrmAnamnese::showEvent(QShowEvent *event)
{
    ModalDialog::showEvent(event);
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    if (mostrado_)
        return;
    mostrado_ = true;
    FormShow();
}

bool TpFrmAnamnese::ColocaEmEdicao(int linhaExames, int linhaErgometrias)
{
    TpDataModuleKinvexFirebird &m = Modulo();
    for (auto [d, linha] : {std::pair{&m.pClientDataSetExames, linhaExames},
                            std::pair{&m.pClientDataSetErgometrias, linhaErgometrias}}) {
        try {
            if (d->State() != TDataSetState::dsEdit && d->State() != TDataSetState::dsInsert)
                d->Edit();
        } catch (const std::exception &erro) {
            m.MostraErroBaseDeDados(erro, *d, Unidade, linha);
            return false;
        }
    }
    return true;
}

void TpFrmAnamnese::FormShow()
{
    if (!ColocaEmEdicao(LinhaEdicaoExames, LinhaEdicaoErgometrias))
        return;
    TErgometria &e = *pErgometria;
    try {
        pEditFCSubmaxPrevista->setText(QString::number(int(std::trunc(e.Previstos->GetFCMaxPrev() * 0.85))));
        pEditHora->setText(platform::text::TimeToStr(e.GetHora().time()));
        MostraIMC();
        pEditNumeroExame->setText(QString::number(e.GetNumero()));
        pEditNumeroExame->setReadOnly(!NumeroEditavel());
        TField &acesso = Modulo().pClientDataSetExames.FieldByName(QStringLiteral("DCM_ACCESSIONNUMBER"));
        if (acesso.AsString().isEmpty()) {
            const QDateTime agora = Agora() ? Agora()() : QDateTime::currentDateTime();
            acesso.SetAsString(platform::text::FormatDateTime(QStringLiteral("yyyymmdd'_'hhnnss"), agora));
        }
    } catch (...) {
        ui::HandleEscapedException(this, std::current_exception());
    }
    CorrigeResponsavel();
}

// An exam with recorded data keeps its number: the records are filed under it.
bool TpFrmAnamnese::NumeroEditavel() const
{
    if (!pErgometria->GetNovo())
        return false;
    TpDataModuleKinvexFirebird &m = Modulo();
    for (const TClientDataSet *d : {&m.pClientDataSetRegistros, &m.pClientDataSetRegistrosPressao,
                                    &m.pClientDataSetRitmo, &m.pClientDataSetRegRitmo,
                                    &m.pClientDataSetVentilometria, &m.pClientDataSetZonasErgometria})
        if (d->Active() && !d->IsEmpty())
            return false;
    return true;
}

// A physician typed by name only gets the catalogue's ID and CRM: on the open exam's row, which
// is saved with the exam, and on the other stored exams of that name. Pending changes of the
// open exam are kept.
void TpFrmAnamnese::CorrigeResponsavel()
{
    TpDataModuleKinvexFirebird &m = Modulo();
    TClientDataSet &exames = m.pClientDataSetExames;
    QString nome;
    try {
        if (exames.FieldByName(QStringLiteral("ID_RESPONSAVEL")).AsInteger() != 0)
            return;
        nome = exames.FieldByName(QStringLiteral("Responsavel")).AsString();
    } catch (...) {
        ui::HandleEscapedException(this, std::current_exception());
        return;
    }
    if (nome.isEmpty())
        return;
    std::vector<Row> linhas;
    bool consultou = true;
    try {
        linhas = inTransaction(
            m.pDatabaseKinvex,
            [&nome](Transaction &t) {
                Statement s(t, QStringLiteral("SELECT ID, CRM FROM RESPONSAVEIS WHERE NOME=:R"));
                s.setParam(QStringLiteral("R"), nome);
                return s.fetchAll();
            },
            Transaction::Access::ReadOnly);
    } catch (const std::exception &) {
        consultou = false;
    }
    const auto inteiro = [](const Value &v) {
        if (const auto *i = std::get_if<std::int32_t>(&v))
            return int(*i);
        if (const auto *i = std::get_if<std::int64_t>(&v))
            return int(*i);
        if (const auto *i = std::get_if<std::int16_t>(&v))
            return int(*i);
        return 0;
    };
    if (consultou && !linhas.empty() && inteiro(linhas.front()[0]) != 0) {
        const int id = inteiro(linhas.front()[0]);
        const Value &crm = linhas.front()[1];
        const QString textoCrm = std::holds_alternative<QString>(crm) ? std::get<QString>(crm) : QString();
        try {
            exames.FieldByName(QStringLiteral("ID_RESPONSAVEL")).SetAsInteger(id);
            exames.FieldByName(QStringLiteral("CRM")).SetAsString(textoCrm);
        } catch (const std::exception &erro) {
            m.MostraErroBaseDeDados(erro, exames, Unidade, LinhaCorrecaoExames);
            return;
        }
        const int numeroExame = pErgometria->GetNumeroExame();
        try {
            inTransaction(m.pDatabaseKinvex, [&](Transaction &t) {
                Statement s(t, QStringLiteral("UPDATE EXAMES SET ID_RESPONSAVEL=:ID, CRM=:CRM "
                                              "WHERE RESPONSAVEL =:R AND NUMEROEXAME <> :N"));
                s.setParam(QStringLiteral("ID"), std::int32_t(id));
                s.setParam(QStringLiteral("CRM"), crm);
                s.setParam(QStringLiteral("R"), nome);
                s.setParam(QStringLiteral("N"), std::int32_t(numeroExame));
                s.execute();
            });
        } catch (const std::exception &erro) {
            m.MostraErroBaseDeDados(erro, exames, Unidade, LinhaCorrecaoErgometrias);
        }
        return;
    }
    AbreCatalogo(CatResponsaveis);
    CopiaResponsavel();
}

void TpFrmAnamnese::CopiaResponsavel()
{
    TpDataModuleKinvexFirebird &m = Modulo();
    TClientDataSet &r = m.pClientDataSetResponsaveis;
    TClientDataSet &exames = m.pClientDataSetExames;
    try {
        if (!r.Active() || r.IsEmpty())
            return;
        if (exames.State() == TDataSetState::dsBrowse)
            exames.Edit();
        exames.FieldByName(QStringLiteral("CRM")).SetAsString(r.FieldByName(QStringLiteral("CRM")).AsString());
        exames.FieldByName(QStringLiteral("Responsavel")).SetAsString(r.FieldByName(QStringLiteral("Nome")).AsString());
        exames.FieldByName(QStringLiteral("ID_RESPONSAVEL")).SetAsInteger(r.FieldByName(QStringLiteral("ID")).AsInteger());
    } catch (...) {
        ui::HandleEscapedException(this, std::current_exception());
    }
}

void TpFrmAnamnese::MostraIMC()
{
    try {
        TAnamneseErgometria &a = *pErgometria->Anamnese;
        a.CalculaIMC();
        pEditIMC->setText(a.IMC == 0 ? QString() : platform::text::FormatFloat(QStringLiteral("##.##"), a.IMC));
    } catch (...) {
        ui::HandleEscapedException(this, std::current_exception());
    }
}

void TpFrmAnamnese::RecalculaVVM()
{
    try {
        pErgometria->Anamnese->CalculaVVM();
    } catch (...) {
        ui::HandleEscapedException(this, std::current_exception());
    }
}

void TpFrmAnamnese::pBotaoOkClick()
{
    TErgometria &e = *pErgometria;
    try {
        // What is being typed reaches its field first.
        if (QWidget *w = focusWidget())
            w->clearFocus();
        e.Anamnese->CalculaVVM();
        MostraIMC();
        const int numero = platform::text::StrToInt(pEditNumeroExame->text());
        if (numero != e.GetNumero()) {
            if (!Modulo().NumeroExameDisponivel(numero)) {
                ui::MessageBox(StrId(41978), QCoreApplication::applicationName(), ui::MessageIcon::None,
                               ui::MessageButtons::Ok);
                pEditNumeroExame->setFocus();
                SetModalResult(ui::mrNone);
                return;
            }
            e.SetNumero(numero);
            Modulo().AjustaSequenciaExame(numero);
        }
        e.Grava();
        SetModalResult(ui::mrOk);
    } catch (...) {
        pEditNumeroExame->setFocus();
        SetModalResult(ui::mrNone);
        ui::HandleEscapedException(pBotaoOk, std::current_exception());
    }
}

void TpFrmAnamnese::done(int result)
{
    if (result != ui::mrOk && pErgometria) {
        try {
            pErgometria->Cancela();
        } catch (...) {
            ui::HandleEscapedException(this, std::current_exception());
        }
    }
    ModalDialog::done(result);
}

void TpFrmAnamnese::AbreCatalogo(int pagina)
{
    TpFrmBibliotecaUmaLinha editor(this);
    QWidget *paginas[] = {editor.pTabSheetConvenios, editor.pTabSheetResponsaveis, editor.pTabSheetSolicitantes,
                          editor.pTabSheetTitulosDoRelatorio};
    editor.pPageControl->setCurrentWidget(paginas[pagina]);
    editor.ShowModal();
}

void TpFrmAnamnese::AbreFrases(int pagina)
{
    TpFrmBibliotecaDuasLinhas editor(this);
    QWidget *paginas[] = {editor.pTabSheetIndicacao, editor.pTabSheetAvaliacao, editor.pTabSheetMedicamentos,
                          editor.pTabSheetFatoresDeRisco};
    editor.pPageControl->setCurrentWidget(paginas[pagina]);
    editor.ShowModal();
}

// "." and "," type the decimal separator; "-" is dropped.
bool TpFrmAnamnese::TeclaDecimal(QLineEdit *edit, QKeyEvent *tecla)
{
    const QString t = tecla->text();
    if (t == QStringLiteral("-"))
        return true;
    const QChar separador = platform::text::regionalSettings().decimalSeparator;
    if ((t == QStringLiteral(".") || t == QStringLiteral(",")) && t.at(0) != separador) {
        QKeyEvent outra(QEvent::KeyPress, separador == u',' ? Qt::Key_Comma : Qt::Key_Period, tecla->modifiers(),
                        QString(separador));
        QCoreApplication::sendEvent(edit, &outra);
        return true;
    }
    return false;
}

// Digits and backspace only; Escape puts back the stored number.
bool TpFrmAnamnese::TeclaNumero(QKeyEvent *tecla)
{
    if (tecla->key() == Qt::Key_Escape) {
        try {
            pEditNumeroExame->setText(
                Modulo().pClientDataSetExames.FieldByName(QStringLiteral("Numero")).AsString());
        } catch (...) {
            ui::HandleEscapedException(this, std::current_exception());
        }
        return true;
    }
    if (tecla->key() == Qt::Key_Backspace)
        return false;
    const QString t = tecla->text();
    return !t.isEmpty() && !(t.size() == 1 && t.at(0).isDigit() && t.at(0).unicode() < 128);
}

bool TpFrmAnamnese::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *tecla = static_cast<QKeyEvent *>(event);
        if (watched == pDBEditPeso || watched == pDBEditEstatura)
            return TeclaDecimal(static_cast<QLineEdit *>(watched), tecla);
        if (watched == pEditNumeroExame)
            return TeclaNumero(tecla);
    } else if (event->type() == QEvent::FocusIn) {
        const std::pair<QObject *, int> listas[] = {{pDBLookupComboBoxIndicacao, BibIndicacao},
                                                    {pDBLookupComboBoxAvaliacao, BibAvaliacao},
                                                    {pDBLookupComboBoxMedicamentos, BibMedicamentos},
                                                    {pDBLookupComboBoxFatoresFamiliares, BibRiscoFamiliar}};
        for (const auto &[lista, biblioteca] : listas)
            if (watched == lista) {
                try {
                    TClientDataSet &f = Modulo().pClientDataSetFrases;
                    f.SetFilter(FiltroFrases(biblioteca));
                    f.SetFiltered(true);
                } catch (...) {
                    ui::HandleEscapedException(this, std::current_exception());
                }
            }
    }
    return ModalDialog::eventFilter(watched, event);
}
