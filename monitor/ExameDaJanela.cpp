// The main window's exam commands: a new exam for a patient chosen in the patient dialog, opening
// a stored exam, closing and saving the open exam, and the program's close.
//
// An exam's rows stay cached in the data module's datasets from its start (or opening) until it
// is saved; a live exam's continuous rhythm waits meanwhile in the rhythm store's file. A save the
// database refuses loses nothing: the exam stays open with every cached change and the rhythm
// file, and the user can save again.

#include "monitor/FrmPaciente2.h"
#include "monitor/TpJanelaMonitorECG.h"

#include "components/TCanalECG.h"
#include "components/TCanalPanel.h"
#include "components/TKinvex.h"
#include "components/TNAXCGauge.h"
#include "components/TNaxTimer.h"
#include "devices/IRitmoOnLine.h"
#include "devices/RitmoOnLineDaAquisicao.h"
#include "devices/TCicloergometro.h"
#include "devices/TEletro.h"
#include "devices/TEsteira.h"
#include "devices/TNAXFlowmeter.h"
#include "devices/TTango.h"
#include "devices/TWatchDog.h"
#include "monitor/DialogosDoExame.h"
#include "platform/db/DbError.h"
#include "platform/dicom/DicomUid.h"
#include "platform/eventlog/EventLog.h"
#include "platform/ini/TIniFile.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"
#include "platform/timer/LocalTime.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalResult.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "records/TPaciente.h"
#include "records/TRitmoOnLine.h"
#include "reports/TpFrmLaudo.h"
#include "review/TCalculoVO2.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using platform::text::LoadStr;
using platform::text::StrId;
namespace ui = platform::ui;

