// The main window's exam phases (SetFase), the R-R interval file, the ergometer status lines of
// the lower bar, the stage identification and ergometer values of the records, the manoeuvre
// buttons, and what the rhythm store's blocks take from the window.

#include "monitor/TpJanelaMonitorECG.h"

#include "components/TKinvex.h"
#include "components/TNaxTimer.h"
#include "devices/TArquivoRR.h"
#include "devices/TCicloergometro.h"
#include "devices/TEsteira.h"
#include "platform/paths/Paths.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "records/TRitmoOnLine.h"
#include "reports/TpFrmLaudo.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using platform::text::FormatFloat;
using platform::text::LoadStr;

namespace {

// km/h to mph as each use has always multiplied: the status lines, the phase machine and the
// stage names differ in the last digits, which only formatted output shows.
constexpr double MilhasLinhas = 0.621371192;
// MontaNomeEstagio multiplies by this factor, which is not quite MilhasLinhas. Merging the two
// would alter the last digits behind stage names, and with them a rounded result now and then.
constexpr double MilhasNomeEstagio = 0.6213711901;
// The other direction, for speeds typed or stored in mph that must become km/h: 3.0 mph gives
// about 4.83 km/h.
constexpr double KmPorMilha = 1.609344;

TpFrmDialogoConfigGerais *Config() { return pFrmDialogoConfigGerais; }
// 0 selects the treadmill branches in this code and any other value the cycle ergometer, so a
// window without a settings form behaves as a treadmill.
int TipoErgometro() { return Config() != nullptr ? Config()->TipoErgometro : 0; }
// 0 is mph and any other value km/h. The choice concerns display and typed speeds; the treadmill's
// own readings are handled as km/h.
int UnidadeVelocidade() { return Config() != nullptr ? Config()->UnidadeVelocidade : 0; }

// A field of the current row; empty (or 0) without a data module, an open dataset or a row.
const platform::db::TClientDataSet *Conjunto(platform::db::TClientDataSet TpDataModuleKinvexFirebird::*membro)
{
    // The dataset is named by a pointer to member, so callers can ask for it before knowing that
    // the data module exists. The null test here comes before the member is touched.
    if (pDataModuleKinvexFirebird == nullptr)
        return nullptr;
    const platform::db::TClientDataSet &d = pDataModuleKinvexFirebird->*membro;
    if (!d.Active() || d.IsEmpty())
        return nullptr;
    return &d;
}
// An absent field, an absent row and a stored empty text all come back as an empty string, so
// comparisons such as == "Manual" are simply false in those cases.
QString Texto(platform::db::TClientDataSet TpDataModuleKinvexFirebird::*membro, const char *campo)
{
    const auto *d = Conjunto(membro);
    if (d == nullptr)
        return {};
    const platform::db::TField *f = d->FindField(QLatin1String(campo));
    return f != nullptr ? f->AsString() : QString();
}
// A null field also reads as 0. A caller that must tell "no row" from a stored 0 has to ask
// Conjunto first, as NumeroEstagioAtual does.
double Numero(platform::db::TClientDataSet TpDataModuleKinvexFirebird::*membro, const char *campo)
{
    const auto *d = Conjunto(membro);
    if (d == nullptr)
        return 0;
    const platform::db::TField *f = d->FindField(QLatin1String(campo));
    return f != nullptr && !f->IsNull() ? f->AsFloat() : 0;
}

// The callers compare this text exactly with "Manual" and "Rampa"; any other value, empty
// included, takes the path of a protocol with stages.
QString TipoProtocolo() { return Texto(&TpDataModuleKinvexFirebird::pClientDataSetErgometrias, "TipoProtocolo"); }

// Decimal text as the exam record reads it (either separator; empty is 0); raises
// platform::EConvertError for text that is no number.
double Converte(const QString &texto)
{
    return TErgometria::ConverteTextoEmFloat(QByteArray::fromStdString(platform::text::toCp1252(texto.trimmed())));
}
// The same, 0 for text that is no number.
float ConverteOuZero(const QString &texto)
{
    // Meant for text that is still being typed: a half-written number counts as 0 instead of
    // raising from a textChanged signal. Errors of other types still pass through.
    try {
        return float(Converte(texto));
    } catch (const platform::EConvertError &) {
        return 0;
    }
}

// In the calls here tipo is 4 for ordinary events and 1 for the failure to create the R-R file.
// Without pKinvex the event is dropped silently.
void Registra(const QString &texto, int tipo)
{
    if (pKinvex != nullptr)
        pKinvex->RegistraEvento(platform::text::toCp1252(texto), tipo);
}

// The label belongs to its parent widget, so the returned pointer is for later use and must not be
// deleted by the caller.
QLabel *Rotulo(QWidget *pai, QLayout *l, const char *nome, const QString &texto = QString())
{
    auto *r = new QLabel(texto, pai);
    r->setObjectName(QLatin1String(nome));
    l->addWidget(r);
    return r;
}
QToolButton *Botao(QWidget *pai, QLayout *l, const char *nome, const QString &texto)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(QLatin1String(nome));
    b->setText(texto);
    l->addWidget(b);
    return b;
}
// The page's index is its place in the order of these calls, and SetFase selects pages by that
// index.
QWidget *Pagina(QStackedWidget *livro, const QString &nome)
{
    auto *p = new QWidget(livro);
    p->setObjectName(nome);
    livro->addWidget(p);
    return p;
}

// The lower bar's events: its resize centres the pages; when it shows or their needs change
// they first take the width they ask for and the bar's height.
class FiltroBarraInferior final : public QObject {
public:
    // The filter is a child of the bar it watches, so Qt destroys it together with the bar and no
    // pointer to it needs keeping.
    FiltroBarraInferior(TpJanelaMonitorECG &janela, QFrame &barra) : QObject(&barra), janela_(janela), barra_(barra)
    {
        barra.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Read from the window at each event and used without a null test, so the centred widget
        // must exist before the filter is installed.
        QWidget *centro = janela_.pPanelBarraInferiorCentralizado;
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::LayoutRequest:
            // The bar has no layout of its own, so the centred widget gets its size here. It is
            // sized before it is moved, because pPanelBarraInferiorResize computes the position
            // from the current width.
            centro->resize(centro->sizeHint().width(), barra_.height());
            janela_.pPanelBarraInferiorResize();
            break;
        case QEvent::Resize:
            // A resize of the bar leaves the width alone; only the height and the centring depend
            // on the bar's new size.
            centro->resize(centro->width(), barra_.height());
            janela_.pPanelBarraInferiorResize();
            break;
        default:
            break;
        }
        // False lets the bar go on to handle the event itself; this filter only reacts to it.
        return false;
    }

