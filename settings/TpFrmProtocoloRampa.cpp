/*
 * Lets the user set up a ramp exercise test on a treadmill or a cycle ergometer. On opening,
 * FormShow gathers the settings, the current exam, protocol and stage rows and the monitor's
 * predicted VO2max, and computes a first ramp. From then on the Exit handler of an edit checks the
 * entry against the other end of the ramp and the ergometer's limits, stores it and has the ramp
 * recomputed, or puts the old value back. The end of the ramp and the target VO2 are tied:
 * changing one recalculates the other. OK releases a paused stopwatch through the monitor.
 */
#include "settings/TpFrmProtocoloRampa.h"

#include "platform/db/ui/EditMask.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "settings/ControlesConfiguracao.h"
#include "settings/EntradaNumerica.h"
#include "settings/IMonitorRampa.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

using platform::text::FormatFloat;
using platform::text::LoadStr;
using platform::text::StrId;
using platform::text::StrToFloat;

// The constructor does not set this pointer, but the destructor clears it.
TpFrmProtocoloRampa *pFrmProtocoloRampa = nullptr;

namespace {

constexpr int TamanhoMaximoEdit = 10;
// An entry differing from the field by its minimum change, within the rounding of the typed
// decimal, counts as a change.
constexpr double Tolerancia = 1e-6;

// Decides whether an entry replaces the field. With the field at 2.0 and 2.1 typed, the float
// nearest 2.1 lies about 0.0000001 below it, so the difference falls just short of a minimum of
// 0.1; Tolerancia lets it pass.
bool Mudou(double digitado, float campo, double minimo)
{
    return std::fabs(digitado - double(campo)) >= minimo - Tolerancia;
}

// A field of the current row of one of the data module's datasets; null without the module,
// with the dataset closed or empty.
const platform::db::TField *CampoAtual(platform::db::TClientDataSet TpDataModuleKinvexFirebird::*dataSet,
                                      const char *nome)
{
    // The dataset comes as a pointer to member, so callers can name it even when there is no
    // module; this test must precede its use.
    if (pDataModuleKinvexFirebird == nullptr)
        return nullptr;
    const platform::db::TClientDataSet &ds = pDataModuleKinvexFirebird->*dataSet;
    if (!ds.Active() || ds.IsEmpty())
        return nullptr;
    return ds.FindField(QString::fromLatin1(nome));
}

// No current row, a field that is not found and a null field all read as 0, so callers cannot tell
// them from a stored zero.
float NumeroAtual(platform::db::TClientDataSet TpDataModuleKinvexFirebird::*dataSet, const char *nome)
{
    const platform::db::TField *campo = CampoAtual(dataSet, nome);
    return campo != nullptr && !campo->IsNull() ? float(campo->AsFloat()) : 0.0f;
}

QString TextoAtual(platform::db::TClientDataSet TpDataModuleKinvexFirebird::*dataSet, const char *nome)
{
    const platform::db::TField *campo = CampoAtual(dataSet, nome);
    return campo != nullptr ? campo->AsString() : QString();
}

// Pads with a zero on the left, so 5 gives 05; a longer number is not cut.
QString DoisDigitos(int valor)
{
    return QStringLiteral("%1").arg(valor, 2, 10, QLatin1Char('0'));
}

QLineEdit *CriaEdit(const char *nome, QWidget *pai, bool somenteLeitura = false)
{
    auto *edit = new QLineEdit(pai);
    edit->setObjectName(QString::fromLatin1(nome));
    edit->setMaxLength(TamanhoMaximoEdit);
    edit->setReadOnly(somenteLeitura);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(70);
    return edit;
}

QLabel *CriaRotulo(const char *nome, const QString &texto, QWidget *pai)
{
    auto *rotulo = new QLabel(texto, pai);
    if (nome != nullptr)
        rotulo->setObjectName(QString::fromLatin1(nome));
    return rotulo;
}

} // namespace

