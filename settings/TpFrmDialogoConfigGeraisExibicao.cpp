// The general settings dialog as a whole: showing it, confirming with OK, cancelling, closing,
// the lock on page changes during exercise, the screen-section boxes and the number of leads.

#include "settings/TpFrmDialogoConfigGerais.h"

#include "components/TComboBoxSeriais.h"
#include "platform/db/DbError.h"
#include "platform/print/Impressoras.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/EChaveNaoEncontrada.h"
#include "settings/FiltroDeEventos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

using namespace platform::db;
using platform::text::StrId;
using platform::ui::MessageBox;
using platform::ui::MessageButtons;
using platform::ui::MessageIcon;

namespace {

// Tells MostraErroBaseDeDados where a database error was met, together with the line number.
const QString Unidade = QStringLiteral("TpFrmDialogoConfigGerais");
const QString IdPadrao = QStringLiteral("IdPadraoPrescricao");

// In both states the row holds changes that still need a Post or a Cancel.
bool Editando(const TClientDataSet &d)
{
    return d.State() == TDataSetState::dsEdit || d.State() == TDataSetState::dsInsert;
}

// The server fields are stored as Windows-1252 bytes, while the edits hold Unicode.
QByteArray Para8Bits(const QString &texto)
{
    return QByteArray::fromStdString(platform::text::toCp1252(texto));
}

// The data module when it is there and connected.
TpDataModuleKinvexFirebird *ModuloConectado()
{
    // Callers treat null as "no database" and skip their dataset steps, so a lost connection does
    // not stop the rest of the dialog from working.
    TpDataModuleKinvexFirebird *modulo = pDataModuleKinvexFirebird;
    return modulo && modulo->pDatabaseKinvex.Connected() ? modulo : nullptr;
}

// OK step 2: a pending row is posted; a refusal of the protocol rules is shown and OK goes on.
void PostaPendente(TpDataModuleKinvexFirebird &modulo, TClientDataSet &d, int linha)
{
    if (!Editando(d))
        return;
    // The three kinds of refusal end here, so OK continues with the next dataset; other exceptions
    // leave. If the row is still in edit afterwards, FormCloseQuery posts it again, and there a
    // refusal keeps the dialog open.
    try {
        d.Post();
    } catch (const EChaveNaoEncontrada &recusa) {
        MessageBox(platform::text::fromCp1252(recusa.what()), StrId(37074), MessageIcon::None, MessageButtons::Ok);
    } catch (const platform::EAbort &) {
        // Refused by the stage rules, which said why.
    } catch (const EDatabaseError &erro) {
        modulo.MostraErroBaseDeDados(erro, d, Unidade, linha);
    }
}

// Shared by OK, Cancel and the close query, the three places that refuse to leave a new protocol
// without stages.
void MostraProtocoloSemEstagios()
{
    MessageBox(StrId(37073), StrId(37072), MessageIcon::None, MessageButtons::Ok);
}

} // namespace

