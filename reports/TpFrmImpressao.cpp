#include "reports/TpFrmImpressao.h"

#include "platform/ini/TIniFile.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TRitmoOnLine.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TpFrmImpressao *pFrmImpressao = nullptr;

namespace {

const QString kSecao = QStringLiteral("Impressao");
constexpr int kTextoNadaSelecionado = 90130;

// A flag field of the exam row; a null one counts as unset.
int Bandeira(const platform::db::TClientDataSet &ergometrias, const char *campo)
{
    const auto &f = ergometrias.FieldByName(QLatin1String(campo));
    return f.IsNull() ? -1 : f.AsInteger();
}

bool TemLinhas(const platform::db::TClientDataSet &d)
{
    return d.Active() && !d.IsEmpty();
}

// A field of the exam row that holds something.
bool CampoPreenchido(const platform::db::TClientDataSet &ergometrias, const char *campo)
{
    if (!TemLinhas(ergometrias))
        return false;
    const auto &f = ergometrias.FieldByName(QLatin1String(campo));
    return !f.IsNull() && !f.AsBytes().isEmpty();
}

} // namespace

TpFrmImpressao::TpFrmImpressao(QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("pFrmImpressao"));
    setWindowTitle(QString::fromUtf8("Impressão"));
    pGroupBoxItens = new QGroupBox(QStringLiteral("Itens a serem impressos"), this);
    pGroupBoxItens->setObjectName(QStringLiteral("pGroupBoxItens"));
    auto caixa = [this](const char *nome, const char *texto) {
        auto *c = new QCheckBox(QString::fromUtf8(texto), pGroupBoxItens);
        c->setObjectName(QLatin1String(nome));
        return c;
    };
    pCheckBoxDados = caixa("pCheckBoxDados", "Dados do exame");
    pCheckBoxAnamnese = caixa("pCheckBoxAnamnese", "Anamnese");
    pCheckBoxCalculosBasicos = caixa("pCheckBoxCalculosBasicos", "Cálculos básicos");
    pCheckBoxCalculosEstendidos = caixa("pCheckBoxCalculosEstendidos", "Cálculos estendidos");
    pCheckBoxResPrevistosXAvaliados =
        caixa("pCheckBoxResPrevistosXAvaliados", "Resultados previstos  X  avaliados");
    pCheckBoxRegistros = caixa("pCheckBoxRegistros", "Registros");
    pCheckBoxTabelaRegistros = caixa("pCheckBoxTabelaRegistros", "Tabela de registros");
    pCheckBoxTabelaPressao = caixa("pCheckBoxTabelaPressao", "Tabela de pressão");
    pCheckBoxLaudo = caixa("pCheckBoxLaudo", "Laudo");
    pCheckBoxGraficos = caixa("pCheckBoxGraficos", "Gráficos");
    pCheckBoxCondicionamento = caixa("pCheckBoxCondicionamento", "Programa de condicionamento físico");
    pCheckBoxTodaDerivacaoRitmo = caixa("pCheckBoxTodaDerivacaoRitmo", "Traçado do ritmo completo");
    pCheckBoxTrechoDerivacaoRitmo = caixa("pCheckBoxTrechoDerivacaoRitmo", "Trecho do ritmo");
    pCheckBoxRegistrosRitmo = caixa("pCheckBoxRegistrosRitmo", "Registros do ritmo");
    pCheckBoxVentilometria = caixa("pCheckBoxVentilometria", "Ventilometria");
    pCheckBoxVentilometriaGraficos = caixa("pCheckBoxVentilometriaGraficos", "Gráficos");
    pCheckBoxVentilometriaDadosTabulares = caixa("pCheckBoxVentilometriaDadosTabulares", "Dados tabulares");
    pCheckBoxIdentificacaoPaciente = caixa("pCheckBoxIdentificacaoPaciente", "Identificação do Paciente");
    pCheckBoxExameCompleto = caixa("pCheckBoxExameCompleto", "Exame completo");

    using S = SelecaoDeImpressao;
    secoes_ = {
        {pCheckBoxDados, "Dados", true, &S::ImprimeDados},
        {pCheckBoxAnamnese, "Anamnese", true, &S::ImprimeAnamnese},
        {pCheckBoxCalculosBasicos, "CalculosBasicos", true, &S::ImprimeCalculosBasicos},
        {pCheckBoxCalculosEstendidos, "CalculosEstendidos", false, &S::ImprimeCalculosEstendidos},
        {pCheckBoxResPrevistosXAvaliados, "ResPrevAval", true, &S::ImprimeResPrevAval},
        {pCheckBoxRegistros, "Registros", false, &S::ImprimeRegistros},
        {pCheckBoxTabelaRegistros, "TabelaRegistros", true, &S::ImprimeTabelaRegistros},
        {pCheckBoxTabelaPressao, "TabelaPressao", false, &S::ImprimeTabelaPressao},
        {pCheckBoxLaudo, "Laudo", true, &S::ImprimeLaudo},
        {pCheckBoxGraficos, "Graficos", true, &S::ImprimeGraficos},
        {pCheckBoxCondicionamento, "ProgramaCondFisico", false, &S::ImprimeProgramaCondFisico},
        {pCheckBoxTodaDerivacaoRitmo, "TodoRitmo", false, &S::ImprimeTodoRitmo},
        {pCheckBoxTrechoDerivacaoRitmo, "TrechoRitmo", false, &S::ImprimeTrechoRitmo},
        {pCheckBoxRegistrosRitmo, "RegistrosRitmo", false, &S::ImprimeRegistrosRitmo},
        {pCheckBoxVentilometria, "Ventilometria", false, &S::ImprimeVentilometria},
        {pCheckBoxVentilometriaGraficos, "VentilometriaGraficos", false, &S::ImprimeVentilometriaGraficos},
        {pCheckBoxVentilometriaDadosTabulares, "VentilometriaDadosTabulares", false,
         &S::ImprimeVentilometriaDadosTabulares},
    };

    auto *grade = new QGridLayout(pGroupBoxItens);
    const int metade = int(secoes_.size() + 3) / 2;
    int linha = 0;
    for (const Secao &s : secoes_) {
        const bool sub = s.caixa == pCheckBoxVentilometriaGraficos || s.caixa == pCheckBoxVentilometriaDadosTabulares;
        auto *l = new QHBoxLayout;
        if (sub)
            l->addSpacing(20);
        l->addWidget(s.caixa);
        grade->addLayout(l, linha % metade, linha / metade);
        ++linha;
    }
    grade->addWidget(pCheckBoxIdentificacaoPaciente, linha % metade, linha / metade);
    ++linha;
    grade->addWidget(pCheckBoxExameCompleto, linha % metade, linha / metade);

    auto *copias = new QHBoxLayout;
    auto *rotulo = new QLabel(QString::fromUtf8("Número de cópias:"), this);
    pEditNCopias = new QLineEdit(QStringLiteral("1"), this);
    pEditNCopias->setObjectName(QStringLiteral("pEditNCopias"));
    pEditNCopias->setMaxLength(2);
    pEditNCopias->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    pEditNCopias->setFixedWidth(40);
    rotulo->setBuddy(pEditNCopias);
    copias->addWidget(rotulo);
    copias->addWidget(pEditNCopias);
    copias->addStretch();

    auto botao = [this](const char *nome, const char *texto) {
        auto *b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QLatin1String(nome));
        return b;
    };
    pBotaoImprimir = botao("pBotaoImprimir", "&Imprimir");
    pBotaoImprimirLaudo = botao("pBotaoImprimirLaudo", "Imprimir Somente o &Laudo");
    pBotaoSalvar = botao("pBotaoSalvar", "&Salvar e Sair");
    pBotaoCancelar = botao("pBotaoCancelar", "&Cancelar");
    pBotaoImprimir->setDefault(true);
    SetButtonModalResult(pBotaoSalvar, platform::ui::mrOk);
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    connect(pBotaoImprimir, &QPushButton::clicked, this, [this] { pBotaoImprimirClick(); });
    connect(pBotaoImprimirLaudo, &QPushButton::clicked, this, [this] { BotaoImprimirLaudoClick(); });
    connect(pBotaoSalvar, &QPushButton::clicked, this, [this] { pBotaoSalvarClick(); });
    // Like the settings dialog's boxes, these run their handler also when the program sets them.
    connect(pCheckBoxExameCompleto, &QCheckBox::toggled, this, [this] { pCheckBoxExameCompletoClick(); });
    connect(pCheckBoxVentilometria, &QCheckBox::toggled, this, [this] { pCheckBoxVentilometriaClick(); });

    auto *botoes = new QHBoxLayout;
    botoes->addWidget(pBotaoImprimir);
    botoes->addWidget(pBotaoImprimirLaudo);
    botoes->addWidget(pBotaoSalvar);
    botoes->addWidget(pBotaoCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pGroupBoxItens);
    layout->addLayout(copias);
    layout->addLayout(botoes);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TpFrmImpressao::showEvent(QShowEvent *e)
{
    FormShow();
    ModalDialog::showEvent(e);
}