TpFrmProtocoloRampa::TpFrmProtocoloRampa(QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("pFrmProtocoloRampa"));
    setWindowTitle(QString::fromUtf8("Parâmetros do Protocolo de Rampa"));
    CriaControles();
}

TpFrmProtocoloRampa::~TpFrmProtocoloRampa()
{
    // The test keeps the destruction of one dialog from clearing a pointer that already names
    // another.
    if (pFrmProtocoloRampa == this)
        pFrmProtocoloRampa = nullptr;
}

// Creates the controls for both ergometers in one pass. FormShow later shows the groups that apply
// and reuses pGroupBoxVelocidade for the cycle ergometer's load, with another title and other
// units.
void TpFrmProtocoloRampa::CriaControles()
{
    auto *principal = new QVBoxLayout(this);

    auto *linhaTempo = new QHBoxLayout;
    pMaskEditTempoTeste = CriaEdit("pMaskEditTempoTeste", this);
    pMaskEditTempoTeste->setAlignment(Qt::AlignLeft);
    pMaskEditTempoTeste->setInputMask(platform::db::EditMask(QStringLiteral("!00:00;1; ")).qtMask());
    linhaTempo->addWidget(CriaRotulo(nullptr, QStringLiteral("Tempo de teste"), this));
    linhaTempo->addWidget(pMaskEditTempoTeste);
    linhaTempo->addWidget(CriaRotulo(nullptr, QStringLiteral("min"), this));
    linhaTempo->addStretch();
    principal->addLayout(linhaTempo);

    // Three rows of a caption, an edit and a unit.
    const auto grupoDeTres = [&](QGroupBox *grupo, std::array<QLineEdit *, 3> edits, std::array<QLabel *, 3> unidades) {
        auto *grade = new QGridLayout(grupo);
        const QString rotulos[3] = {QStringLiteral("Inicial"), QStringLiteral("Final"), QString::fromUtf8("Razão")};
        for (int i = 0; i < 3; ++i) {
            grade->addWidget(CriaRotulo(nullptr, rotulos[i], grupo), i, 0);
            grade->addWidget(edits[i], i, 1);
            grade->addWidget(unidades[i], i, 2);
        }
    };

    pGroupBoxVelocidade = new QGroupBox(LoadStr(43242), this);
    pGroupBoxVelocidade->setObjectName(QStringLiteral("pGroupBoxVelocidade"));
    pEditVelInicial = CriaEdit("pEditVelInicial", pGroupBoxVelocidade);
    pEditVelFinal = CriaEdit("pEditVelFinal", pGroupBoxVelocidade);
    pEditRazaoVel = CriaEdit("pEditRazaoVel", pGroupBoxVelocidade, true);
    pLabelUnidadeVelocidadeInicial = CriaRotulo("pLabelUnidadeVelocidadeInicial", QStringLiteral("km/h"), pGroupBoxVelocidade);
    pLabelUnidadeVelocidadeFinal = CriaRotulo("pLabelUnidadeVelocidadeFinal", QStringLiteral("km/h"), pGroupBoxVelocidade);
    pLabelUnidadeRazaoVelocidade = CriaRotulo("pLabelUnidadeRazaoVelocidade", QStringLiteral("km/h/min"), pGroupBoxVelocidade);
    grupoDeTres(pGroupBoxVelocidade, {pEditVelInicial, pEditVelFinal, pEditRazaoVel},
                {pLabelUnidadeVelocidadeInicial, pLabelUnidadeVelocidadeFinal, pLabelUnidadeRazaoVelocidade});

    pGroupBoxInclinacao = new QGroupBox(QString::fromUtf8("Inclinação"), this);
    pGroupBoxInclinacao->setObjectName(QStringLiteral("pGroupBoxInclinacao"));
    pEditInclinacaoInicial = CriaEdit("pEditInclinacaoInicial", pGroupBoxInclinacao);
    pEditInclinacaoFinal = CriaEdit("pEditInclinacaoFinal", pGroupBoxInclinacao);
    pEditRazaoIncl = CriaEdit("pEditRazaoIncl", pGroupBoxInclinacao, true);
    grupoDeTres(pGroupBoxInclinacao, {pEditInclinacaoInicial, pEditInclinacaoFinal, pEditRazaoIncl},
                {CriaRotulo(nullptr, QStringLiteral("%"), pGroupBoxInclinacao),
                 CriaRotulo(nullptr, QStringLiteral("%"), pGroupBoxInclinacao),
                 CriaRotulo(nullptr, QStringLiteral("%/min"), pGroupBoxInclinacao)});

    auto *linhaGrupos = new QHBoxLayout;
    linhaGrupos->addWidget(pGroupBoxVelocidade);
    linhaGrupos->addWidget(pGroupBoxInclinacao);
    principal->addLayout(linhaGrupos);

    pRadioGroupTipoRampa = new TRadioGroup(QString::fromUtf8("Tipo de exercício"),
                                           {QStringLiteral("Caminhada"), QStringLiteral("Corrida")}, this);
    pRadioGroupTipoRampa->setObjectName(QStringLiteral("pRadioGroupTipoRampa"));
    principal->addWidget(pRadioGroupTipoRampa);

    pGroupBoxCadencia = new QGroupBox(QString::fromUtf8("Cadência"), this);
    pGroupBoxCadencia->setObjectName(QStringLiteral("pGroupBoxCadencia"));
    pEditCadencia = CriaEdit("pEditCadencia", pGroupBoxCadencia);
    auto *linhaCadencia = new QHBoxLayout(pGroupBoxCadencia);
    linhaCadencia->addWidget(pEditCadencia);
    linhaCadencia->addWidget(CriaRotulo(nullptr, QStringLiteral("rpm"), pGroupBoxCadencia));
    linhaCadencia->addStretch();
    principal->addWidget(pGroupBoxCadencia);

    pGroupBoxVO2 = new QGroupBox(QString::fromUtf8("VO2 máx. (ml/kg.min)"), this);
    pGroupBoxVO2->setObjectName(QStringLiteral("pGroupBoxVO2"));
    pEditVO2Calculado = CriaEdit("pEditVO2Calculado", pGroupBoxVO2);
    pEditVO2Previsto = CriaEdit("pEditVO2Previsto", pGroupBoxVO2, true);
    auto *gradeVO2 = new QGridLayout(pGroupBoxVO2);
    gradeVO2->addWidget(CriaRotulo(nullptr, QStringLiteral("A ser atingido"), pGroupBoxVO2), 0, 0);
    gradeVO2->addWidget(pEditVO2Calculado, 0, 1);
    gradeVO2->addWidget(CriaRotulo(nullptr, QStringLiteral("Previsto"), pGroupBoxVO2), 1, 0);
    gradeVO2->addWidget(pEditVO2Previsto, 1, 1);
    principal->addWidget(pGroupBoxVO2);

    pBotaoOK = new QPushButton(QStringLiteral("&OK"), this);
    pBotaoOK->setObjectName(QStringLiteral("pBotaoOK"));
    pBotaoOK->setAutoDefault(false);
    // The modal result is what ends the dialog; the handler connected next only deals with the
    // stopwatches.
    SetButtonModalResult(pBotaoOK, platform::ui::mrOk);
    connect(pBotaoOK, &QPushButton::clicked, this, [this] { pBotaoOKClick(); });
    auto *linhaBotao = new QHBoxLayout;
    linhaBotao->addStretch();
    linhaBotao->addWidget(pBotaoOK);
    principal->addLayout(linhaBotao);

    using Teclas = TEntradaNumerica::Teclas;
    // Each editable field gets its Exit handler here, while the read-only ones, the two rates and
    // the predicted VO2, have none. The test time uses the Mascara key set, as its edit has an
    // input mask.
    new TEntradaNumerica(pMaskEditTempoTeste, [this] { pMaskEditTempoTesteExit(); }, Teclas::Mascara);
    new TEntradaNumerica(pEditVelInicial, [this] { pEditVelInicialExit(); });
    new TEntradaNumerica(pEditVelFinal, [this] { pEditVelFinalExit(); });
    new TEntradaNumerica(pEditInclinacaoInicial, [this] { pEditInclinacaoInicialExit(); });
    new TEntradaNumerica(pEditInclinacaoFinal, [this] { pEditInclinacaoFinalExit(); });
    new TEntradaNumerica(pEditVO2Calculado, [this] { pEditVO2CalculadoExit(); });
    new TEntradaNumerica(pEditCadencia, [this] { pEditCadenciaExit(); });
    connect(pRadioGroupTipoRampa, &TRadioGroup::Click, this, [this] { pRadioGroupTipoRampaClick(); });
}