void TpFrmDialogoConfigGerais::LigaExibicao()
{
    // No button of the dialog is pressed by Enter typed in another control (the grids post
    // their rows with it).
    for (QPushButton *botao : findChildren<QPushButton *>())
        botao->setAutoDefault(false);
    // Cancel carries its result on the button. OK gets none, because pBotaoOkClick sets mrOk
    // itself after its checks have passed.
    SetButtonModalResult(pBotaoCancelar, platform::ui::mrCancel);
    connect(pBotaoOk, &QPushButton::clicked, this, [this] {
        try {
            pBotaoOkClick();
        } catch (...) {
            platform::ui::HandleEscapedException(pBotaoOk, std::current_exception());
        }
    });
    connect(pBotaoCancelar, &QPushButton::clicked, this, [this] { pBotaoCancelarClick(); });

    // The page-change veto acts before the page changes: the tab bar's clicks and wheel turns
    // and the page control's keys are refused while the pages are locked.
    auto *veto = new TFiltroDeEventos(this, [this](QObject *, QEvent *evento) {
        // True from the filter drops the event. pPageControlConfigChanging answers whether a
        // change is allowed, hence the negation.
        switch (evento->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return !pPageControlConfigChanging();
        case QEvent::KeyPress: {
            // Only keys that can move between tabs are tested; others reach the tab bar even while
            // the pages are locked.
            const int tecla = static_cast<QKeyEvent *>(evento)->key();
            const bool troca = tecla == Qt::Key_Left || tecla == Qt::Key_Right || tecla == Qt::Key_Tab ||
                               tecla == Qt::Key_Backtab || tecla == Qt::Key_PageUp || tecla == Qt::Key_PageDown ||
                               tecla == Qt::Key_Home || tecla == Qt::Key_End;
            return troca && !pPageControlConfigChanging();
        }
        default:
            return false;
        }
    });
    pPageControlConfig->tabBar()->installEventFilter(veto);
    // Ctrl+Tab and Ctrl+PgUp/PgDn reach the page control from any of its controls.
    pPageControlConfig->installEventFilter(new TFiltroDeEventos(this, [this](QObject *, QEvent *evento) {
        // A ShortcutOverride is a QKeyEvent too, so the cast below holds for both types. It comes
        // ahead of the key press and has to be stopped as well.
        if (evento->type() != QEvent::KeyPress && evento->type() != QEvent::ShortcutOverride)
            return false;
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        // Control is required, so plain Tab and PgUp/PgDn keep working inside a locked page.
        const bool troca = (tecla->modifiers() & Qt::ControlModifier) &&
                           (tecla->key() == Qt::Key_Tab || tecla->key() == Qt::Key_Backtab ||
                            tecla->key() == Qt::Key_PageUp || tecla->key() == Qt::Key_PageDown);
        return troca && !pPageControlConfigChanging();
    }));
    // This signal comes after the change and cannot refuse it; it serves to set the focus on the
    // fitness page.
    connect(pPageControlConfig, &QTabWidget::currentChanged, this, [this] {
        if (pPageControlConfig->currentWidget() == pTabSheetAptidao)
            pTabSheetAptidaoShow();
    });

    for (QCheckBox *secao : {pCheckBoxTendenciasVisivel, pCheckBoxMedidasVisivel, pCheckBoxMediasVisivel,
                             pCheckBoxVentilometriaVisivel})
        connect(secao, &QCheckBox::toggled, this, [this, secao] { pCheckBoxSecaoClick(secao); });
    connect(pRadioGroupNroCanais, &TRadioGroup::Click, this, [this] { pRadioGroupNroCanaisClick(); });
}

// ---- Show ----

void TpFrmDialogoConfigGerais::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example when a minimised window
    // returns. Running FormShow for them would replace the copies kept for Cancel with half-edited
    // data and reset the change mark.
    if (!event->spontaneous()) {
        try {
            FormShow();
        } catch (...) {
            platform::ui::HandleEscapedException(this, std::current_exception());
        }
    }
    // Reached even when FormShow failed, so the window still appears after the error has been
    // shown.
    ModalDialog::showEvent(event);
}

void TpFrmDialogoConfigGerais::MostraDimensoesIdeais()
{
    TpDataModuleKinvexFirebird *modulo = pDataModuleKinvexFirebird;
    QPrinter *impressora = modulo ? modulo->GetDCImpressora() : nullptr;
    // Without a data module or a printer there is no resolution to compute from, so the label
    // stays empty.
    if (!impressora) {
        pLabelDimIdeais->clear();
        return;
    }
    // A logo of 6 cm x 2.4 cm at the printer's resolution.
    const int largura = int(platform::print::PixelsPorPolegadaX(*impressora) * 6 * 0.3937007874);
    // The factor turns centimetres into inches, and the cast drops the fraction. At 600 dpi the
    // width is 600 x 6 x 0.3937 = 1417 and the height 600 x 2.4 x 0.3937 = 566, shown as "1417 x
    // 566".
    const int altura = int(platform::print::PixelsPorPolegadaY(*impressora) * 2.4 * 0.3937007874);
    pLabelDimIdeais->setText(platform::text::LoadStr(37039) + QString::number(largura) + QStringLiteral(" x ") +
                             QString::number(altura) + platform::text::LoadStr(37038));
    // Pairs with GetDCImpressora and is called only where that gave a printer.
    modulo->LiberaDCImpressora();
}