void TpFrmImpressao::FormShow()
{
    pBotaoImprimir->setEnabled(true);
    CarregaOpcoes();
}

platform::ini::TIniFile *TpFrmImpressao::Ini() const
{
    TConfiguracoesGerais *c = configuracoes_;
    if (c == nullptr)
        c = pFrmDialogoConfigGerais;
    return c != nullptr ? c->ArquivoIni.get() : nullptr;
}

QString TpFrmImpressao::Chave(const Secao &s) const
{
    if (s.caixa == pCheckBoxDados)
        return platform::text::LoadStr(48767);
    if (s.caixa == pCheckBoxAnamnese)
        return platform::text::LoadStr(48766);
    return QLatin1String(s.chave);
}

void TpFrmImpressao::CarregaOpcoes()
{
    // 1.
    CarregaSecoes();
    // 2.
    const platform::ini::TIniFile *ini = Ini();
    const bool completo = ini != nullptr && ini->ReadBool(kSecao, QStringLiteral("ExameCompleto"), false);
    if (pCheckBoxExameCompleto->isChecked() != completo)
        pCheckBoxExameCompleto->setChecked(completo);
    else if (completo)
        pCheckBoxExameCompletoClick();
}

void TpFrmImpressao::CarregaSecoes()
{
    const TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    bool registros = false, pressao = false, laudo = false, amostrasFC = false, ritmo = false, flags = false,
         registrosRitmo = false, ventilometria = false;
    if (m != nullptr) {
        registros = TemLinhas(m->pClientDataSetRegistros);
        pressao = TemLinhas(m->pClientDataSetRegistrosPressao);
        laudo = CampoPreenchido(m->pClientDataSetErgometrias, "Laudo");
        amostrasFC = CampoPreenchido(m->pClientDataSetErgometrias, "AmostrasFC");
        ritmo = (pRitmoOnLine != nullptr && pRitmoOnLine->NumeroBlocos() > 0) || TemLinhas(m->pClientDataSetRitmo);
        const auto &g = m->pClientDataSetErgometrias;
        flags = TemLinhas(g) && Bandeira(g, "BandeiraInicio") != -1 && Bandeira(g, "BandeiraFim") != -1;
        registrosRitmo = TemLinhas(m->pClientDataSetRegRitmo);
        ventilometria = TemLinhas(m->pClientDataSetVentilometria);
    }
    const bool repouso = m != nullptr && m->ECGRepouso;
    const platform::ini::TIniFile *ini = Ini();
    auto carrega = [&](QCheckBox *c, bool condicao, const QString &chave, bool padrao) {
        c->setEnabled(condicao);
        c->setChecked(condicao && (ini != nullptr ? ini->ReadBool(kSecao, chave, padrao) : padrao));
    };

    pCheckBoxTodaDerivacaoRitmo->setChecked(false);
    pCheckBoxTodaDerivacaoRitmo->setEnabled(false);
    pCheckBoxTrechoDerivacaoRitmo->setChecked(false);
    pCheckBoxTrechoDerivacaoRitmo->setEnabled(false);
    for (const Secao &s : secoes_) {
        QCheckBox *c = s.caixa;
        if (c == pCheckBoxVentilometriaGraficos || c == pCheckBoxVentilometriaDadosTabulares)
            continue;
        bool condicao = true;
        if (c == pCheckBoxCalculosBasicos || c == pCheckBoxCalculosEstendidos || c == pCheckBoxResPrevistosXAvaliados)
            condicao = CalculosDisponiveis;
        else if (c == pCheckBoxRegistros || c == pCheckBoxTabelaRegistros)
            condicao = registros;
        else if (c == pCheckBoxTabelaPressao)
            condicao = pressao;
        else if (c == pCheckBoxLaudo)
            condicao = laudo;
        else if (c == pCheckBoxGraficos)
            condicao = !repouso && (pressao || amostrasFC);
        else if (c == pCheckBoxTodaDerivacaoRitmo)
            condicao = ritmo;
        else if (c == pCheckBoxTrechoDerivacaoRitmo)
            condicao = ritmo && flags;
        else if (c == pCheckBoxRegistrosRitmo)
            condicao = registrosRitmo;
        else if (c == pCheckBoxVentilometria)
            condicao = ventilometria;
        carrega(c, condicao, Chave(s), s.padrao);
    }
    carrega(pCheckBoxIdentificacaoPaciente, true, QStringLiteral("IdentificacaoPaciente"), true);
    pBotaoImprimirLaudo->setEnabled(pCheckBoxLaudo->isEnabled());
    // The ventilation sub-boxes keep their state while "Ventilometria" is off.
    const bool vent = pCheckBoxVentilometria->isChecked();
    pCheckBoxVentilometriaGraficos->setEnabled(vent);
    pCheckBoxVentilometriaDadosTabulares->setEnabled(vent);
    if (vent) {
        carrega(pCheckBoxVentilometriaGraficos, true, QStringLiteral("VentilometriaGraficos"), false);
        carrega(pCheckBoxVentilometriaDadosTabulares, true, QStringLiteral("VentilometriaDadosTabulares"), false);
    }
}