// The speed fields are kept in km/h whatever the unit on screen, and miles exist only in the
// edits. The rate in km/h per minute goes through the same factor, since the minute does not
// change.
float TpFrmProtocoloRampa::VelocidadeMostrada(float kmh) const
{
    return Configuracao.Milhas() ? kmh * MilhasPorKm : kmh;
}

// An entry must pass through here before it is compared with a field or a limit, which are in
// km/h.
float TpFrmProtocoloRampa::VelocidadeDigitada(float mostrada) const
{
    return Configuracao.Milhas() ? mostrada * KmhPorMilha : mostrada;
}

// The handlers call this before they store the entry, so the text kept is that of the value being
// replaced.
void TpFrmProtocoloRampa::GuardaTextoAnterior(const QString &texto)
{
    if (pDataModuleKinvexFirebird != nullptr)
        pDataModuleKinvexFirebird->TextoAnteriorEdicao = texto;
}

// TipoCarga above 0 is torque in kgfm, shown with two decimals; otherwise the load is power, shown
// in whole watts.
QString TpFrmProtocoloRampa::TextoCarga(float carga) const
{
    return FormatFloat(TipoCarga > 0 ? QStringLiteral("0.00") : QStringLiteral("###0"), carga);
}

void TpFrmProtocoloRampa::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Running FormShow on them would reset the target and the test time the user has
    // entered since opening.
    if (!event->spontaneous()) {
        FormShow();
        if (tempoInvalidoAoAbrir_) {
            // Once the window shows: the stage's test time was not usable.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The call is queued, so the dialog may have been closed before it runs.
                    if (!isVisible())
                        return;
                    AvisaTempoInvalido();
                    pMaskEditTempoTeste->setFocus();
                },
                Qt::QueuedConnection);
        }
    }
    ModalDialog::showEvent(event);
}