namespace {

constexpr int Sim = ui::mrYes, Nao = ui::mrNo, Cancela = ui::mrCancel;
// The text a new exam's study UID holds when it is to be tied to a worklist order later.
const QByteArray ExameSemWorklist = QByteArrayLiteral("Exame sem Worklist");

// The hourglass while it lives.
class Ampulheta {
public:
    Ampulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Ampulheta() { QApplication::restoreOverrideCursor(); }
    Ampulheta(const Ampulheta &) = delete;
    Ampulheta &operator=(const Ampulheta &) = delete;
};

// Rows of a dataset; a dataset that cannot tell counts as empty.
int Linhas(const platform::db::TClientDataSet &d)
{
    try {
        return d.Active() ? d.RecordCount() : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

int Alteracoes(const platform::db::TClientDataSet &d)
{
    return d.Active() ? d.ChangeCount() : 0;
}

// Everything that follows is the same for both enabling places.
void Habilita(std::initializer_list<QAction *> acoes, bool habilitado)
{
    for (QAction *a : acoes)
        if (a != nullptr)
            a->setEnabled(habilitado);
}

} // namespace

FabricaFrmPaciente2 &FabricaDoFrmPaciente2()
{
    static FabricaFrmPaciente2 fabrica;
    return fabrica;
}

std::function<std::optional<std::string>(std::string_view)> &TpJanelaMonitorECG::GeradorUID()
{
    static std::function<std::optional<std::string>(std::string_view)> gerador = platform::dicom::MakeUID;
    return gerador;
}

void TpJanelaMonitorECG::CriaControlesExame()
{
    auto acao = [this](const char *nome, const QString &texto, void (TpJanelaMonitorECG::*handler)()) {
        auto *a = new QAction(texto, this);
        a->setObjectName(nome);
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    pMenuItemNovo = acao("pMenuItemNovo", "&Novo", &TpJanelaMonitorECG::pMenuItemNovoClick);
    pMenuItemAbrir = acao("pMenuItemAbrir", "&Abrir", &TpJanelaMonitorECG::pMenuItemAbrirClick);
    pMenuItemSair = acao("pMenuItemSair", "&Sair", &TpJanelaMonitorECG::pMenuItemSairClick);
    pToolbarButtonNovo = acao("pToolbarButtonNovo", "Novo", &TpJanelaMonitorECG::pMenuItemNovoClick);
    pToolbarButtonAbrir = acao("pToolbarButtonAbrir", "Abrir", &TpJanelaMonitorECG::pMenuItemAbrirClick);
    // Fechar's actions are made with the exam buttons; their command is here.
    for (QAction *a : {pMenuItemFechar, pToolbarButtonFechar})
        if (a != nullptr)
            connect(a, &QAction::triggered, this, [this] { pMenuItemFecharClick(); });
    auto *paciente = menuBar()->addMenu("&Paciente");
    paciente->setObjectName("pMenuItemPaciente");
    paciente->addActions({pMenuItemNovo, pMenuItemAbrir});
    if (pMenuItemFechar != nullptr)
        paciente->addAction(pMenuItemFechar);
    if (QMenu *arquivo = menuBar()->findChild<QMenu *>("pMenuItemArquivo"))
        arquivo->addAction(pMenuItemSair);
    pToolbarBarraFerramentas->insertActions(pToolbarButtonSalvar, {pToolbarButtonNovo, pToolbarButtonAbrir});
    if (pToolbarButtonFechar != nullptr)
        pToolbarBarraFerramentas->addAction(pToolbarButtonFechar);

    // The heart-rate limits beside their gauges.
    auto rotulo = [](QWidget *pai, const char *nome) {
        auto *l = new QLabel(pai);
        l->setObjectName(nome);
        if (pai->layout() != nullptr)
            pai->layout()->addWidget(l);
        return l;
    };
    QWidget *barra = pDSProgressFCMAXBarraSup->parentWidget();
    QWidget *detalhes = pDSProgressFCMAX != nullptr ? pDSProgressFCMAX->parentWidget() : barra;
    pLabelFCMAX = rotulo(detalhes, "pLabelFCMAX");
    pLabelFCSUBMAX = rotulo(detalhes, "pLabelFCSUBMAX");
    pLabelFCMAX2 = rotulo(barra, "pLabelFCMAX2");
    pLabelFCSUBMAX2 = rotulo(barra, "pLabelFCSUBMAX2");
}

// ---- New exam ----

void TpJanelaMonitorECG::pMenuItemNovoClick()
{
    // 1. New runs in state 0, where this only closes a visible report window.
    (void)FechaExame();
    if (!FabricaDoFrmPaciente2())
        return;
    // 2-4.
    int resposta;
    {
        std::unique_ptr<IFrmPaciente2> dialogo = FabricaDoFrmPaciente2()(this);
        FrmPaciente2 = dialogo.get();
        if (SemEletro)
            dialogo->PermiteNovoExame = false;
        try {
            resposta = dialogo->NovoPaciente();
        } catch (...) {
            FrmPaciente2 = nullptr;
            throw;
        }
        FrmPaciente2 = nullptr;
    }
    // 5.
    if (resposta == -1 || resposta == -4) {
        IniciaExame(resposta, 1);
    } else if (pDataModuleKinvexFirebird != nullptr) {
        const bool existem = pDataModuleKinvexFirebird->ExistemPacientes();
        Habilita({pMenuItemAbrir, pToolbarButtonAbrir}, existem);
    }
}

QByteArray TpJanelaMonitorECG::PrefixoUID(const QString &raiz, int arco, const QByteArray &numeroSerie)
{
    // The serial number from its first decimal digit on; only its digits can be part of a UID.
    QByteArray digitos;
    bool inicio = false;
    for (char c : numeroSerie) {
        if (c >= '0' && c <= '9')
            inicio = true;
        if (inicio && c >= '0' && c <= '9')
            digitos.append(c);
    }
    while (digitos.startsWith('0'))
        digitos.remove(0, 1);
    QByteArray prefixo = raiz.toLatin1();
    while (prefixo.endsWith('.'))
        prefixo.chop(1);
    prefixo += '.' + QByteArray::number(arco);
    if (!digitos.isEmpty())
        prefixo += '.' + digitos;
    return prefixo;
}

void TpJanelaMonitorECG::IdentificacaoDicom(int arco)
{
    const TpFrmDialogoConfigGerais *cfg = pFrmDialogoConfigGerais;
    // 1.
    const QByteArray serie = pEletro != nullptr ? QByteArray::fromStdString(pEletro->GetNumeroSerie()) : QByteArray();
    // 2.
    const QByteArray acesso = platform::timer::LocalNow().toString(QStringLiteral("yyyyMMdd_HHmmss")).toLatin1();
    // 3.
    QByteArray uid;
    if (cfg == nullptr || cfg->AssociarWorklist) {
        uid = ExameSemWorklist;
    } else {
        // The installation's root, unchecked in the file: a root that is no UID gives way to
        // the library's site root.
        QString raiz = cfg->RaizUID;
        if (!platform::dicom::IsValidUID(raiz.toStdString())) {
            platform::eventlog::Write(platform::eventlog::EntryType::Error, 0,
                                      QStringLiteral("[Dicom] RaizUID \"%1\" não é uma raiz de UID válida; usada a raiz "
                                                     "padrão.")
                                          .arg(raiz));
            raiz = QString::fromStdString(platform::dicom::SiteUidRoot());
        }
        // A serial number too long to leave room for the unique part is left out; the root
        // and the arc always fit.
        std::optional<std::string> feito = GeradorUID()(PrefixoUID(raiz, arco, serie).toStdString());
        if (!feito)
            feito = GeradorUID()(PrefixoUID(raiz, arco, QByteArray()).toStdString());
        if (!feito)
            throw std::runtime_error("Não foi possível criar o identificador DICOM do exame.");
        uid = QByteArray::fromStdString(*feito);
    }
    // 4.
    const QString nome = pDataModuleKinvexFirebird->pClientDataSetPacientes.FieldByName(QStringLiteral("Nome")).AsString();
    const std::string nome8 = platform::text::toCp1252(nome);
    pErgometria->NovoDoWorklist(acesso, uid, 1, 0, QByteArray::fromStdString(nome8), QByteArray(), QByteArray(),
                                QByteArray(), QByteArray());
}

void TpJanelaMonitorECG::MostraLimitesFCRepouso()
{
    const int maximo = pErgometria->Previstos->GetFCMaxPrev();
    const int submaximo = int(maximo * 85 / 100); // truncated toward zero
    for (TNAXCGauge *g : {pDSProgressFCMAX, pDSProgressFCMAXBarraSup})
        g->SetMaxValue(maximo);
    for (TNAXCGauge *g : {pDSProgressFCSUBMAX, pDSProgressFCSUBMAXBarraSup})
        g->SetMaxValue(submaximo);
    pLabelFCMAX->setText(QString::number(maximo));
    pLabelFCMAX2->setText(pLabelFCMAX->text());
    pLabelFCSUBMAX->setText(QString::number(submaximo));
    pLabelFCSUBMAX2->setText(pLabelFCSUBMAX->text());
}

void TpJanelaMonitorECG::IniciaExame(int resposta, int arco)
{
    if (pDataModuleKinvexFirebird == nullptr || pErgometria == nullptr)
        return;
    auto &modulo = *pDataModuleKinvexFirebird;
    if (resposta == -4)
        modulo.NumeroDerivacoesPadrao = 12;
    if (!pSpeedButtonMonitor->isChecked()) {
        pSpeedButtonMonitor->setChecked(true);
        pSpeedButtonMonitorClick();
    }
    IdentificacaoDicom(arco);
    if (WatchDog)
        WatchDog->SemExame = false;
    if (resposta == -4) {
        MostraLimitesFCRepouso();
        modulo.ECGRepouso = true;
    } else {
        pMenuItemAnamneseIndicacaoClick();
    }
    SetEstadoExame(10);
}

// ---- Opening a stored exam ----

void TpJanelaMonitorECG::pMenuItemAbrirClick()
{
    if (!FabricaDoFrmPaciente2() || pDataModuleKinvexFirebird == nullptr)
        return;
    auto &modulo = *pDataModuleKinvexFirebird;
    int resposta;
    {
        std::unique_ptr<IFrmPaciente2> dialogo = FabricaDoFrmPaciente2()(this);
        FrmPaciente2 = dialogo.get();
        if (SemEletro)
            dialogo->PermiteNovoExame = false;
        try {
            resposta = dialogo->AbrirPaciente();
        } catch (...) {
            FrmPaciente2 = nullptr;
            throw;
        }
        // 3. The user may have deleted the last patient in the dialog.
        Habilita({pMenuItemAbrir, pToolbarButtonAbrir}, modulo.ExistemPacientes());
        FrmPaciente2 = nullptr;
    }
    switch (resposta) {
    case -4:
        IniciaExame(-4, 1);
        break;
    case -1:
        IniciaExame(-1, 4);
        break;
    case -3:
        pErgometria->Abre();
        VerificaECGDeRepouso();
        VerificaDataNascimento();
        SetEstadoExame(20);
        FormResize();
        VerificaResponsavel();
        break;
    default:
        Habilita({pMenuItemAbrir, pToolbarButtonAbrir}, modulo.ExistemPacientes());
        break;
    }
}

// ---- Closing and saving ----

void TpJanelaMonitorECG::pMenuItemFecharClick() { (void)FechaExame(); }

int TpJanelaMonitorECG::FechaExame()
{
    // 1.
    if (pFrmLaudo != nullptr && pFrmLaudo->isVisible()) {
        pFrmLaudo->close();
        if (pFrmLaudo->isVisible())
            return Cancela;
    }
    if (pDataModuleKinvexFirebird == nullptr || pErgometria == nullptr)
        return Sim;
    auto &m = *pDataModuleKinvexFirebird;
    auto reconecta = [&m] {
        m.DesconectaBaseDeDados();
        m.ConectaBaseDeDados();
    };

    // 2. A live exam.
    if (EstadoExame == 10 || EstadoExame == 30) {
        // Anything recorded is worth a question: strips, pressures, ventilometry, rhythm.
        bool temDados = pRitmoOnLine != nullptr && pRitmoOnLine->NumeroBlocos() > 0;
        for (const auto *d : {&m.pClientDataSetRegistros, &m.pClientDataSetRegistrosPressao, &m.pClientDataSetVentilometria,
                              &m.pClientDataSetRegRitmo, &m.pClientDataSetRitmo})
            temDados = temDados || Linhas(*d) > 0;
        const int resposta = temDados ? ui::MessageBox(StrId{15684}, StrId{49941}, ui::MessageIcon::Question,
                                                       ui::MessageButtons::YesNoCancel)
                                      : Nao;
        if (resposta == Sim) {
            if (EstadoExame == 10)
                SetEstadoExame(30);
            // A refused save keeps the exam open: a reconnection would drop what is cached.
            SalvaExame(false);
            if (SalvamentoRecusado)
                return Cancela;
            reconecta();
            SetEstadoExame(0);
            if (WatchDog)
                WatchDog->SemExame = true;
        } else if (resposta == Nao) {
            if (EstadoExame == 10) {
                DescartandoExame = 1;
                SetEstadoExame(30);
                DescartandoExame = 0;
            }
            m.ConfirmaExclusao = false;
            try {
                pErgometria->Exclui();
            } catch (...) {
                m.ConfirmaExclusao = true;
                ui::HandleEscapedException(this, std::current_exception());
                return Cancela;
            }
            m.ConfirmaExclusao = true;
            SetEstadoExame(0);
            if (WatchDog)
                WatchDog->SemExame = true;
        }
        return resposta;
    }

    // 3. A stored exam.
    if (EstadoExame == 20) {
        bool alterado = false;
        for (const auto *d : {&m.pClientDataSetErgometrias, &m.pClientDataSetExames, &m.pClientDataSetRegRitmo,
                              &m.pClientDataSetRegistros, &m.pClientDataSetRegistrosPressao,
                              &m.pClientDataSetVentilometria, &m.pClientDataSetEscores, &m.pClientDataSetRitmo,
                              &m.pClientDataSetZonasErgometria})
            alterado = alterado || Alteracoes(*d) > 0;
        if (!alterado) {
            reconecta();
            SetEstadoExame(0);
            return Sim;
        }
        const int resposta =
            ui::MessageBox(StrId{15683}, StrId{49941}, ui::MessageIcon::Question, ui::MessageButtons::YesNoCancel);
        if (resposta == Sim) {
            SalvaExame(false);
            if (SalvamentoRecusado)
                return Cancela;
            reconecta();
            SetEstadoExame(0);
        } else if (resposta == Nao) {
            pErgometria->CancelaAlteracoes();
            reconecta();
            SetEstadoExame(0);
        }
        return resposta;
    }

    // 4.
    return Sim;
}

void TpJanelaMonitorECG::SalvaExame(bool quiet)
{
    SalvamentoRecusado = false;
    if ((EstadoExame == 20 || EstadoExame == 30) && pErgometria != nullptr) {
        // 2.
        Habilita({pToolbarButtonSalvar, pMenuItemSalvar}, false);
        // 3.
        bool salvaRitmo = false;
        if (const int blocos = pRitmoOnLine != nullptr ? pRitmoOnLine->NumeroBlocos() : 0; blocos > 0) {
            salvaRitmo = quiet || ui::MessageBox(LoadStr(15649) + QString::number(qint64(blocos) * 112) +
                                                     QStringLiteral(" Kbytes)?"),
                                                 StrId{49941}, ui::MessageIcon::Question,
                                                 ui::MessageButtons::YesNo) == Sim;
        }
        // 4. The rhythm rows and every exam dataset in one transaction; the rhythm store is
        // restarted only once they are stored.
        try {
            const Ampulheta ampulheta;
            pErgometria->SalvaExame(salvaRitmo);
        } catch (...) {
            Habilita({pToolbarButtonSalvar, pMenuItemSalvar}, true);
            SalvamentoRecusado = true;
            ui::HandleEscapedException(this, std::current_exception());
            return;
        }
        SalvamentoRecusado = false;
        // 5-6.
        SetEstadoExame(0);
        SetEstadoExame(20);
    }
    // 7.
    ExameNaoSalvo = 0;
}

// ---- The program's close ----

void TpJanelaMonitorECG::pMenuItemSairClick() { close(); }

void TpJanelaMonitorECG::closeEvent(QCloseEvent *event)
{
    bool podeFechar = true;
    FormCloseQuery(podeFechar);
    if (!podeFechar) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TpJanelaMonitorECG::FormCloseQuery(bool &podeFechar)
{
    // 1.
    if (std::exchange(SaidaSemConfirmacao, false)) {
        podeFechar = true;
    } else {
        TfrmSair sair(this);
        podeFechar = sair.ShowModal() == ui::mrOk;
    }
    // 2-3.
    if (podeFechar && EstadoExame != 0 && FechaExame() == Cancela)
        podeFechar = false;
    if (!podeFechar)
        return;
    // 4.
    const Ampulheta ampulheta;
    // 5.
    if (SemEletro == 0 && pEletro != nullptr)
        pEletro->Comando(20);
    // 6.
    if (Esteira != nullptr && Esteira->PortaAberta())
        Esteira->Reseta();
    else if (Cicloergometro != nullptr && Cicloergometro->Aberto)
        Cicloergometro->Reseta();
    // 7-8.
    if (TpFrmDialogoConfigGerais *cfg = pFrmDialogoConfigGerais) {
        cfg->PerguntaSalvarConfiguracoes();
        if (cfg->ArquivoIni && pFrmLaudo != nullptr) {
            platform::ini::TIniFile &ini = *cfg->ArquivoIni;
            const QString laudo = QStringLiteral("Laudo");
            if (pFrmLaudo->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) {
                ini.WriteInteger(laudo, QStringLiteral("WindowState"), 1);
            } else {
                ini.WriteInteger(laudo, QStringLiteral("WindowState"), 0);
                const QRect r = pFrmLaudo->geometry();
                ini.WriteInteger(laudo, QStringLiteral("Top"), r.top());
                ini.WriteInteger(laudo, QStringLiteral("Left"), r.left());
                ini.WriteInteger(laudo, QStringLiteral("Width"), r.width());
                ini.WriteInteger(laudo, QStringLiteral("Height"), r.height());
            }
        }
    }
}

void TpJanelaMonitorECG::FormClose()
{
    // 1. The window as it is at close, maximised or not.
    {
        platform::ini::TIniFile ini(CaminhoArquivoIni());
        const QRect r = geometry();
        ini.WriteInteger(QStringLiteral("TamanhoDaTela"), QStringLiteral("Largura"), r.width());
        ini.WriteInteger(QStringLiteral("TamanhoDaTela"), LoadStr(47936), r.height());
        ini.WriteInteger(QStringLiteral("PosicaoDaTela"), QStringLiteral("Topo"), r.top());
        ini.WriteInteger(QStringLiteral("PosicaoDaTela"), QStringLiteral("Esquerda"), r.left());
        ini.WriteBool(QStringLiteral("TamanhoDaTela"), QStringLiteral("Maximizado"), isMaximized());
    }
    // 2. From here on nothing is drawn live.
    FormularioAtivo = 0;
    if (TimerTracados != nullptr)
        TimerTracados->stop();
    QCoreApplication::processEvents();
    // 3. The unit's destructor ends its thread; after it nothing more is posted by it.
    LiberaEletro(&pEletro);
    // 4. The timers, before what their ticks use; the seconds they posted are handled while
    // they still exist.
    for (TNaxTimer *t : {TimerCronometro, TimerRampaVelocidade, TimerRampaInclinacao, pTimerCronoEstagios})
        if (t != nullptr)
            t->Desabilitar();
    QCoreApplication::processEvents();
    for (TNaxTimer **t : {&TimerCronometro, &TimerRampaVelocidade, &TimerRampaInclinacao, &pTimerCronoEstagios}) {
        delete *t;
        *t = nullptr;
    }
    // 5.
    delete std::exchange(Esteira, nullptr);
    delete std::exchange(Cicloergometro, nullptr);
    // 6. What the unit and the ergometers posted is handled while the window's objects exist.
    QCoreApplication::processEvents();
    // 7. The rhythm store goes after the unit, and after the acquisition's way to it.
    delete std::exchange(pErgometria, nullptr);
    delete std::exchange(pPaciente, nullptr);
    TendenciaFC.reset();
    TendenciaST.reset();
    Manobras.reset();
    if (ritmoDaAquisicao_) {
        IRitmoOnLine::Registra(nullptr);
        ritmoDaAquisicao_.reset();
    }
    delete std::exchange(pRitmoOnLine, nullptr);
    // 8.
    CanaisECG.fill(nullptr);
    CanaisMedia.fill(nullptr);
    for (auto &t : tracados_)
        t.reset();
    for (auto &m : medias_)
        m.reset();
    // 9.
    delete std::exchange(pCalculoVO2, nullptr);
    // 10.
    if (pVentrel != nullptr && pFrmDialogoConfigGerais != nullptr && pFrmDialogoConfigGerais->UtilizarVentilometria)
        pVentrel->Stop();
    // 11.
    delete std::exchange(pKinvex, nullptr);
    delete std::exchange(Tango, nullptr);
    // 12. (no graphics library to shut down)
}