void TpFrmImpressao::pCheckBoxExameCompletoClick()
{
    if (!pCheckBoxExameCompleto->isChecked()) {
        CarregaSecoes();
        return;
    }
    for (const Secao &s : secoes_) {
        QCheckBox *c = s.caixa;
        if (c == pCheckBoxVentilometriaGraficos || c == pCheckBoxVentilometriaDadosTabulares)
            continue;
        if (!c->isEnabled())
            continue;
        c->setChecked(true);
        if (c == pCheckBoxVentilometria) {
            pCheckBoxVentilometriaGraficos->setEnabled(true);
            pCheckBoxVentilometriaDadosTabulares->setEnabled(true);
            pCheckBoxVentilometriaGraficos->setChecked(true);
            pCheckBoxVentilometriaDadosTabulares->setChecked(true);
        }
    }
    if (pCheckBoxIdentificacaoPaciente->isEnabled())
        pCheckBoxIdentificacaoPaciente->setChecked(true);
}

void TpFrmImpressao::pCheckBoxVentilometriaClick()
{
    if (!pCheckBoxVentilometria->isEnabled())
        return;
    const bool marcado = pCheckBoxVentilometria->isChecked();
    pCheckBoxVentilometriaGraficos->setEnabled(marcado);
    pCheckBoxVentilometriaDadosTabulares->setEnabled(marcado);
}