private:
    TpJanelaMonitorECG &janela_;
    QFrame &barra_;
};

// The window as the rhythm store reads it.
class MonitorRitmoDaJanela final : public IMonitorRitmo {
public:
    // Keeps a reference to the window, so it must not outlive it. The window holds the object in
    // MonitorRitmo, created by RegistraMonitorRitmo.
    explicit MonitorRitmoDaJanela(const TpJanelaMonitorECG &janela) : j_(janela) {}
    TEntradasContextoRitmo EntradasContextoRitmo() const override { return j_.EntradasContextoRitmo(); }

private:
    const TpJanelaMonitorECG &j_;
};

} // namespace

// ---- The lower bar ----

void TpJanelaMonitorECG::CriaNotebookFases()
{
    // SetFase shows page 0 for rest and pre-effort and page 2 for training by number, so the order
    // in which the pages are added below is part of the contract; a new page belongs at the end.
    // The phase, manoeuvre and protocol boxes must already exist, because page 0 takes them into
    // its layout.
    pNotebookFases = new QStackedWidget(centralWidget());
    pNotebookFases->setObjectName(QStringLiteral("pNotebookFases"));
    pNotebookFases->setFixedHeight(96);

    // 0 "Pré-Esforço": the phase, the manoeuvre or stage, the protocol.
    {
        QWidget *p = Pagina(pNotebookFases, QStringLiteral("Pré-Esforço"));
        auto *l = new QGridLayout(p);
        pLabelManobraEstagio = new QLabel(LoadStr(15680), p);
        pLabelManobraEstagio->setObjectName(QStringLiteral("pLabelManobraEstagio"));
        l->addWidget(pLabelManobraEstagio, 0, 0);
        // The phase, manoeuvre and protocol boxes live on this page.
        l->addWidget(pEditManobraEstagio, 0, 1);
        pBotaoEstagioAnterior = new QToolButton(p);
        pBotaoEstagioAnterior->setObjectName(QStringLiteral("pBotaoEstagioAnterior"));
        pBotaoEstagioAnterior->setText(QStringLiteral("<"));
        pBotaoProximoEstagio = new QToolButton(p);
        pBotaoProximoEstagio->setObjectName(QStringLiteral("pBotaoProximoEstagio"));
        pBotaoProximoEstagio->setText(QStringLiteral(">"));
        l->addWidget(pBotaoEstagioAnterior, 0, 2);
        l->addWidget(pBotaoProximoEstagio, 0, 3);
        l->addWidget(new QLabel(QStringLiteral("Fase"), p), 1, 0);
        l->addWidget(pEditFase, 1, 1);
        l->addWidget(new QLabel(QStringLiteral("Protocolo"), p), 2, 0);
        l->addWidget(pEditNomeProtocolo, 2, 1, 1, 3);
        // Packed to the left, each label beside its box; the three rows fit the pages' height.
        l->setColumnStretch(4, 1);
        l->setContentsMargins(6, 4, 6, 4);
        l->setVerticalSpacing(4);
        // The two buttons serve more than one phase: the handlers look at Fase and decide whether
        // a click moves the manoeuvre, advances the stage or does nothing.
        QObject::connect(pBotaoEstagioAnterior, &QToolButton::clicked, this, [this] { pBotaoEstagioAnteriorClick(); });
        QObject::connect(pBotaoProximoEstagio, &QToolButton::clicked, this, [this] { pBotaoProximoEstagioClick(); });
    }
    // 1 "Esteira": the two status lines.
    {
        QWidget *p = Pagina(pNotebookFases, QStringLiteral("Esteira"));
        auto *l = new QVBoxLayout(p);
        pLinhaControlaEsteira1 = Rotulo(p, l, "pLinhaControlaEsteira1");
        pLinhaControlaEsteira2 = Rotulo(p, l, "pLinhaControlaEsteira2", QStringLiteral("Bruce    Ativa    1"));
        for (QLabel *r : {pLinhaControlaEsteira1, pLinhaControlaEsteira2}) {
            QFont f = r->font();
            f.setPointSize(14);
            f.setBold(true);
            r->setFont(f);
        }
    }
    // 2 "Treino": training and recovery.
    {
        QWidget *p = Pagina(pNotebookFases, QStringLiteral("Treino"));
        auto *l = new QHBoxLayout(p);
        pGroupBoxTreino = new QGroupBox(LoadStr(20838), p);
        pGroupBoxTreino->setObjectName(QStringLiteral("pGroupBoxTreino"));
        l->addWidget(pGroupBoxTreino);
        auto *g = new QGridLayout(pGroupBoxTreino);
        pLabelVelocidadeTreino = new QLabel(LoadStr(43242), pGroupBoxTreino);
        pLabelVelocidadeTreino->setObjectName(QStringLiteral("pLabelVelocidadeTreino"));
        // Both training boxes are shared by the two ergometers. SetFase relabels them, so on a
        // cycle this one holds the load and pEditInclinacao the cadence.
        pEditVelocidade = new QLineEdit(pGroupBoxTreino);
        pEditVelocidade->setObjectName(QStringLiteral("pEditVelocidade"));
        pUnidadeVelocidadeTreino = new QLabel(QStringLiteral("km/h"), pGroupBoxTreino);
        pUnidadeVelocidadeTreino->setObjectName(QStringLiteral("pUnidadeVelocidadeTreino"));
        pUpDownUnidadeDeCarga = new QSpinBox(pGroupBoxTreino);
        pUpDownUnidadeDeCarga->setObjectName(QStringLiteral("pUpDownUnidadeDeCarga"));
        // Two positions only, matching UnidadeDeCarga: 0 for W and 1 for kgfm.
        pUpDownUnidadeDeCarga->setRange(0, 1);
        pLabelInclinacaoTreino = new QLabel(LoadStr(43243), pGroupBoxTreino);
        pLabelInclinacaoTreino->setObjectName(QStringLiteral("pLabelInclinacaoTreino"));
        pEditInclinacao = new QLineEdit(pGroupBoxTreino);
        pEditInclinacao->setObjectName(QStringLiteral("pEditInclinacao"));
        pLabelUnidadeInclinacaoTreino = new QLabel(QStringLiteral("%"), pGroupBoxTreino);
        pLabelUnidadeInclinacaoTreino->setObjectName(QStringLiteral("pLabelUnidadeInclinacaoTreino"));
        g->addWidget(pLabelVelocidadeTreino, 0, 0);
        g->addWidget(pEditVelocidade, 0, 1);
        g->addWidget(pUnidadeVelocidadeTreino, 0, 2);
        g->addWidget(pUpDownUnidadeDeCarga, 0, 3);
        g->addWidget(pLabelInclinacaoTreino, 1, 0);
        g->addWidget(pEditInclinacao, 1, 1);
        g->addWidget(pLabelUnidadeInclinacaoTreino, 1, 2);
        pBotaoPararRecuperacao = Botao(p, l, "pBotaoPararRecuperacao", QStringLiteral("Parar"));
        l->addStretch(1);
        // The typed values go into the rhythm blocks from the moment they change.
        for (QLineEdit *e : {pEditVelocidade, pEditInclinacao})
            QObject::connect(e, &QLineEdit::textChanged, this, [this] { AtualizaContextoRitmo(); });
    }
    // 3 "Manual": the treadmill under a manual protocol.
    {
        QWidget *p = Pagina(pNotebookFases, QStringLiteral("Manual"));
        auto *l = new QGridLayout(p);
        pPanelVelManual = new QLabel(p);
        pPanelVelManual->setObjectName(QStringLiteral("pPanelVelManual"));
        pPanelElevManual = new QLabel(p);
        pPanelElevManual->setObjectName(QStringLiteral("pPanelElevManual"));
        pPanelVelManual->setFrameShape(QFrame::StyledPanel);
        pPanelElevManual->setFrameShape(QFrame::StyledPanel);
        auto *vel = new QHBoxLayout, *elev = new QHBoxLayout;
        pBitBtnReduzVelocidade = Botao(p, vel, "pBitBtnReduzVelocidade", QStringLiteral("-"));
        pBitBtnAumentaVelocidade = Botao(p, vel, "pBitBtnAumentaVelocidade", QStringLiteral("+"));
        pBitBtnReduzElevacao = Botao(p, elev, "pBitBtnReduzElevacao", QStringLiteral("-"));
        pBitBtnAumentaElevacao = Botao(p, elev, "pBitBtnAumentaElevacao", QStringLiteral("+"));
        l->addWidget(new QLabel(LoadStr(43242), p), 0, 0);
        l->addWidget(pPanelVelManual, 0, 1);
        l->addLayout(vel, 0, 2);
        l->addWidget(new QLabel(LoadStr(43243), p), 1, 0);
        l->addWidget(pPanelElevManual, 1, 1);
        l->addLayout(elev, 1, 2);
        l->setColumnStretch(3, 1);
    }
    // 4 "Bike": the cycle ergometer under automatic control.
    {
        QWidget *p = Pagina(pNotebookFases, QStringLiteral("Bike"));
        auto *l = new QGridLayout(p);
        pLabelCarga = new QLabel(p);
        pLabelCarga->setObjectName(QStringLiteral("pLabelCarga"));
        pLabelRpm = new QLabel(p);
        pLabelRpm->setObjectName(QStringLiteral("pLabelRpm"));
        pTrackBarCadencia = new QSlider(Qt::Horizontal, p);
        pTrackBarCadencia->setObjectName(QStringLiteral("pTrackBarCadencia"));
        pTrackBarCadencia->setRange(0, 150);
        pLabelEstagio = new QLabel(p);
        pLabelEstagio->setObjectName(QStringLiteral("pLabelEstagio"));
        l->addWidget(pLabelCarga, 0, 0);
        l->addWidget(pLabelRpm, 0, 1);
        l->addWidget(pTrackBarCadencia, 1, 0, 1, 2);
        l->addWidget(pLabelEstagio, 2, 0, 1, 2);
    }
    // 5 "Ciclo Manual": the cycle ergometer under a manual protocol.
    {
        QWidget *p = Pagina(pNotebookFases, QStringLiteral("Ciclo Manual"));
        auto *l = new QGridLayout(p);
        pPanelCargaManual = new QLabel(p);
        pPanelCargaManual->setObjectName(QStringLiteral("pPanelCargaManual"));
        pPanelCadenciaManual = new QLabel(p);
        pPanelCadenciaManual->setObjectName(QStringLiteral("pPanelCadenciaManual"));
        pPanelCargaManual->setFrameShape(QFrame::StyledPanel);
        pPanelCadenciaManual->setFrameShape(QFrame::StyledPanel);
        pUpDownUnidadeCargaManual = new QSpinBox(p);
        pUpDownUnidadeCargaManual->setObjectName(QStringLiteral("pUpDownUnidadeCargaManual"));
        pUpDownUnidadeCargaManual->setRange(0, 1);
        pUpDownUnidadeCargaManual->setToolTip(QStringLiteral("Alterna entre kgfm e W"));
        // The load group: its caption names the unit ("Carga" or "Torque").
        pGroupBoxCargaManual = new QGroupBox(LoadStr(43237), p);
        pGroupBoxCargaManual->setObjectName(QStringLiteral("pGroupBoxCargaManual"));
        auto *carga = new QHBoxLayout(pGroupBoxCargaManual);
        carga->addWidget(pPanelCargaManual);
        pBotaoDiminuiCarga = Botao(pGroupBoxCargaManual, carga, "pBotaoDiminuiCarga", QStringLiteral("-"));
        pBotaoAumentaCarga = Botao(pGroupBoxCargaManual, carga, "pBotaoAumentaCarga", QStringLiteral("+"));
        carga->addWidget(pUpDownUnidadeCargaManual);
        l->addWidget(pGroupBoxCargaManual, 0, 0, 1, 2);
        l->addWidget(new QLabel(LoadStr(43240), p), 1, 0);
        l->addWidget(pPanelCadenciaManual, 1, 1);
        l->setColumnStretch(2, 1);
    }
    // The pages stand centred in the bar at the width they ask for.
    pPanelBarraInferior = new QFrame(centralWidget());
    pPanelBarraInferior->setObjectName(QStringLiteral("pPanelBarraInferior"));
    // The height is already the fixed 96 here, because setFixedHeight takes effect at once, before
    // any layout has run.
    pPanelBarraInferior->setFixedHeight(pNotebookFases->height());
    pPanelBarraInferiorCentralizado = new QWidget(pPanelBarraInferior);
    pPanelBarraInferiorCentralizado->setObjectName(QStringLiteral("pPanelBarraInferiorCentralizado"));
    auto *centro = new QVBoxLayout(pPanelBarraInferiorCentralizado);
    centro->setContentsMargins(0, 0, 0, 0);
    // This takes the notebook out of the central widget, where it was created, and makes it a
    // child of the centred widget.
    centro->addWidget(pNotebookFases);
    // Installed only after pPanelBarraInferiorCentralizado is set, since the filter uses that
    // pointer at its first event. The bar owns the object, so the result of new is not kept.
    new FiltroBarraInferior(*this, *pPanelBarraInferior);
    // The bar joins the window only when the central widget's layout is a vertical box; with
    // another layout, or none, it is created but not placed.
    if (auto *v = qobject_cast<QVBoxLayout *>(centralWidget()->layout()))
        v->addWidget(pPanelBarraInferior);
}

