// The "Comunicação" page of the general settings dialog: the blood-pressure monitor, the
// ergometer type with its model, automatic control, lubrication and serial port.

#include "settings/TpFrmDialogoConfigGerais.h"

#include "components/TComboBoxSeriais.h"
#include "components/TKinvex.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using platform::text::LoadStr;
using platform::text::StrId;

namespace {

constexpr int IndiceCiclo = 1;   // pComboBoxErgometro
constexpr int IndiceSim = 1;     // pComboBoxControlaErgometro and pComboBoxLubAutomatica
constexpr int ModeloComLubrificacao = 10; // "Palvera 300"

const QStringList &ModelosEsteira()
{
    static const QStringList modelos{
        QStringLiteral("KT - 10 km/h"), QStringLiteral("KT - 12 km/h"), QStringLiteral("KT - 16 km/h"),
        QStringLiteral("KT - ATL"),     QStringLiteral("KT - SATL"),    QStringLiteral("EG700X"),
        QStringLiteral("Trackmaster"),  QStringLiteral("Palvera"),      QStringLiteral("RT300 Pro"),
        QStringLiteral("KR - 320"),     QStringLiteral("Palvera 300")};
    return modelos;
}

const QStringList &ModelosCiclo()
{
    static const QStringList modelos{QStringLiteral("CG-04"), QStringLiteral("CG-08"), QStringLiteral("CGL-04")};
    return modelos;
}

// An information entry of the event log, when the program's display scale exists.
void Registra(const QString &texto)
{
    if (pKinvex)
        pKinvex->RegistraEvento(platform::text::toCp1252(texto), 4);
}

// The protocol library is reached only through a connected data module.
bool BaseConectada()
{
    return pDataModuleKinvexFirebird && pDataModuleKinvexFirebird->pDatabaseKinvex.Connected();
}

} // namespace