void TpFrmProtocoloRampa::keyPressEvent(QKeyEvent *event)
{
    // No cancel button: Escape does not end the dialog (the close box does).
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    ModalDialog::keyPressEvent(event);
}

// Runs on each opening. The starting speed or load and the starting grade survive from one opening
// to the next, while the settings, the weight and the test time are read again and the target VO2
// returns to the predicted value.
void TpFrmProtocoloRampa::FormShow()
{
    IMonitorRampa *monitor = MonitorRampa();
    const bool decrescente =
        pFrmDialogoConfigGerais != nullptr && pFrmDialogoConfigGerais->pGroupBoxCronoEstagios->ItemIndex() == 1;
    Configuracao = ConfiguracaoRampaDe(pFrmDialogoConfigGerais, decrescente, monitor);
    const auto ergometrias = &TpDataModuleKinvexFirebird::pClientDataSetErgometrias;
    const auto protocolos = &TpDataModuleKinvexFirebird::pClientDataSetProtocolos;
    const auto estagios = &TpDataModuleKinvexFirebird::pClientDataSetEstagios;

    // 1-2. The patient's weight and predicted VO2max.
    Peso = NumeroAtual(ergometrias, "Peso");
    float previsto = 0;
    if (monitor != nullptr) {
        // The prediction is computed first and read after; without a monitor it stays at 0, and so
        // does the target taken from it.
        monitor->CalculaVO2MaxPrevisto();
        previsto = monitor->VO2MaxPrevisto();
    }
    pEditVO2Previsto->setText(FormatFloat(QStringLiteral("#0.00"), previsto));

    // 3-4. The test time of the protocol's stage; one that is not "mm:ss" or is 00:00 gives a
    // ramp of 0 s, which the user is asked to correct once the window shows.
    QString tempo = TextoAtual(estagios, "TempoRampaProva");
    int segundos = 0;
    tempoInvalidoAoAbrir_ = !ConverteTempoTeste(tempo, segundos);
    if (tempoInvalidoAoAbrir_) {
        MinutosTeste = SegundosTeste = TempoTeste = 0;
    } else {
        // The minutes start at index 0 and the seconds at index 3, after the colon: 08:30 gives 8
        // and 30, so TempoTeste is 8 * 60 + 30 = 510 seconds.
        MinutosTeste = tempo.mid(0, 2).toInt();
        SegundosTeste = tempo.mid(3, 2).toInt();
        TempoTeste = MinutosTeste * 60 + SegundosTeste;
    }
    // A stage stopwatch that counts down starts from the test time; otherwise it is given 0.
    if (monitor != nullptr)
        monitor->SetTempoCronoEstagios(decrescente ? TempoTeste : 0);
    TextoTempoTeste = DoisDigitos(MinutosTeste) + u':' + DoisDigitos(SegundosTeste);
    pMaskEditTempoTeste->setText(TextoTempoTeste);

    const float velocidadeEstagio = NumeroAtual(estagios, "Velocidade");
    const float elevacaoEstagio = NumeroAtual(estagios, "Elevacao");
    const QString tipoVelocidade = TextoAtual(protocolos, "Tipo_Velocidade");
    if (!Configuracao.Esteira()) {
        // 5. Cycle ergometer.
        pGroupBoxInclinacao->hide();
        pRadioGroupTipoRampa->hide();
        pGroupBoxCadencia->show();
        // A negative load means none has been set yet, and only then are the load and its type
        // taken from the protocol and its stage. For a cycle ergometer the stage's speed field
        // holds the load and its elevation field the cadence.
        if (CargaInicial < 0) {
            TipoCarga = tipoVelocidade == QStringLiteral("W") ? 0 : 1;
            CargaInicial = velocidadeEstagio;
            Cadencia = elevacaoEstagio;
        }
        if (Cadencia == 0)
            Cadencia = elevacaoEstagio;
        VO2Alvo = previsto;
        CargaFinal = PotenciaDoVO2(VO2Alvo, TipoCarga);
        // Keeps the start at or below the end, the order the Exit handlers check against. A start
        // of 150 W with an end of 120 W falls to 0.
        if (CargaInicial > CargaFinal)
            CargaInicial = 0;
        const bool torque = TipoCarga > 0;
        pGroupBoxVelocidade->setTitle(LoadStr(torque ? 43238 : 43237));
        const QString unidade = torque ? QStringLiteral("kgfm") : QStringLiteral("W");
        pLabelUnidadeVelocidadeInicial->setText(unidade);
        pLabelUnidadeVelocidadeFinal->setText(unidade);
        pLabelUnidadeRazaoVelocidade->setText(unidade + QStringLiteral("/min"));
    } else {
        // 6. Treadmill.
        pGroupBoxInclinacao->show();
        pRadioGroupTipoRampa->show();
        pGroupBoxCadencia->hide();
        pGroupBoxVelocidade->setTitle(LoadStr(43242));
        const QString unidade = Configuracao.Milhas() ? QStringLiteral("mph") : QStringLiteral("km/h");
        pLabelUnidadeVelocidadeInicial->setText(unidade);
        pLabelUnidadeVelocidadeFinal->setText(unidade);
        pLabelUnidadeRazaoVelocidade->setText(unidade + QStringLiteral("/min"));
        // Negative again means not set yet. A stage given in mph is converted before it is stored,
        // so 5 mph is kept as about 8.05 km/h.
        if (VelocidadeInicial < 0) {
            VelocidadeInicial =
                tipoVelocidade == QStringLiteral("mph") ? velocidadeEstagio * KmhPorMilha : velocidadeEstagio;
            InclinacaoInicial = elevacaoEstagio;
        }
        // A start of 6 km/h or more selects Corrida (index 1) and a slower one Caminhada (index
        // 0), so 5.9 is still a walk.
        TipoRampa = VelocidadeInicial >= 6.0f ? 1 : 0;
        {
            // The exercise type is recomputed below; the click's own recomputation is not run.
            const QSignalBlocker bloqueio(pRadioGroupTipoRampa);
            pRadioGroupTipoRampa->SetItemIndex(TipoRampa);
        }
        VO2Alvo = previsto;
        AjustaRampaAoVO2();
    }
    // 7.
    CalculaRampa();
}