void TpJanelaMonitorECG::pPanelBarraInferiorResize()
{
    // Half of each width is taken separately: a bar of 1000 and pages of 400 give x = 500 - 200 =
    // 300. Pages wider than the bar get a negative x and are cut equally on both sides, as 300 and
    // 400 give -50.
    pPanelBarraInferiorCentralizado->move(
        pPanelBarraInferior->width() / 2 - pPanelBarraInferiorCentralizado->width() / 2,
        pPanelBarraInferiorCentralizado->y());
}

// ---- The phase machine ----

void TpJanelaMonitorECG::SetFase(int fase)
{
    // 1.
    if (fase == Fase)
        return;
    // 2. The writer of the R-R file follows the phase at once.
    FaseAnterior = Fase;
    // Set before the steps below, because the rhythm context and the stage number are derived from
    // Fase. The old value survives in FaseAnterior, which the entry into effort needs.
    Fase = fase;
    if (ArquivoRR)
        ArquivoRR->Fase.store(fase);
    if (Config() != nullptr)
        Config()->Fase = fase;
    // The stopwatch is tested here, before the switch, while it still stands as the last phase
    // left it; most of the cases below stop and zero it.
    if (pRitmoOnLine != nullptr && EstadoExame == 10 && TimerCronometro != nullptr && TimerCronometro->Habilitado())
        pRitmoOnLine->Habilita();
    // Blocks taken from now on carry the new phase. The cases that go on to change the manoeuvre
    // or the training boxes refresh the context again when they are done.
    AtualizaContextoRitmo();

    // The start/stop command is given only while the stopwatch runs, so that a stopped one is not
    // started by accident; then it is zeroed in either case.
    const auto zeraCronometro = [this] {
        if (TimerCronometro != nullptr && TimerCronometro->Habilitado())
            pBotaoIniciaParaCronoClick();
        pBotaoZeraCronoClick();
    };
    // 3.
    switch (fase) {
    // No phase: the R-R file is closed, the stopwatch zeroed and the exam boxes emptied. The
    // manoeuvre goes back to 1, the same one pre-effort starts with.
    case 0:
        if (ArquivoRR)
            ArquivoRR->Fecha();
        zeraCronometro();
        Manobra = 1;
        pNotebookFases->setCurrentIndex(0);
        pLabelManobraEstagio->clear();
        pEditManobraEstagio->clear();
        pEditFase->clear();
        pBotaoProximoEstagio->setEnabled(false);
        pBotaoEstagioAnterior->setEnabled(false);
        if (pFrmLaudo != nullptr)
            pFrmLaudo->HabilitaAtualizaArvore();
        // At most one ergometer is reset. The treadmill comes first when its timer is running; the
        // cycle is considered only otherwise, and only if it is open.
        if (Esteira != nullptr && Esteira->TimerAcionado())
            Esteira->Reseta();
        else if (Cicloergometro != nullptr && Cicloergometro->Aberto)
            Cicloergometro->Reseta();
        AtualizaPainelEsteira(true, true, false, true, false);
        AtualizaContextoRitmo();
        Registra(QStringLiteral("Ajustou a fase para nenhuma"), 4);
        break;
    // Rest (5) and pre-effort (10) share page 0 and the manoeuvre buttons. They differ in the
    // caption and the first manoeuvre, and rest also clears the protocol's name.
    case 5:
    case 10:
        zeraCronometro();
        pNotebookFases->setCurrentIndex(0);
        pLabelManobraEstagio->setText(LoadStr(15680));
        if (fase == 5) {
            pEditFase->setText(LoadStr(15679));
            pEditNomeProtocolo->clear();
            Manobra = 0;
        } else {
            pEditFase->setText(LoadStr(15719));
            Manobra = 1;
        }
        pEditManobraEstagio->setText(Manobras->value(Manobra));
        pBotaoProximoEstagio->setEnabled(true);
        pBotaoEstagioAnterior->setEnabled(true);
        AtualizaContextoRitmo();
        Registra(fase == 5 ? QStringLiteral("Ajustou a fase para repouso") : QStringLiteral("Ajustou a fase para pré-esforço"),
                 4);
        break;
    case 20:
        zeraCronometro();
        pNotebookFases->setCurrentIndex(2);
        pGroupBoxTreino->setTitle(LoadStr(20838));
        pBotaoPararRecuperacao->hide();
        if (TipoErgometro() == 0) {
            pUpDownUnidadeDeCarga->hide();
            pLabelVelocidadeTreino->setText(LoadStr(43242));
            pEditVelocidade->setEnabled(true);
            pLabelInclinacaoTreino->setText(LoadStr(43243));
            pLabelUnidadeInclinacaoTreino->setText(QStringLiteral("%"));
            pEditVelocidade->setText(QStringLiteral("0.0"));
            pEditInclinacao->setText(QStringLiteral("0.0"));
            pEditInclinacao->setEnabled(true);
            // Undoes the read-only state that the cycle branch leaves on this shared box.
            pEditInclinacao->setReadOnly(false);
            pUnidadeVelocidadeTreino->setText(UnidadeVelocidade() == 0 ? QStringLiteral("mph") : QStringLiteral("km/h"));
            VelocidadeAlvo = 0;
            InclinacaoAlvo = 0;
            if (pFrmLaudo != nullptr)
                pFrmLaudo->DesabilitaAtualizaArvore();
        } else {
            // The protocol's own unit decides between power and torque. Anything but "W",
            // including no protocol row at all, selects kgfm.
            const bool watts = Texto(&TpDataModuleKinvexFirebird::pClientDataSetProtocolos, "Tipo_Velocidade") ==
                               QLatin1String("W");
            if (watts) {
                if (Cicloergometro != nullptr)
                    Cicloergometro->AjustaCarga(0, TCicloergometro::CargaPotencia);
                pLabelVelocidadeTreino->setText(LoadStr(43237));
                pUnidadeVelocidadeTreino->setText(QStringLiteral("W"));
                // Read after the load was set to 0, so the label shows the power the cycle holds
                // after that order, or 0 when there is no cycle.
                const int potencia = Cicloergometro != nullptr ? Cicloergometro->Potencia : 0;
                pLabelCarga->setText(QString::number(potencia) + QStringLiteral(" W"));
                UnidadeDeCarga = 0;
            } else {
                if (Cicloergometro != nullptr)
                    Cicloergometro->AjustaCarga(0, TCicloergometro::CargaTorque);
                pLabelVelocidadeTreino->setText(LoadStr(43238));
                pUnidadeVelocidadeTreino->setText(QStringLiteral("kgfm"));
                pLabelCarga->setText(QStringLiteral("0 kgfm"));
                UnidadeDeCarga = 1;
            }
            // UnidadeDeCarga is settled before this line because a changed text goes straight to
            // AtualizaContextoRitmo, whose inputs include the unit.
            pEditVelocidade->setText(QStringLiteral("0"));
            pUpDownUnidadeDeCarga->setValue(UnidadeDeCarga);
            pUpDownUnidadeDeCarga->show();
            pLabelInclinacaoTreino->setText(LoadStr(43240));
            const int cadencia = Cicloergometro != nullptr ? Cicloergometro->Cadencia : 0;
            pLabelRpm->setText(QString::number(cadencia) + LoadStr(15677));
            pLabelUnidadeInclinacaoTreino->setText(QStringLiteral("rpm"));
            pEditVelocidade->setEnabled(true);
            pEditInclinacao->setText(QStringLiteral("0"));
            // On a cycle the cadence comes from the device: ValoresErgometro reads it there and
            // not from this box, so nothing may be typed here.
            pEditInclinacao->setReadOnly(true);
            VelocidadeAlvo = 15;
        }
        AtualizaContextoRitmo();
        Registra(QStringLiteral("Ajustou a fase para treinamento"), 4);
        break;
    case 30:
        // Fase is already 30 at this point, so the phase being left has to be passed along.
        EntraNoEsforco(FaseAnterior);
        break;
    case 40:
        EntraNaRecuperacao();
        break;
    default:
        // Any other code is only stored.
        break;
    }
    // Reached after any real change of phase, even to a code the switch does not know, but not
    // when SetFase returned early because the phase was the same.
    AtualizaSalvaguarda();
}