bool TpFrmImpressao::CentralLivre(TpFrmCentralDeImpressao &central)
{
    if (!central.Ocupado)
        return true;
    // Another print is still running (an online print during the exam): it would refuse this one.
    platform::ui::MessageBox(platform::text::StrId{48076}, platform::text::StrId{48075},
                             platform::ui::MessageIcon::Warning);
    SetModalResult(platform::ui::mrNone);
    return false;
}

bool TpFrmImpressao::NadaSelecionado() const
{
    for (const Secao &s : secoes_) {
        QCheckBox *c = s.caixa;
        if (c == pCheckBoxVentilometriaGraficos || c == pCheckBoxVentilometriaDadosTabulares)
            continue;
        if (c == pCheckBoxVentilometria && !c->isEnabled())
            continue;
        if (c->isChecked())
            return false;
    }
    return !pCheckBoxIdentificacaoPaciente->isChecked();
}

QString TpFrmImpressao::NomePaciente() const
{
    const TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (m == nullptr || !TemLinhas(m->pClientDataSetPacientes))
        return {};
    return m->pClientDataSetPacientes.FieldByName(QStringLiteral("Nome")).AsString();
}

void TpFrmImpressao::GravaSecoes()
{
    platform::ini::TIniFile *ini = Ini();
    if (ini == nullptr)
        return;
    const bool vent = pCheckBoxVentilometria->isChecked();
    for (const Secao &s : secoes_) {
        const bool sub =
            s.caixa == pCheckBoxVentilometriaGraficos || s.caixa == pCheckBoxVentilometriaDadosTabulares;
        if (!sub || vent)
            ini->WriteBool(kSecao, Chave(s), s.caixa->isChecked());
    }
}