void TpFrmProtocoloRampa::MostraVelocidades()
{
    pEditVelInicial->setText(FormatFloat(QStringLiteral("#0.0"), VelocidadeMostrada(VelocidadeInicial)));
    pEditVelFinal->setText(FormatFloat(QStringLiteral("#0.0"), VelocidadeMostrada(VelocidadeFinal)));
    pEditRazaoVel->setText(FormatFloat(QStringLiteral("#0.00"), VelocidadeMostrada(RazaoVelocidade)));
}

void TpFrmProtocoloRampa::MostraInclinacoes()
{
    pEditInclinacaoInicial->setText(FormatFloat(QStringLiteral("#0.0"), InclinacaoInicial));
    pEditInclinacaoFinal->setText(FormatFloat(QStringLiteral("#0.0"), InclinacaoFinal));
    pEditRazaoIncl->setText(FormatFloat(QStringLiteral("#0.00"), RazaoInclinacao));
}

// On the cycle ergometer the three speed edits carry the load and its rate instead.
void TpFrmProtocoloRampa::MostraRampa()
{
    pEditVO2Calculado->setText(FormatFloat(QStringLiteral("#0.00"), VO2Alvo));
    if (Configuracao.Esteira()) {
        MostraVelocidades();
        MostraInclinacoes();
    } else {
        pEditVelInicial->setText(TextoCarga(CargaInicial));
        pEditVelFinal->setText(TextoCarga(CargaFinal));
        pEditRazaoVel->setText(FormatFloat(QStringLiteral("#0.00"), RazaoCarga));
        pEditCadencia->setText(FormatFloat(QStringLiteral("0"), Cadencia));
    }
}