// ---- The R-R interval file ----

QString TpJanelaMonitorECG::NomeArquivoRR(const QString &nomePaciente)
{
    // Only the patient's name is made fit for a file name, so a "/" in it cannot lead out of the
    // folder; the prefix and the extension are joined on afterwards.
    return LoadStr(15676) + platform::paths::FileNameComponent(nomePaciente) + QStringLiteral(".txt");
}

QString TpJanelaMonitorECG::PastaArquivosRR() { return platform::paths::ProductFolder() + QStringLiteral("/RR"); }

bool TpJanelaMonitorECG::CriaArquivoRR()
{
    // With no patient row the name is empty and the file gets just the prefix and ".txt".
    const QString nome = NomeArquivoRR(Texto(&TpDataModuleKinvexFirebird::pClientDataSetPacientes, "Nome"));
    QString erro;
    QString pasta;
    // Both ways of failing, an exception from the path functions and an errno from mkdir, end up
    // in erro, so one test below covers them. A folder that already exists is no failure.
    try {
        platform::paths::CreateProductFolder();
        pasta = PastaArquivosRR();
        // It holds patient data: the owner's only.
        if (::mkdir(QFile::encodeName(pasta).constData(), 0700) != 0 && errno != EEXIST)
            erro = QString::fromLocal8Bit(std::strerror(errno));
    } catch (const platform::paths::EPathError &e) {
        erro = QString::fromLocal8Bit(e.what());
    }
    // Filled by Abre when an earlier file was put aside; its new name is then logged so that it
    // can be found again.
    QString guardado;
    if (erro.isEmpty() && ArquivoRR->Abre(pasta + u'/' + nome, &guardado, &erro)) {
        if (!guardado.isEmpty())
            Registra(QStringLiteral("Arquivo R-R anterior guardado como ") + guardado, 4);
        return true;
    }
    // The failure is logged with its reason and returned as false; no message box is opened here,
    // so the caller decides how to go on.
    Registra(QStringLiteral("Não foi possível criar o arquivo R-R ") + nome + QStringLiteral(": ") + erro, 1);
    return false;
}