void TpFrmImpressao::pBotaoImprimirClick()
{
    TpFrmCentralDeImpressao *central = pFrmCentralDeImpressao;
    if (central != nullptr && !CentralLivre(*central))
        return;
    // 1.
    SetModalResult(platform::ui::mrOk);
    // 2.
    if (NadaSelecionado()) {
        platform::ui::MessageBox(platform::text::StrId{kTextoNadaSelecionado}, "Kinvex",
                                 platform::ui::MessageIcon::Error);
        return;
    }
    if (central == nullptr)
        return;
    // 3.
    pBotaoImprimir->setEnabled(false);
    hide();
    const QString titulo = platform::text::LoadStr(49173) + NomePaciente();
    platform::ini::TIniFile *ini = Ini();
    // 4.
    central->LimpaSelecao();
    central->ImprimeIdentificacaoPaciente = pCheckBoxIdentificacaoPaciente->isChecked();
    if (central->ImprimeIdentificacaoPaciente)
        central->Imprime(titulo, true, true, false);
    if (ini != nullptr)
        ini->WriteBool(kSecao, QStringLiteral("IdentificacaoPaciente"), pCheckBoxIdentificacaoPaciente->isChecked());
    // 5. An empty edit raises the conversion error here, and nothing more is printed or written.
    const int copias = platform::text::StrToInt(pEditNCopias->text());
    const bool vent = pCheckBoxVentilometria->isChecked() && pCheckBoxVentilometria->isEnabled();
    for (int i = 0; i < copias; ++i) {
        central->LimpaSelecao();
        for (const Secao &s : secoes_) {
            const bool sub =
                s.caixa == pCheckBoxVentilometriaGraficos || s.caixa == pCheckBoxVentilometriaDadosTabulares;
            bool marcado = s.caixa->isChecked() && s.caixa->isEnabled();
            if (sub || s.caixa == pCheckBoxVentilometria)
                marcado = marcado && vent;
            (*central).*(s.flag) = marcado;
        }
        central->Imprime(titulo, true, true, false);
    }
    // 6.
    if (ini != nullptr)
        ini->WriteBool(kSecao, QStringLiteral("ExameCompleto"), pCheckBoxExameCompleto->isChecked());
    if (!pCheckBoxExameCompleto->isChecked())
        GravaSecoes();
}

void TpFrmImpressao::BotaoImprimirLaudoClick()
{
    TpFrmCentralDeImpressao *central = pFrmCentralDeImpressao;
    if (central != nullptr && !CentralLivre(*central))
        return;
    SetModalResult(platform::ui::mrOk);
    if (central == nullptr)
        return;
    pBotaoImprimir->setEnabled(false);
    hide();
    central->LimpaSelecao();
    central->ImprimeDados = true;
    central->ImprimeLaudo = true;
    central->Imprime(QStringLiteral("Laudo Kinvex - ") + NomePaciente(), true, true, true);
}

void TpFrmImpressao::pBotaoSalvarClick()
{
    if (platform::ini::TIniFile *ini = Ini()) {
        ini->WriteBool(kSecao, QStringLiteral("IdentificacaoPaciente"), pCheckBoxIdentificacaoPaciente->isChecked());
        ini->WriteBool(kSecao, QStringLiteral("ExameCompleto"), pCheckBoxExameCompleto->isChecked());
    }
    if (!pCheckBoxExameCompleto->isChecked())
        GravaSecoes();
}