void TpFrmProtocoloRampa::pEditVelInicialExit()
{
    if (Configuracao.Esteira()) {
        GuardaTextoAnterior(FormatFloat(QStringLiteral("#0.0"), VelocidadeMostrada(VelocidadeInicial)));
        const float v = VelocidadeDigitada(float(StrToFloat(pEditVelInicial->text())));
        if (v >= 0 && v <= VelocidadeFinal && Mudou(v, VelocidadeInicial, 0.099)) {
            VelocidadeInicial = v;
            CalculaRampa();
        } else {
            // A refused entry disappears from the edit because the stored speeds are written over
            // it.
            MostraVelocidades();
        }
        return;
    }
    GuardaTextoAnterior(TextoCarga(CargaInicial));
    const float c = float(StrToFloat(pEditVelInicial->text()));
    const bool torque = TipoCarga > 0;
    // Torque and power have separate limits and separate minimum changes, 0.01 and 0.1, in line
    // with the finer decimals shown for torque.
    const float maximo = torque ? Configuracao.TorqueMaximo : Configuracao.PotenciaMaxima;
    if (c >= 0 && c <= maximo && c <= CargaFinal && Mudou(c, CargaInicial, torque ? 0.01 : 0.1)) {
        CargaInicial = c;
        CalculaRampa();
    } else {
        pEditVelInicial->setText(TextoCarga(CargaInicial));
    }
}