void TpFrmDialogoConfigGerais::FormShow()
{
    MostraDimensoesIdeais();
    AtualizaTituloLogotipo();
    DialogoAlterado = false;
    // Null when the dialog has no protocol module or the database is not connected. The dataset
    // steps are then skipped, while the prescription patterns and the control state are still
    // prepared.
    TpDataModuleKinvexFirebird *modulo = moduloProtocolos_ ? ModuloConectado() : nullptr;
    if (modulo) {
        FiltraProtocolosPorErgometro();
        try {
            modulo->pClientDataSetProtocolos.First();
        } catch (const EDatabaseError &erro) {
            modulo->MostraErroBaseDeDados(erro, modulo->pClientDataSetProtocolos, Unidade, __LINE__);
        }
            RegraAdicionaEstagio(ProtocoloRampaOuManual);

            // The clinic in use, in edit; an empty table gets clinic 1.
        TClientDataSet &usuarios = modulo->pClientDataSetUsuarios;
        // A clinic that is not found leaves the table out of edit and UsuarioAtivo unchanged. The
        // row put in edit or appended here stays pending until OK posts it or FormClose cancels
        // it.
        try {
            if (!usuarios.IsEmpty()) {
                if (usuarios.Locate(QStringLiteral("Numero"), Value(std::int32_t(UsuarioAtivo))))
                    usuarios.Edit();
            } else {
                usuarios.Append();
                usuarios.FieldByName(QStringLiteral("Numero")).SetAsInteger(1);
                UsuarioAtivo = 1;
            }
        } catch (const EDatabaseError &erro) {
            modulo->MostraErroBaseDeDados(erro, usuarios, Unidade, __LINE__);
        }
        // Deleting needs a stored clinic; the row just appended to an empty table is not one yet.
        pBotaoDeletar->setEnabled(usuarios.RecordCount() > 0 && usuarios.State() != TDataSetState::dsInsert);
    }
    AtualizaNomeFormula();
    if (modulo) {
        TClientDataSet &protocolos = modulo->pClientDataSetProtocolos;
        // The previous handler is kept for FormClose, which puts it back. FormShow and FormClose
        // must therefore alternate: a second FormShow in a row would store this dialog's own
        // lambda as the original.
        AfterScrollProtocolosOriginal = protocolos.AfterScroll;
        protocolos.AfterScroll = [this](TClientDataSet &) { AtualizaNomeFormula(); };
    }

    // Taken before the user can edit either table, as these are the contents that Cancel brings
    // back.
    CopiaPadroesPrescricao.CopyFrom(pmemtbPadroesPrescricao);
    CopiaZonas.CopyFrom(pmemtbZonas);
    // 0 means that no pattern is selected, and CopiaControlesParaConfiguracao then leaves the
    // zones alone. It is cleared before the list is placed on the first pattern.
    PadraoPrescricaoAtual = 0;
    pmemtbPadroesPrescricao.First();
    DefineChavePadraoPrescricao(ChavePadraoPrescricao());
    pDBLookupListBoxPadroesPrescricaoClick();

    LeConfiguracoesBaseDeDados();
    // Last, so that the snapshot includes the values LeConfiguracoesBaseDeDados has just brought
    // in.
    GuardaEstadoAoMostrar();
}

void TpFrmDialogoConfigGerais::GuardaEstadoAoMostrar()
{
    // Ten values, put back one by one in RestauraEstadoAoMostrar; a control added here must be
    // added there too.
    EstadoAoMostrar &e = estadoAoMostrar_;
    e.usarMedidor = pCheckBoxUsarMedidorPressao->isChecked();
    e.medirAuto = pCheckBoxMedirPressaoAuto->isChecked();
    e.modeloMedidor = pComboBoxModeloMedidorPressao->currentIndex();
    // Kept as a port number and not as a list position; 0 or less means that none was selected.
    e.portaMedidor = pComboBoxSeriaisMedidorPressao->GetSelectedPort();
    e.pararInativo = pCheckBoxPararInativo->isChecked();
    e.marcapasso = pCheckBoxDetectarMarcapasso->isChecked();
    e.tempoFimEstagio = pEditTempoFimEstagio->text();
    e.cronoEstagios = pGroupBoxCronoEstagios->ItemIndex();
    e.apagaArquivos = pCheckBoxApagaArquivos->isChecked();
    e.tipoImagem = pComboBoxTipoDeImagemDicom->currentIndex();
}