void TpFrmDialogoConfigGerais::pCheckBoxUsarMedidorPressaoClick()
{
    const bool usa = pCheckBoxUsarMedidorPressao->isChecked();
    pCheckBoxMedirPressaoAuto->setEnabled(usa);
    pComboBoxModeloMedidorPressao->setEnabled(usa);
    pComboBoxSeriaisMedidorPressao->setEnabled(usa);
    const bool automatica = usa && pCheckBoxMedirPressaoAuto->isChecked();
    pEditTempoFimEstagio->setEnabled(automatica);
    pLabelTempoFimEstagio->setEnabled(automatica);
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pCheckBoxMedirPressaoAutoClick()
{
    const bool automatica = pCheckBoxMedirPressaoAuto->isChecked();
    pEditTempoFimEstagio->setEnabled(automatica);
    pLabelTempoFimEstagio->setEnabled(automatica);
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pEditTempoFimEstagioExit()
{
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pComboBoxErgometroChange()
{
    Registra(QStringLiteral("pComboBoxErgometroChange -> Tipo de ergometro foi alterado"));
    AplicaTipoErgometro(false);
}

void TpFrmDialogoConfigGerais::AplicaTipoErgometro(bool forcar)
{
    const int tipo = pComboBoxErgometro->currentIndex();
    if (tipo == ultimoTipoErgometro_ && !forcar)
        return;
    ultimoTipoErgometro_ = tipo;
    DialogoAlterado = true;
    const bool ciclo = tipo == IndiceCiclo;
    const QString ergometro = ciclo ? QStringLiteral("Bicicleta") : QStringLiteral("Esteira");
    if (pDataModuleKinvexFirebird)
        pDataModuleKinvexFirebird->ErgometroPadrao = ergometro;
    pComboBoxSeriaisErgometro->SetSelectedPort(ciclo ? PortaSerialCiclo : PortaSerialEsteira);
    pComboBoxModeloErgometro->clear();
    pComboBoxModeloErgometro->addItems(ciclo ? ModelosCiclo() : ModelosEsteira());
    pComboBoxModeloErgometro->setCurrentIndex(ciclo ? ModeloCiclo : ModeloEsteira);
    pBotaoConfiguraRecuperacao->setEnabled(!ciclo);
    if (BaseConectada())
        SelecionaProtocoloAtivo(ciclo ? ProtocoloAtivoBicicleta : ProtocoloAtivoEsteira, QString());
    const bool automatico = ciclo ? ControleAutomaticoCiclo : ControleAutomaticoEsteira;
    pComboBoxControlaErgometro->setCurrentIndex(automatico ? IndiceSim : 0);
    pComboBoxModeloErgometro->setEnabled(automatico);
    pComboBoxSeriaisErgometro->setEnabled(automatico);
    if (ciclo) {
        pComboBoxLubAutomatica->setCurrentIndex(-1);
        pComboBoxLubAutomatica->setEnabled(false);
    } else if (!automatico) {
        pComboBoxLubAutomatica->setCurrentIndex(IndiceSim);
        pComboBoxLubAutomatica->setEnabled(false);
    } else if (ModeloEsteira == ModeloComLubrificacao) {
        pComboBoxLubAutomatica->setCurrentIndex(LubrificacaoAutomatica ? IndiceSim : 0);
        pComboBoxLubAutomatica->setEnabled(true);
    } else {
        pComboBoxLubAutomatica->setCurrentIndex(-1);
        pComboBoxLubAutomatica->setEnabled(false);
    }
    Registra(QStringLiteral("Mudou o ergômetro para ") + ergometro);
}

void TpFrmDialogoConfigGerais::pComboBoxControlaErgometroChange()
{
    const bool ciclo = pComboBoxErgometro->currentIndex() == IndiceCiclo;
    if (pComboBoxControlaErgometro->currentIndex() == IndiceSim) {
        pComboBoxModeloErgometro->setEnabled(true);
        pComboBoxSeriaisErgometro->setEnabled(true);
        DialogoAlterado = true;
        const bool lubrifica = !ciclo && ModeloEsteira == ModeloComLubrificacao;
        pComboBoxLubAutomatica->setCurrentIndex(lubrifica ? (LubrificacaoAutomatica ? IndiceSim : 0) : -1);
        pComboBoxLubAutomatica->setEnabled(lubrifica);
        return;
    }
    if (BaseConectada() && ProtocoloAtivoRampaOuManual()) {
        platform::ui::MessageBox(LoadStr(37015) + LoadStr(37014), StrId(49941), platform::ui::MessageIcon::Warning);
        pComboBoxControlaErgometro->setCurrentIndex(IndiceSim);
        return;
    }
    pComboBoxModeloErgometro->setEnabled(false);
    pComboBoxSeriaisErgometro->setEnabled(false);
    pComboBoxLubAutomatica->setEnabled(false);
    pComboBoxLubAutomatica->setCurrentIndex(-1);
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pComboBoxModeloErgometroChange()
{
    const int modelo = pComboBoxModeloErgometro->currentIndex();
    if (modelo == ultimoModeloErgometro_)
        return;
    ultimoModeloErgometro_ = modelo;
    if (pComboBoxErgometro->currentIndex() != IndiceCiclo) {
        const bool lubrifica = modelo == ModeloComLubrificacao;
        pComboBoxLubAutomatica->setCurrentIndex(lubrifica ? (LubrificacaoAutomatica ? IndiceSim : 0) : -1);
        pComboBoxLubAutomatica->setEnabled(lubrifica);
    }
    DialogoAlterado = true;
}

namespace {

// The warning when the ergometer and the pressure monitor would share a port; the choice stays.
void VerificaConflitoDePortas(TpFrmDialogoConfigGerais &d, const TComboBoxSeriais &mudado,
                              const TComboBoxSeriais &outro)
{
    if (mudado.currentIndex() < 0)
        return;
    if (d.pCheckBoxUsarMedidorPressao->isChecked() && d.pComboBoxControlaErgometro->currentIndex() == IndiceSim
        && outro.currentIndex() >= 0 && mudado.GetSelectedPort() == outro.GetSelectedPort())
        platform::ui::MessageBox(LoadStr(36918) + QString::number(mudado.GetSelectedPort()) + LoadStr(36917)
                                     + LoadStr(36916),
                                 StrId(49941), platform::ui::MessageIcon::Warning);
    d.DialogoAlterado = true;
}

} // namespace

void TpFrmDialogoConfigGerais::pComboBoxSeriaisErgometroChange()
{
    VerificaConflitoDePortas(*this, *pComboBoxSeriaisErgometro, *pComboBoxSeriaisMedidorPressao);
}

void TpFrmDialogoConfigGerais::pComboBoxSeriaisMedidorPressaoChange()
{
    VerificaConflitoDePortas(*this, *pComboBoxSeriaisMedidorPressao, *pComboBoxSeriaisErgometro);
}