// This entry moves the end of the ramp, so unlike the start it also changes the target: VO2Alvo is
// worked out from the new end. pEditVO2CalculadoExit goes the opposite way.
void TpFrmProtocoloRampa::pEditVelFinalExit()
{
    if (Configuracao.Esteira()) {
        GuardaTextoAnterior(FormatFloat(QStringLiteral("#0.0"), VelocidadeMostrada(VelocidadeFinal)));
        const float v = VelocidadeDigitada(float(StrToFloat(pEditVelFinal->text())));
        if (v >= VelocidadeInicial && v <= Configuracao.VelocidadeMaximaEsteira && Mudou(v, VelocidadeFinal, 0.099)) {
            VelocidadeFinal = v;
            VO2Alvo = VO2FimDeRampa();
            CalculaRampa();
        } else {
            MostraVelocidades();
        }
        return;
    }
    GuardaTextoAnterior(TextoCarga(CargaFinal));
    const float c = float(StrToFloat(pEditVelFinal->text()));
    const bool torque = TipoCarga > 0;
    const float maximo = torque ? Configuracao.TorqueMaximo : Configuracao.PotenciaMaxima;
    if (c >= 0 && c <= maximo && c >= CargaInicial && Mudou(c, CargaFinal, torque ? 0.01 : 0.1))
        CargaFinal = c;
    // Accepted or not, the target VO2 follows the end load.
    VO2Alvo = VO2DaPotencia(CargaFinal, TipoCarga);
    CalculaRampa();
}

// Accepts 0 up to the final grade. VO2Alvo is left alone, because the target belongs to the end of
// the ramp.
void TpFrmProtocoloRampa::pEditInclinacaoInicialExit()
{
    GuardaTextoAnterior(FormatFloat(QStringLiteral("#0.0"), InclinacaoInicial));
    const float g = float(StrToFloat(pEditInclinacaoInicial->text()));
    if (g >= 0 && g <= InclinacaoFinal && Mudou(g, InclinacaoInicial, 0.1)) {
        InclinacaoInicial = g;
        CalculaRampa();
    } else {
        MostraInclinacoes();
    }
}

// With a start of 2 % and a treadmill limit of 15 %, entries of 1.5 and 16 are both refused and
// the stored grades come back.
void TpFrmProtocoloRampa::pEditInclinacaoFinalExit()
{
    GuardaTextoAnterior(FormatFloat(QStringLiteral("#0.0"), InclinacaoFinal));
    const float g = float(StrToFloat(pEditInclinacaoFinal->text()));
    if (g >= InclinacaoInicial && g <= Configuracao.InclinacaoMaximaEsteira && Mudou(g, InclinacaoFinal, 0.1)) {
        InclinacaoFinal = g;
        VO2Alvo = VO2FimDeRampa();
        CalculaRampa();
    } else {
        MostraInclinacoes();
    }
}