void TpFrmDialogoConfigGerais::RestauraEstadoAoMostrar()
{
    const EstadoAoMostrar &e = estadoAoMostrar_;
    // A box whose state changes runs its handler, which may mark the dialog as changed. FormClose
    // clears that mark at its end.
    pCheckBoxUsarMedidorPressao->setChecked(e.usarMedidor);
    pCheckBoxMedirPressaoAuto->setChecked(e.medirAuto);
    pComboBoxModeloMedidorPressao->setCurrentIndex(e.modeloMedidor);
    // Without a stored port the selection is emptied, so a port picked before Cancel does not stay
    // visible.
    if (e.portaMedidor > 0)
        pComboBoxSeriaisMedidorPressao->SetSelectedPort(e.portaMedidor);
    else
        pComboBoxSeriaisMedidorPressao->setCurrentIndex(-1);
    pCheckBoxPararInativo->setChecked(e.pararInativo);
    pCheckBoxDetectarMarcapasso->setChecked(e.marcapasso);
    pEditTempoFimEstagio->setText(e.tempoFimEstagio);
    pGroupBoxCronoEstagios->SetItemIndex(e.cronoEstagios);
    pCheckBoxApagaArquivos->setChecked(e.apagaArquivos);
    pComboBoxTipoDeImagemDicom->setCurrentIndex(e.tipoImagem);
    // The enabling the two monitor boxes give their controls.
    pCheckBoxUsarMedidorPressaoClick();
}

// ---- OK ----

void TpFrmDialogoConfigGerais::pBotaoOkClick()
{
    TpDataModuleKinvexFirebird *modulo = moduloProtocolos_ ? ModuloConectado() : nullptr;
    // 2.
    if (modulo) {
        // The pending protocol and stage rows go in before step 3 checks that a new protocol has
        // stages.
        PostaPendente(*modulo, modulo->pClientDataSetProtocolos, __LINE__);
        PostaPendente(*modulo, modulo->pClientDataSetEstagios, __LINE__);
    }
    // 3.
    if (NovoProtocolo && !ProtocoloNovoTemEstagios()) {
        MostraProtocoloSemEstagios();
        // mrNone keeps the dialog open. The return comes before the clinic is posted and before
        // any setting is copied.
        SetModalResult(platform::ui::mrNone);
        return;
    }
    // 4.
    if (modulo) {
        TClientDataSet &usuarios = modulo->pClientDataSetUsuarios;
        try {
            // The first clinic may still be an unposted insert in a table that counts as empty, so
            // the state is tested as well.
            if (!usuarios.IsEmpty() || usuarios.State() == TDataSetState::dsInsert)
                UsuarioAtivo = usuarios.FieldByName(QStringLiteral("Numero")).AsInteger();
            if (Editando(usuarios))
                usuarios.Post();
        } catch (const EDatabaseError &erro) {
            modulo->MostraErroBaseDeDados(erro, usuarios, Unidade, __LINE__);
        }
    }
    // 5.
    bool fecha = true;
    // With nothing changed the checks and the copy are skipped, but steps 6 to 8 still run.
    if (DialogoAlterado) {
        // The position in this array is the number stored in MedidaEmTela. Ticking the ST level
        // and the ST inclination gives {1, 3}; exactly two must be ticked.
        const std::array<QCheckBox *, 4> medidas{pCheckBoxAmpRVisivel, pCheckBoxNivelSTVisivel,
                                                 pCheckBoxNivelPTJVisivel, pCheckBoxInclSTVisivel};
        std::vector<int> marcadas;
        for (size_t i = 0; i < medidas.size(); ++i)
            if (medidas[i]->isChecked())
                marcadas.push_back(int(i));
        // A failed check is only noted in `fecha`: steps 6 and 7 still run, and the return after
        // them keeps the dialog open with nothing written by SalvaConfiguracoes.
        if (!ValidaZonasTreinamento()) {
            fecha = false;
        } else if (marcadas.size() != 2) {
            MessageBox(platform::text::LoadStr(37071) + platform::text::LoadStr(37070) + platform::text::LoadStr(37069),
                       StrId(49941), MessageIcon::None, MessageButtons::Ok);
            // Brings forward the page with the measure boxes. The page veto filters user events,
            // so this change made by code goes through.
            pPageControlConfig->setCurrentWidget(pTabSheetAmbiente);
            fecha = false;
        } else {
            MedidaEmTela = {marcadas[0], marcadas[1]};
            // A text that does not convert leaves here, before anything is copied.
            CopiaControlesParaConfiguracao();
        }
    }
    // 6.
    if (modulo) {
        modulo->NumeroDerivacoesPadrao = NumeroDerivacoes;
        PassaProtocolosAtivosAoModulo();
        modulo->ErgometroPadrao = TipoErgometro == 1 ? QStringLiteral("Bicicleta") : QStringLiteral("Esteira");
    }
    // 7.
    GravaConfiguracoesBaseDeDados();
    if (!fecha)
        return;
    // 8: the confirmed configuration reaches the file once, as the dialog closes.
    SalvaConfiguracoes();
    // Set after everything else, so an exception in an earlier step leaves the dialog open.
    SetModalResult(platform::ui::mrOk);
}