// ---- Status lines ----

QString TpJanelaMonitorECG::LinhaEsteira1(double velocidade, double inclinacao, double distancia, bool mph)
{
    // Speed comes in km/h and distance in km whatever the display unit, and the conversion happens
    // only here. In mph, 5 km/h is shown as 3.1 and 2 km as 1.24. The blanks at the end of each
    // part separate it from the next.
    const QString v = mph ? FormatFloat(QStringLiteral("#0.0"), velocidade * MilhasLinhas) + QStringLiteral(" mph  ")
                          : FormatFloat(QStringLiteral("#0.0"), velocidade) + QStringLiteral(" km/h  ");
    const QString g = FormatFloat(QStringLiteral("#0.0"), inclinacao) + QStringLiteral(" %  ");
    const QString d = mph ? FormatFloat(QStringLiteral("#0.00"), distancia * MilhasLinhas) + LoadStr(48764)
                          : FormatFloat(QStringLiteral("#0.00"), distancia) + QStringLiteral(" km");
    return v + g + d;
}

QString TpJanelaMonitorECG::PainelVelocidadeManual(double velocidade, bool mph)
{
    // The manual panel shows mph with two decimals and km/h with one: 5 km/h reads 3.11 mph or 5.0
    // km/h.
    return mph ? FormatFloat(QStringLiteral("#0.00"), velocidade * MilhasLinhas) + QStringLiteral(" mph")
               : FormatFloat(QStringLiteral("#0.0"), velocidade) + QStringLiteral(" km/h");
}