// Here the target is the input and the end of the ramp follows from it, through AjustaRampaAoVO2
// on the treadmill and PotenciaDoVO2 on the cycle ergometer.
void TpFrmProtocoloRampa::pEditVO2CalculadoExit()
{
    GuardaTextoAnterior(FormatFloat(QStringLiteral("#0.0"), VO2Alvo));
    const float v = float(StrToFloat(pEditVO2Calculado->text()));
    if (Configuracao.Esteira()) {
        // A target within 0.0099 of the field is left in the edit as typed.
        if (Mudou(v, VO2Alvo, 0.0099)) {
            VO2Alvo = v;
            AjustaRampaAoVO2();
            CalculaRampa();
        }
        return;
    }
    VO2Alvo = v;
    CargaFinal = PotenciaDoVO2(VO2Alvo, TipoCarga);
    const float maximo = TipoCarga > 0 ? Configuracao.TorqueMaximo : Configuracao.PotenciaMaxima;
    if (CargaFinal > maximo) {
        CargaFinal = maximo;
        // The target is worked back from the limited load, so that the two still agree.
        VO2Alvo = VO2DaPotencia(CargaFinal, TipoCarga);
        platform::ui::MessageBox(StrId(25716), StrId(49941), platform::ui::MessageIcon::Warning,
                                 platform::ui::MessageButtons::Ok);
        pEditVO2Calculado->setFocus();
        return;
    }
    // The end may not fall below the start: with a start of 100 and a target worth only 80, the
    // end becomes 100 and the target is recalculated from it.
    if (CargaFinal < CargaInicial) {
        CargaFinal = CargaInicial;
        VO2Alvo = VO2DaPotencia(CargaFinal, TipoCarga);
        pEditVO2Calculado->setFocus();
    }
    CalculaRampa();
}

// Once a starting load is set, the cadence stored here outlives the closing of the dialog, as
// FormShow then takes it from the stage only when it is 0.
void TpFrmProtocoloRampa::pEditCadenciaExit()
{
    GuardaTextoAnterior(FormatFloat(QStringLiteral("#0"), Cadencia));
    Cadencia = float(StrToFloat(pEditCadencia->text()));
}

void TpFrmProtocoloRampa::AvisaTempoInvalido()
{
    platform::ui::MessageBox(StrId(25715), StrId(49941), platform::ui::MessageIcon::None,
                             platform::ui::MessageButtons::Ok);
}

void TpFrmProtocoloRampa::pMaskEditTempoTesteExit()
{
    // displayText keeps the mask's blanks, which text() strips, so the colon stays in its place
    // when a digit is missing.
    QString texto = pMaskEditTempoTeste->displayText();
    int segundos = TempoTeste;
    if (!ConverteTempoTeste(texto, segundos)) {
        AvisaTempoInvalido();
        // The last accepted text returns, and neither TempoTeste nor the ramp changes.
        pMaskEditTempoTeste->setText(TextoTempoTeste);
        return;
    }
    TempoTeste = segundos;
    TextoTempoTeste = texto;
    // Only a stage stopwatch that counts down depends on the test time, so in the other mode the
    // monitor is not told.
    if (Configuracao.CronoEstagiosDecrescente) {
        if (IMonitorRampa *monitor = MonitorRampa())
            monitor->SetTempoCronoEstagios(TempoTeste);
    }
    pMaskEditTempoTeste->setText(TextoTempoTeste);
    CalculaRampa();
}

// Speeds and grades stay as they are; the target is worked out again for the new type before the
// ramp is recomputed.
void TpFrmProtocoloRampa::pRadioGroupTipoRampaClick()
{
    TipoRampa = pRadioGroupTipoRampa->ItemIndex();
    VO2Alvo = VO2FimDeRampa();
    CalculaRampa();
}

// Lets a test that is waiting on the paused stopwatch go on. With no monitor, or with the
// stopwatch not paused, there is nothing to release, and the modal result still closes the dialog.
void TpFrmProtocoloRampa::pBotaoOKClick()
{
    IMonitorRampa *monitor = MonitorRampa();
    if (monitor == nullptr || !monitor->GetCronometroPausado())
        return;
    if (!monitor->TimerCronometroHabilitado())
        monitor->HabilitaTimerCronometro();
    if (!monitor->TimerCronoEstagiosHabilitado())
        monitor->HabilitaTimerCronoEstagios();
    // The pause is lifted last, once both timers have been enabled.
    monitor->SetCronometroPausado(false);
}