void TpFrmDialogoConfigGerais::CopiaControlesParaConfiguracao()
{
    // Both texts are converted before anything is copied (EConvertError otherwise).
    const QString incremento = pMaskEditIncrementoPressao->text().trimmed();
    // An empty increment counts as 0. Both results wait in locals until their fields are reached
    // further down.
    const int incrementoDaPressao = incremento.isEmpty() ? 0 : platform::text::StrToInt(incremento);
    const float fatorCorrecaoVE = float(platform::text::StrToFloat(pEditFatorCorrecaoVE->text()));

    // The flags change only after both conversions. A bad number therefore leaves DialogoAlterado
    // set, and the next OK tries the copy again.
    ConfiguracaoModificada = true;
    DialogoAlterado = false;
    // 1-5.
    UtilizarTreinamento = pCheckBoxTreinamento->isChecked();
    TipoErgometro = pComboBoxErgometro->currentIndex();
    const int portaErgometro = pComboBoxSeriaisErgometro->GetSelectedPort();
    // Only the selected kind of ergometer gets new values; the other keeps its model, port and
    // control mode. A port of 0 or less means none chosen and keeps the stored one.
    if (TipoErgometro == 1) {
        ModeloCiclo = pComboBoxModeloErgometro->currentIndex();
        if (portaErgometro > 0)
            PortaSerialCiclo = portaErgometro;
        ControleAutomaticoCiclo = pComboBoxControlaErgometro->currentIndex() != 0;
    } else {
        ModeloEsteira = pComboBoxModeloErgometro->currentIndex();
        if (portaErgometro > 0)
            PortaSerialEsteira = portaErgometro;
        ControleAutomaticoEsteira = pComboBoxControlaErgometro->currentIndex() != 0;
        // Automatic lubrication exists for treadmill model 10 only; another model turns it off
        // whatever its list shows.
        LubrificacaoAutomatica = ModeloEsteira == 10 && pComboBoxLubAutomatica->currentIndex() != 0;
    }
    AplicaTipoErgometro(false);
    // 6.
    UsarMedidorPressao = pCheckBoxUsarMedidorPressao->isChecked();
    ControleAutomaticoMedidorPressao = pCheckBoxMedirPressaoAuto->isChecked();
    ModeloMedidorPressao = pComboBoxModeloMedidorPressao->currentIndex();
    const int portaMedidor = pComboBoxSeriaisMedidorPressao->GetSelectedPort();
    if (portaMedidor > 0)
        PortaSerialMedidorPressao = portaMedidor;
    // 7-9.
    VersaoEletro = pComboBoxVersaoDoEletro->currentIndex();
    // Item 0 gives 50 and item 1 gives 60. The message comes only when the value differs from the
    // stored one.
    const int frequencia = 50 + 10 * pRadioGroupFrequenciaRede->ItemIndex();
    if (frequencia != FrequenciaRede) {
        FrequenciaRede = frequencia;
        MessageBox(StrId(37068), QStringLiteral("Kinvex"), MessageIcon::Information, MessageButtons::Ok);
    }
    FiltroRede = pCheckBoxFiltroRede->isChecked();
    FiltroMuscular = pCheckBoxFiltroMuscular->isChecked();
    // 10.
    SecaoTendenciasVisivel = pCheckBoxTendenciasVisivel->isChecked();
    SecaoMedidasVisivel = pCheckBoxMedidasVisivel->isChecked();
    SecaoMediasVisivel = pCheckBoxMediasVisivel->isChecked();
    SecaoVentilometriaVisivel = pCheckBoxVentilometriaVisivel->isChecked();
    MostrarBarraDeDetalhes = pCheckBoxMostraBarraDetalhes->isChecked();
    MostrarBarraDeFerramentas = pCheckBoxMostraBarraFerramentas->isChecked();
    // 11: with 3 leads the measures section cannot be shown; the boxes' handlers run.
    const int derivacoes = pRadioGroupNroCanais->ItemIndex();
    // Item 1 is 12 leads and item 2 is 3 leads; item 0, or no choice, is 13.
    NumeroDerivacoes = derivacoes == 1 ? 12 : derivacoes == 2 ? 3 : 13;
    if (NumeroDerivacoes == 3) {
        if (pCheckBoxMedidasVisivel->isChecked()) {
            // Ticking the averages section runs pCheckBoxSecaoClick, which unticks the remaining
            // sections, so one section stays in view.
            pCheckBoxMedidasVisivel->setChecked(false);
            pCheckBoxMediasVisivel->setChecked(true);
        }
        pCheckBoxMedidasVisivel->setEnabled(false);
    } else {
        pCheckBoxMedidasVisivel->setEnabled(true);
    }
    // 12-13.
    ServidorWorklist = Para8Bits(pEditServidorWorklist->text());
    ServidorEnvio = Para8Bits(pEditServidorEnvio->text());
    PortaServidorWorklist = Para8Bits(pEditPortaServidorWorklist->text());
    PortaServidorEnvio = Para8Bits(pEditPortaServidorEnvio->text());
    LocalAEWorklist = Para8Bits(pEditLocalAEWorklist->text());
    LocalAEEnvio = Para8Bits(pEditLocalAEEnvio->text());
    CalledAEWorklist = Para8Bits(pEditCalledAEWorklist->text());
    CalledAEEnvio = Para8Bits(pEditCalledAEEnvio->text());
    for (size_t i = 0; i < 13; ++i)
        NomeCanal13Derivacoes[i] = pEditNomeCanal_12_13Der[i]->text();
    for (size_t i = 0; i < 3; ++i)
        NomeCanal3Derivacoes[i] = pEditNomeCanal_3Der[i]->text();
    // 14: the short-record leads, then their lists renamed after the channels.
    const std::array<QComboBox *, 3> curtos{pComboBoxDerivacao1, pComboBoxDerivacao2, pComboBoxDerivacao3};
    for (size_t d = 0; d < 3; ++d)
        RegistroCurtoCanal[d] = curtos[d]->currentIndex();
    // The lists hold the first 12 of the 13 channel names, in the same order. The index is set
    // again after the rename, so the chosen lead keeps its position under its new name.
    for (size_t d = 0; d < 3; ++d) {
        for (int i = 0; i < 12 && i < curtos[d]->count(); ++i)
            curtos[d]->setItemText(i, NomeCanal13Derivacoes[size_t(i)]);
        curtos[d]->setCurrentIndex(RegistroCurtoCanal[d]);
    }
    // 15-17.
    IncrementoDaPressao = incrementoDaPressao;
    RegistroAutomaticoAtivo = pCheckBoxRegistroAutomaticoAtivo->isChecked();
    RegistroAutomaticoPressaoAtivo = pCheckBoxRegistroAutomaticoPressao->isChecked();
    RegistroAutomaticoCurto = pRadioGroupRegistroAutomatico->ItemIndex();
    RegistroColorido = pCheckBoxRegistroColorido->isChecked();
    RegistroComGrade = pCheckBoxRegistroComGrade->isChecked();
    // 18: no item chosen keeps a resolution the list does not offer.
    const int dpi = ResolucaoDoItem(pComboBoxResolucaoDasImagensAoImprimir->currentIndex());
    if (dpi >= 0)
        ResolucaoAoImprimirPorImagens = dpi;
    // 19-22.
    UtilizarImpressaoPorImagens = pCheckBoxImpressaoPorImagens->isChecked();
    ImpressaoOnLine = pCheckBoxImpressaoOnLine->isChecked();
    ImpressaoMedias = pCheckBoxImpressaoMedias->isChecked();
    ImprimePressaoNoECG = bCheckBoxImprimePressaoNoECG->isChecked();
    TipoRegistroLongo = pComboBoxTipoRegistroLongo->currentIndex();
    ConfirmarMudancaFase = pCheckBoxPedirConfirmAntesDeMudarFase->isChecked();
    // 23-25.
    TracoPapelFC = pShapeFC->BrushColor();
    TracoPapelST = pShapeST->BrushColor();
    TracoPapelDP = pShapeDP->BrushColor();
    TracoPapelPA = pShapePas->BrushColor();
    TracoPapelVE = pShapeVE->BrushColor();
    TracoPapelVECarga = pShapeVECarga->BrushColor();
    // List positions count from 0 and thicknesses from 1, so the first item means 1.
    EspessuraTracoPapel = pComboBoxEspessura->currentIndex() + 1;
    EspessuraTracado = pComboBoxEspessuraRegistro->currentIndex() + 1;
    EspessuraGrade = pComboBoxEspessuraDaGrade->currentIndex() + 1;
    // Each colour goes to the dialog's own field and to `Controles` in one chain, so the two
    // cannot differ.
    Controles.CorBarraTitulo = CorBarraTitulo = pPanelBarraCabecalho->Color();
    Controles.CorFonteBarraTitulo = CorFonteBarraTitulo = pPanelBarraCabecalho->FontColor();
    Controles.CorBarraTituloBloco = CorBarraTituloBloco = pPanelBarraBloco->Color();
    Controles.CorFonteBarraTituloBloco = CorFonteBarraTituloBloco = pPanelBarraBloco->FontColor();
    // 26-28.
    TabelaAtiva = pNotebookTabelaAptidao->currentIndex();
    UnidadeAmplitude = pComboBoxUnidadeAmplitude->currentIndex();
    UnidadeVelocidade = pComboBoxUnidadeVelocidade->currentIndex();
    PosAutomaticoCampoMedidas = pCheckBoxPosAutomaticoCampo->isChecked();
    TempoAposY_MedidaST = pComboBoxTempoAposY->currentIndex();
    // 29-33.
    if (!UtilizarVentilometria && pCheckBoxVentilometria->isChecked() && !VentilometroIniciado)
        ReiniciarParaVentilometria = true;
    // Assigned after the test above, which needs the old value to see ventilometry being switched
    // on.
    UtilizarVentilometria = pCheckBoxVentilometria->isChecked();
    FatorCorrecaoVE = fatorCorrecaoVE;
    const QString intervalo = pEditIntervaloDeCaptura->text();
    // Only the leading digits count: "10 s" gives 10. A text starting with a blank or a letter
    // gives 0, as does a number too large to convert.
    int digitos = 0;
    while (digitos < intervalo.size() && intervalo[digitos] >= QLatin1Char('0') && intervalo[digitos] <= QLatin1Char('9'))
        ++digitos;
    int captura = 0;
    IntervaloCaptura = digitos > 0 && platform::text::TryStrToInt(intervalo.left(digitos), captura) ? captura : 0;
    MonitorVentilometriaRecuperacao = pCheckBoxMonitorVentilometriaRecuperacao->isChecked();
    // 34.
    for (size_t i = 0; i < 13; ++i)
        Controles.CanalRegistroLongo[i] = CanalRegistroLongo[i] = pCheckBoxCanal[i]->isChecked();
    // 35: the working zones become the selected pattern's zones.
    if (PadraoPrescricaoAtual != 0) {
        // Old zones are deleted until Locate finds none, then the working ones are appended: with
        // four old zones and five working ones, four go and five come. Controls bound to the table
        // stay quiet between DisableControls and EnableControls.
        const Value id{std::int32_t(PadraoPrescricaoAtual)};
        pmemtbZonas.DisableControls();
        while (pmemtbZonas.Locate(IdPadrao, id))
            pmemtbZonas.Delete();
        for (pmemtbZonasAtual.First(); !pmemtbZonasAtual.Eof(); pmemtbZonasAtual.Next()) {
            pmemtbZonas.Append();
            // Fields are matched by name and not by position, so pmemtbZonas must have the fields
            // of the working table.
            for (int f = 0; f < pmemtbZonasAtual.FieldCount(); ++f) {
                const TField &campo = pmemtbZonasAtual.Fields(f);
                pmemtbZonas.FieldByName(campo.FieldName()).SetAsVariant(campo.AsVariant());
            }
            pmemtbZonas.Post();
        }
        pmemtbZonas.EnableControls();
    }
}