QString TpJanelaMonitorECG::LinhaProtocolo(const QString &protocolo, const QString &tipo, const QString &situacao,
                                           int estagio)
{
    // A ramp shows its state, the others their state and stage number.
    if (tipo == QLatin1String("Rampa"))
        return protocolo + QStringLiteral("  ") + situacao;
    // For example "Bruce", "Ativa" and stage 1 give "Bruce    Ativa    1".
    return protocolo + QStringLiteral("    ") + situacao + QStringLiteral("    ") + QString::number(estagio);
}

void TpJanelaMonitorECG::AtualizaPainelEsteira(bool atualiza1, bool atualiza2, bool zeraDistancia, bool limpa1,
                                               bool limpa2)
{
    // 1.
    if (zeraDistancia)
        DistanciaPercorrida = 0;
    const bool mph = UnidadeVelocidade() == 0;
    // 2. Line 1 reads the treadmill.
    if (limpa1) {
        pLinhaControlaEsteira1->clear();
    } else if (atualiza1 && Esteira != nullptr) {
        const double velocidade = Esteira->VelocidadeAtual();
        const double inclinacao = Esteira->InclinacaoAtual();
        if (TipoProtocolo() == QLatin1String("Manual")) {
            pPanelVelManual->setText(PainelVelocidadeManual(velocidade, mph));
            pPanelElevManual->setText(FormatFloat(QStringLiteral("#0.0"), inclinacao) + QStringLiteral(" %"));
        } else {
            pLinhaControlaEsteira1->setText(LinhaEsteira1(velocidade, inclinacao, DistanciaPercorrida, mph));
        }
    }
    // 3.
    if (limpa2) {
        pLinhaControlaEsteira2->clear();
    } else if (atualiza2) {
        // EstagioAtual counts from 0 and the operator sees stages from 1, so index 0 is shown as
        // stage 1.
        pLinhaControlaEsteira2->setText(LinhaProtocolo(Texto(&TpDataModuleKinvexFirebird::pClientDataSetErgometrias, "Protocolo"),
                                                       TipoProtocolo(), SituacaoErgometro, EstagioAtual + 1));
    }
}

void TpJanelaMonitorECG::AtualizaPainelCiclo()
{
    const bool correndo = TimerCronometro != nullptr && TimerCronometro->Habilitado();
    const bool kgfm = UnidadeDeCarga > 0;
    const auto carga = [&](float valor) {
        // While the stopwatch is stopped the panel shows zero load, whatever value is passed in.
        if (!correndo)
            return kgfm ? QStringLiteral("0.0 kgfm") : QStringLiteral("0 W");
        return kgfm ? FormatFloat(QStringLiteral("0.00"), valor) + QStringLiteral(" kgfm")
                    : FormatFloat(QStringLiteral("0"), valor) + QStringLiteral(" W");
    };
    // While VelocidadeRepouso is set, the load shown is the target VelocidadeAlvo and the stage
    // label is left untouched; otherwise both labels follow the current stage and
    // VelocidadeOuCarga.
    if (VelocidadeRepouso != 0) {
        pLabelCarga->setText(carga(VelocidadeAlvo));
        return;
    }
    pLabelEstagio->setText(LinhaProtocolo(Texto(&TpDataModuleKinvexFirebird::pClientDataSetErgometrias, "Protocolo"),
                                          TipoProtocolo(), SituacaoErgometro, EstagioAtual + 1));
    pLabelCarga->setText(carga(VelocidadeOuCarga));
}

// ---- Stage identification and ergometer values ----

int TpJanelaMonitorECG::NumeroEstagioAtual()
{
    // Stages of the effort have their own numbers, and the other phases use negative codes that
    // MontaNomeEstagio turns back into names; -1 means no stage.
    switch (Fase) {
    case 5:
    case 10:
        // Manoeuvre 0 gives -2, 1 gives -3, and so on to 4, which gives -6. Manoeuvre 5 would give
        // -7, the code of training, so the list has room for five entries before the codes
        // collide.
        return -Manobra - 2;
    case 20:
        return -7;
    case 40:
        return -8;
    case 30:
        // A manual protocol counts as a single stage, so the stage table is not consulted.
        if (TipoProtocolo() == QLatin1String("Manual"))
            return 1;
        // Asked separately because Numero would give 0 for a missing row, and 0 is not negative:
        // it would be taken for a real stage.
        if (Conjunto(&TpDataModuleKinvexFirebird::pClientDataSetEstagios) == nullptr)
            return -1;
        return int(Numero(&TpDataModuleKinvexFirebird::pClientDataSetEstagios, "NumeroEstagio"));
    default:
        return -1;
    }
}