// ---- Cancel and close ----

void TpFrmDialogoConfigGerais::pBotaoCancelarClick()
{
    // The cancel result is set first and taken back below when a new protocol has no stages; the
    // last value counts.
    SetModalResult(platform::ui::mrCancel);
    if (NovoProtocolo && !ProtocoloNovoTemEstagios()) {
        MostraProtocoloSemEstagios();
        SetModalResult(platform::ui::mrNone);
    }
}

// Asked for any result, Cancel included, so a protocol or stage row still in edit is posted here.
// The clinic row is left out: OK has posted it already, or FormClose cancels it.
bool TpFrmDialogoConfigGerais::FormCloseQuery()
{
    if (TpDataModuleKinvexFirebird *modulo = moduloProtocolos_ ? ModuloConectado() : nullptr) {
        // A refusal of the rules leaves here: the dialog stays open.
        for (TClientDataSet *d : {&modulo->pClientDataSetProtocolos, &modulo->pClientDataSetEstagios})
            if (Editando(*d))
                d->Post();
    }
    if (!NovoProtocolo || ProtocoloNovoTemEstagios())
        return true;
    MostraProtocoloSemEstagios();
    return false;
}

void TpFrmDialogoConfigGerais::done(int resultado)
{
    // A dialog that is not visible skips the query and the cleanup, so FormClose runs only for one
    // that was shown.
    if (isVisible()) {
        // Stays false when the query throws, so an error keeps the dialog open just as a refusal
        // does.
        bool pode = false;
        try {
            pode = FormCloseQuery();
        } catch (const EChaveNaoEncontrada &recusa) {
            MessageBox(platform::text::fromCp1252(recusa.what()), StrId(37074), MessageIcon::None, MessageButtons::Ok);
        } catch (...) {
            platform::ui::HandleEscapedException(this, std::current_exception());
        }
        if (!pode) {
            // Clears the result left by OK or Cancel, which would otherwise still ask the dialog
            // to close.
            SetModalResult(platform::ui::mrNone);
            return;
        }
        // Unlike the query, a failure of the cleanup is shown and the dialog closes anyway.
        try {
            FormClose(resultado);
        } catch (...) {
            platform::ui::HandleEscapedException(this, std::current_exception());
        }
    }
    ModalDialog::done(resultado);
}

void TpFrmDialogoConfigGerais::FormClose(int resultado)
{
    TpDataModuleKinvexFirebird *modulo = moduloProtocolos_ ? ModuloConectado() : nullptr;
    // 1.
    if (modulo) {
        // Done before the filter is removed and the controls are reset, so row moves below no
        // longer call AtualizaNomeFormula.
        modulo->pClientDataSetProtocolos.AfterScroll = AfterScrollProtocolosOriginal;
        AfterScrollProtocolosOriginal = nullptr;
        RemoveFiltroProtocolos();
    }
    // 2: the controls from the store, except the pressure monitor and the controls the copy
    // leaves alone, which take the state they were shown with.
    if (resultado == platform::ui::mrCancel) {
        // The stored configuration is shown first and the snapshot afterwards, because the
        // snapshot must have the last word on the controls it covers.
        MostraNosControles();
        AplicaTipoErgometro(true);
        RestauraEstadoAoMostrar();
        pDBLookupListBoxPadroesPrescricaoClick();
        // These undo edits of patterns and zones, using the copies FormShow made.
        pmemtbPadroesPrescricao.CopyFrom(CopiaPadroesPrescricao);
        pmemtbZonas.CopyFrom(CopiaZonas);
    }
    // 3.
    if (modulo) {
        // Each dataset has its own try, so a failed Cancel on one does not leave the next in edit.
        for (TClientDataSet *d : {&modulo->pClientDataSetEstagios, &modulo->pClientDataSetProtocolos,
                                  &modulo->pClientDataSetUsuarios}) {
            try {
                if (Editando(*d))
                    d->Cancel();
            } catch (const EDatabaseError &erro) {
                modulo->MostraErroBaseDeDados(erro, *d, Unidade, __LINE__);
            }
        }
    }
    // 4.
    DialogoAlterado = false;
}