QString TpJanelaMonitorECG::MontaNomeEstagio(int estagio, float valor1, float valor2)
{
    // The codes map onto consecutive strings: -8 gives 20837, -7 gives 20838, the same caption
    // SetFase puts on the training group, and -2 gives 20843. A change to the codes in
    // NumeroEstagioAtual must keep this order.
    if (estagio >= -8 && estagio <= -2)
        return LoadStr(20837 + estagio + 8);
    // What is left here is -1 and anything below -8, which have no name.
    if (estagio < 0)
        return {};
    if (TipoErgometro() == 0) {
        // valor1 is expected in km/h, as ValoresErgometro delivers it, and is converted only for
        // display: 5 km/h and 10 % give "3.1 mph  10.0%" when the setting is mph.
        const QString v = UnidadeVelocidade() == 0
                              ? FormatFloat(QStringLiteral("#0.0"), valor1 * MilhasNomeEstagio) + QStringLiteral(" mph  ")
                              : FormatFloat(QStringLiteral("#0.0"), valor1) + QStringLiteral(" km/h  ");
        return v + FormatFloat(QStringLiteral("#0.0"), valor2) + QStringLiteral("%");
    }
    // The load is printed without conversion, so valor1 must already be in the unit that
    // UnidadeDeCarga names.
    const QString c = UnidadeDeCarga < 1 ? FormatFloat(QStringLiteral("###0"), valor1) + QStringLiteral(" W ")
                                         : FormatFloat(QStringLiteral("#0.00"), valor1) + QStringLiteral(" kgfm ");
    // The cadence's format "  0": two blanks, then the whole number.
    return c + QStringLiteral("  ") + FormatFloat(QStringLiteral("0"), valor2) + LoadStr(15677);
}

// Gives the speed in km/h and the incline for a treadmill, or the load and the cadence for a
// cycle. The arguments are left as they came when the phase is unknown or the device to be read is
// absent, so the caller must give them a starting value.
void TpJanelaMonitorECG::ValoresErgometro(float &valor1, float &valor2)
{
    TpFrmDialogoConfigGerais *cfg = Config();
    if (TipoErgometro() != 0) {
        const bool automatico = cfg != nullptr && cfg->ControleAutomaticoCiclo;
        const auto doCiclo = [&] {
            if (Cicloergometro == nullptr)
                return;
            valor1 = UnidadeDeCarga < 1 ? float(Cicloergometro->Potencia) : float(Cicloergometro->Torque);
            valor2 = float(Cicloergometro->Cadencia);
        };
        switch (Fase) {
        case 5:
        case 10:
            valor1 = valor2 = 0;
            break;
        case 20:
            doCiclo();
            break;
        case 30:
            // Under automatic control the device tells what is really being applied; otherwise the
            // current stage's planned values stand in for it, or 0 without a stage row.
            if (automatico) {
                doCiclo();
            } else {
                valor1 = float(Numero(&TpDataModuleKinvexFirebird::pClientDataSetEstagios, "Velocidade"));
                valor2 = float(Numero(&TpDataModuleKinvexFirebird::pClientDataSetEstagios, "Elevacao"));
            }
            break;
        case 40:
            // Without automatic control nothing tells the load during recovery, so both values are
            // recorded as 0.
            if (automatico)
                doCiclo();
            else
                valor1 = valor2 = 0;
            break;
        default:
            break;
        }
        return;
    }
    const bool automatico = cfg != nullptr && cfg->ControleAutomaticoEsteira;
    const auto daEsteira = [&] {
        if (Esteira == nullptr)
            return;
        valor1 = Esteira->VelocidadeAtual();
        valor2 = Esteira->InclinacaoAtual();
    };
    switch (Fase) {
    case 5:
    case 10:
        valor1 = valor2 = 0;
        break;
    case 20:
        if (automatico) {
            daEsteira();
        } else {
            // Unlike the rhythm context, this raises EConvertError for text that is no number, so
            // the caller must be ready for it. If only the incline is bad, valor1 has already been
            // changed by then.
            const double v = Converte(pEditVelocidade->text());
            // The typed speed is in the display unit: with the setting at mph, 3.0 becomes about
            // 4.83 km/h; with km/h it is taken as typed.
            valor1 = float(UnidadeVelocidade() != 0 ? v : v * KmPorMilha);
            valor2 = float(Converte(pEditInclinacao->text()));
        }
        break;
    case 30: {
        const QString tipo = TipoProtocolo();
        // Ramp and manual protocols keep their running values in the window; only protocols with
        // stages read them from the table.
        if (tipo == QLatin1String("Rampa")) {
            valor1 = VelocidadeRampa;
            valor2 = InclinacaoRampa;
        } else if (tipo == QLatin1String("Manual")) {
            valor1 = VelocidadeManual;
            valor2 = InclinacaoManual;
        } else {
            // Here the protocol's own unit decides the conversion, not the display unit, because
            // stage speeds are stored in the unit the protocol was written in.
            double v = Numero(&TpDataModuleKinvexFirebird::pClientDataSetEstagios, "Velocidade");
            if (Texto(&TpDataModuleKinvexFirebird::pClientDataSetProtocolos, "Tipo_Velocidade") == QLatin1String("mph"))
                v *= KmPorMilha;
            valor1 = float(v);
            valor2 = float(Numero(&TpDataModuleKinvexFirebird::pClientDataSetEstagios, "Elevacao"));
        }
        break;
    }
    case 40:
        if (automatico)
            daEsteira();
        else
            valor1 = valor2 = 0;
        break;
    default:
        break;
    }
}

void TpJanelaMonitorECG::AjustaErgometroManual(float valor1, float valor2)
{
    const bool manual = TipoProtocolo() == QLatin1String("Manual");
    if (TipoErgometro() == 0) {
        if (Esteira != nullptr) {
            Esteira->AlteraVelocidade(valor1);
            Esteira->AlteraInclinacao(valor2);
            if (manual) {
                // The limits are checked against what the treadmill reports after the two orders,
                // not against the requested values. A plus button stays on only if a whole step
                // still fits: with a maximum incline of 12, 11.5 leaves 0.5 and keeps it on, while
                // 11.75 leaves 0.25 and turns it off.
                const float v = Esteira->VelocidadeAtual(), g = Esteira->InclinacaoAtual();
                pBitBtnAumentaVelocidade->setEnabled(Esteira->VelocidadeMaxima() - v >= 0.1f);
                pBitBtnAumentaElevacao->setEnabled(Esteira->InclinacaoMaxima() - g >= 0.5f);
                pBitBtnReduzVelocidade->setEnabled(v > 0);
                pBitBtnReduzElevacao->setEnabled(g > 0);
            }
        }
    } else if (Cicloergometro != nullptr) {
        // Only the load is sent, in the unit of UnidadeDeCarga; valor2 plays no part for a cycle.
        Cicloergometro->AjustaCarga(valor1, UnidadeDeCarga);
        if (manual) {
            const TCicloergometro &c = *Cicloergometro;
            // The buttons are judged by VelocidadeOuCarga and not by valor1, so the caller must
            // have stored the new load there, in the current unit, before this call.
            pBotaoAumentaCarga->setEnabled(UnidadeDeCarga > 0 ? c.TorqueMaximo - VelocidadeOuCarga >= c.PassoTorque
                                                              : c.PotenciaMaxima - VelocidadeOuCarga >= c.PassoPotencia);
            pBotaoDiminuiCarga->setEnabled(VelocidadeOuCarga > 0);
        }
    }
    // Done even when there is no device, since the manual values may have changed all the same.
    AtualizaContextoRitmo();
}

void TpJanelaMonitorECG::pBotaoEstagioAnteriorClick()
{
    if (Fase != 5 && Fase != 10)
        return;
    if (Manobra > 0) // a click on a button that should be off changes nothing
        --Manobra;
    pEditManobraEstagio->setText(Manobras->value(Manobra));
    // The first manoeuvre has nothing before it. Having stepped back, there is one after it again,
    // so the other button is switched on.
    if (Manobra == 0)
        pBotaoEstagioAnterior->setEnabled(false);
    pBotaoProximoEstagio->setEnabled(true);
    AtualizaContextoRitmo();
}

void TpJanelaMonitorECG::pBotaoProximoEstagioClick()
{
    if (Fase == 5 || Fase == 10) {
        // Stops at the last entry: with three manoeuvres a click at 1 moves to 2 and switches this
        // button off, and a further call leaves 2 in place.
        if (Manobra + 1 < Manobras->size())
            ++Manobra;
        pEditManobraEstagio->setText(Manobras->value(Manobra));
        if (Manobra + 1 == Manobras->size())
            pBotaoProximoEstagio->setEnabled(false);
        pBotaoEstagioAnterior->setEnabled(true);
        AtualizaContextoRitmo();
    } else if (Fase == 30) {
        // During effort the same button moves to the next stage, and the manoeuvre stays as it is.
        AvancaEstagio(true);
    }
}

// ---- The rhythm blocks' context ----

TEntradasContextoRitmo TpJanelaMonitorECG::EntradasContextoRitmo() const
{
    // A copy of the window's state at this moment, with no links back to it, so later changes
    // reach the rhythm store only through another AtualizaContextoRitmo.
    TEntradasContextoRitmo e;
    e.Fase = Fase;
    e.Manobra = Manobra;
    e.Minutos = Minutos;
    e.Segundos = Segundos;
    e.ContadorSegundos = ContadorSegundos;
    // Without a current stage row the three stage fields keep the defaults of the structure.
    if (Conjunto(&TpDataModuleKinvexFirebird::pClientDataSetEstagios) != nullptr) {
        e.NumeroEstagio = int(Numero(&TpDataModuleKinvexFirebird::pClientDataSetEstagios, "NumeroEstagio"));
        e.VelocidadeEstagio = float(Numero(&TpDataModuleKinvexFirebird::pClientDataSetEstagios, "Velocidade"));
        e.ElevacaoEstagio = float(Numero(&TpDataModuleKinvexFirebird::pClientDataSetEstagios, "Elevacao"));
    }
    e.EstagioEmMph =
        Texto(&TpDataModuleKinvexFirebird::pClientDataSetProtocolos, "Tipo_Velocidade") == QLatin1String("mph");
    // The boxes do not exist until CriaNotebookFases has run, hence the null tests. This also runs
    // while the operator types, so unfinished text must count as 0 and not raise.
    e.VelocidadeDigitada = pEditVelocidade != nullptr ? ConverteOuZero(pEditVelocidade->text()) : 0;
    e.ElevacaoDigitada = pEditInclinacao != nullptr ? ConverteOuZero(pEditInclinacao->text()) : 0;
    e.UnidadeDeCarga = UnidadeDeCarga;
    const TpFrmDialogoConfigGerais *cfg = Config();
    e.TipoErgometro = cfg != nullptr ? cfg->TipoErgometro : 0;
    e.ControleAutomaticoEsteira = cfg != nullptr && cfg->ControleAutomaticoEsteira;
    e.ControleAutomaticoCiclo = cfg != nullptr && cfg->ControleAutomaticoCiclo;
    // The display unit of the settings (0 mph when there are none), never the block's default.
    e.UnidadeVelocidade = cfg != nullptr ? cfg->UnidadeVelocidade : 0;
    // An absent ergometer leaves its fields at the structure's defaults.
    if (Esteira != nullptr) {
        e.VelocidadeEsteira = Esteira->VelocidadeAtual();
        e.InclinacaoEsteira = Esteira->InclinacaoAtual();
    }
    if (Cicloergometro != nullptr)
        e.PotenciaCiclo = Cicloergometro->Potencia;
    return e;
}

void TpJanelaMonitorECG::AtualizaContextoRitmo()
{
    // Does nothing until both the rhythm store and the monitor exist, so it may be called at any
    // time, including from the edit boxes' signals while the window is being set up.
    if (pRitmoOnLine != nullptr && MonitorRitmo)
        pRitmoOnLine->AtualizaContexto();
}

void TpJanelaMonitorECG::RegistraMonitorRitmo()
{
    // Created once and reused, so this method can be called again, for instance when a rhythm
    // store appears after an earlier call found none.
    if (!MonitorRitmo)
        MonitorRitmo = std::make_unique<MonitorRitmoDaJanela>(*this);
    if (pRitmoOnLine == nullptr)
        return;
    // The store receives a bare pointer while the window keeps ownership, so MonitorRitmo must
    // stay alive as long as the store may use it. The context is then refreshed at once, so that
    // the store does not wait for the next change in the window.
    pRitmoOnLine->SetMonitor(MonitorRitmo.get());
    pRitmoOnLine->AtualizaContexto();
}