// ---- Pages, sections, leads ----

bool TpFrmDialogoConfigGerais::pPageControlConfigChanging() const
{
    // The lock needs both conditions: state 10 with phase 30 or above refuses a change, while
    // state 10 with phase 29, or another state, allows it.
    return !(EstadoExame == 10 && Fase >= 30);
}

// Focus goes to the button of the table in view; index 1 is the Cooper page, as CriaTabelasAptidao
// adds it second.
void TpFrmDialogoConfigGerais::pTabSheetAptidaoShow()
{
    (pNotebookTabelaAptidao->currentIndex() == 1 ? pBotaoCooper : pBotaoAHA)->setFocus();
}

// At most one section stays ticked. Unticking another one enters this handler again for that box,
// which is then unticked and only sets the change mark, so the recursion stops there. Unticking
// the last section leaves none.
void TpFrmDialogoConfigGerais::pCheckBoxSecaoClick(QCheckBox *secao)
{
    if (secao->isChecked())
        for (QCheckBox *outra : {pCheckBoxTendenciasVisivel, pCheckBoxMedidasVisivel, pCheckBoxMediasVisivel,
                                 pCheckBoxVentilometriaVisivel})
            if (outra != secao)
                outra->setChecked(false);
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pRadioGroupNroCanaisClick()
{
    DialogoAlterado = true;
    // Item 2 is the 3-lead choice, as in CopiaControlesParaConfiguracao. The short-record lists
    // name the leads of the larger sets, so they are disabled with it.
    const bool tres = pRadioGroupNroCanais->ItemIndex() == 2;
    for (QComboBox *d : {pComboBoxDerivacao1, pComboBoxDerivacao2, pComboBoxDerivacao3})
        d->setEnabled(!tres);
}
