/*
 * Moves the general settings between the settings file, the fields of the dialog and its controls,
 * and notes when the user changes something. Loading runs from LeArquivo through
 * MostraNosControles to the ergometer refresh and the hand-over of the active protocols; saving
 * gathers the control values into Controles and then writes the file. Two flags are kept apart:
 * DialogoAlterado is raised by changes to the controls, while ConfiguracaoModificada decides
 * whether the user is asked to save. Filling the controls raises the same signals as a user's
 * edit, so the order of the loading steps matters.
 */
#include "settings/TpFrmDialogoConfigGerais.h"

#include "components/TComboBoxSeriais.h"
#include "platform/text/Cp1252.h"
#include "platform/text/RegionalSettings.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

TpFrmDialogoConfigGerais *pFrmDialogoConfigGerais = nullptr;

namespace {

// Turns Windows-1252 bytes into a QString; the byte 0xE7 becomes "ç", where a UTF-8 reading would
// fail. The length is passed along, so a zero byte does not end the text early.
QString De8Bits(const QByteArray &texto)
{
    return platform::text::fromCp1252(std::string_view(texto.constData(), size_t(texto.size())));
}

} // namespace

TpFrmDialogoConfigGerais::TpFrmDialogoConfigGerais(QWidget *owner) : ModalDialog(owner)
{
    // Has to come first: the Liga methods connect controls, and those must exist by then.
    CriaPaginas();
    LigaConfiguracaoAlterada();
    LigaProtocolos();
    LigaFormulasVO2();
    LigaExibicao();
}

TpFrmDialogoConfigGerais::~TpFrmDialogoConfigGerais()
{
    // Runs while the controls still exist, since Qt deletes the child widgets later, in the base
    // class destructor.
    DesligaProtocolos();
}

// Routes the change signal of each listed control to ConfiguracaoAlterada, with one helper per
// kind of control. A new control marks the dialog as altered through this method just when it is
// added to the matching list.
void TpFrmDialogoConfigGerais::LigaConfiguracaoAlterada()
{
    // The toggled signal comes for a change made by setChecked too, so loading a different state
    // also marks the dialog as altered.
    const auto caixa = [this](QCheckBox *c) { connect(c, &QCheckBox::toggled, this, [this] { ConfiguracaoAlterada(); }); };
    // Combo boxes: only the user's choice, never the program's (see the header).
    const auto lista = [this](QComboBox *c) { connect(c, &QComboBox::activated, this, [this] { ConfiguracaoAlterada(); }); };
    const auto edicao = [this](QLineEdit *e) {
        connect(e, &QLineEdit::textChanged, this, [this] { ConfiguracaoAlterada(); });
    };
    for (QComboBox *c : {pComboBoxModeloMedidorPressao, pComboBoxLubAutomatica, pComboBoxDerivacao1, pComboBoxDerivacao2,
                         pComboBoxDerivacao3, pComboBoxUnidadeVelocidade, pComboBoxUnidadeAmplitude, pComboBoxTempoAposY,
                         pComboBoxVersaoDoEletro, pComboBoxEspessura, pComboBoxTipoRegistroLongo,
                         pComboBoxEspessuraRegistro, pComboBoxEspessuraDaGrade, pComboBoxResolucaoDasImagensAoImprimir,
                         pComboBoxTipoDeImagemDicom})
        lista(c);
    for (QCheckBox *c : {pCheckBoxTreinamento, pCheckBoxFiltroRede, pCheckBoxFiltroMuscular, pCheckBoxAmpRVisivel,
                         pCheckBoxNivelSTVisivel, pCheckBoxNivelPTJVisivel, pCheckBoxInclSTVisivel,
                         pCheckBoxRegistroAutomaticoPressao, pCheckBoxPedirConfirmAntesDeMudarFase, pCheckBoxPararInativo,
                         pCheckBoxDetectarMarcapasso, pCheckBoxMostraBarraDetalhes, pCheckBoxMostraBarraFerramentas,
                         pCheckBoxRegistroComGrade, pCheckBoxRegistroColorido, pCheckBoxImpressaoMedias,
                         pCheckBoxImpressaoOnLine, bCheckBoxImprimePressaoNoECG, pCheckBoxApagaArquivos})
        caixa(c);
    for (QCheckBox *c : pCheckBoxCanal)
        caixa(c);
    for (QLineEdit *e : {pMaskEditIncrementoPressao, pEditServidorWorklist, pEditPortaServidorWorklist,
                         pEditCalledAEWorklist, pEditLocalAEWorklist, pEditServidorEnvio, pEditPortaServidorEnvio,
                         pEditLocalAEEnvio, pEditCalledAEEnvio, pEditFatorCorrecaoVE, pEditIntervaloDeCaptura})
        edicao(e);
    connect(pRadioGroupRegistroAutomatico, &TRadioGroup::Click, this, [this] { ConfiguracaoAlterada(); });
    // The fitness table is chosen by page, not by an input control, so the page change is the
    // signal to watch.
    connect(pNotebookTabelaAptidao, &QStackedWidget::currentChanged, this, [this] { ConfiguracaoAlterada(); });
}

void TpFrmDialogoConfigGerais::changeEvent(QEvent *event)
{
    ModalDialog::changeEvent(event);
    // Qt sends this event both when the window gains and when it loses activation; the second test
    // lets the gain alone through, so focus is not moved in a window being left.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TpFrmDialogoConfigGerais::FormActivate()
{
    // On the fitness page the focus goes to the button of the table shown, AHA for page 0 and
    // Cooper otherwise. With no current page the pointer is null and the focus stays where it is.
    QWidget *pagina = pPageControlConfig->currentWidget();
    if (pagina == pTabSheetAptidao)
        (pNotebookTabelaAptidao->currentIndex() == 0 ? pBotaoAHA : pBotaoCooper)->setFocus();
    else if (pagina)
        pagina->setFocus();
}

// Raises DialogoAlterado and leaves ConfiguracaoModificada alone, so this call by itself does not
// lead to the save question.
void TpFrmDialogoConfigGerais::ConfiguracaoAlterada()
{
    DialogoAlterado = true;
}

void TpFrmDialogoConfigGerais::pBotaoAHAClick()
{
    // The page's currentChanged signal marks the dialog as altered. Choosing the table already
    // shown emits nothing and so marks nothing.
    pNotebookTabelaAptidao->setCurrentIndex(0);
}

void TpFrmDialogoConfigGerais::pBotaoCooperClick()
{
    pNotebookTabelaAptidao->setCurrentIndex(1);
}

void TpFrmDialogoConfigGerais::CarregaConfiguracoes()
{
    // Must come before the controls are filled, as they take their values from the fields it
    // loads.
    LeArquivo();
    MostraNosControles();
    // The ergometer refresh runs once for the kind now shown (it also sets DialogoAlterado);
    // it may have replaced an active protocol, so new exams take the protocols only now.
    AplicaTipoErgometro(false);
    PassaProtocolosAtivosAoModulo();
    // Cleared last, so whatever the handlers did to the flag during loading does not count as a
    // user's change.
    ConfiguracaoModificada = false;
}

// The controls take the values just loaded, in the load's order; their setters raise the change
// events listed in the header, so the dialog's handlers run as for a user's change.
void TpFrmDialogoConfigGerais::MostraNosControles()
{
    // Controles holds the values that ColheDosControles takes back from the controls before
    // saving. The two methods must cover the same members: one shown here but not gathered there
    // would keep its loaded value whatever the user chose.
    const TValoresDosControles &c = Controles;
    // 2-4.
    pEditServidorWorklist->setText(De8Bits(ServidorWorklist));
    pEditServidorEnvio->setText(De8Bits(ServidorEnvio));
    pEditPortaServidorWorklist->setText(De8Bits(PortaServidorWorklist));
    pEditPortaServidorEnvio->setText(De8Bits(PortaServidorEnvio));
    pEditLocalAEWorklist->setText(De8Bits(LocalAEWorklist));
    pEditLocalAEEnvio->setText(De8Bits(LocalAEEnvio));
    pEditCalledAEWorklist->setText(De8Bits(CalledAEWorklist));
    pEditCalledAEEnvio->setText(De8Bits(CalledAEEnvio));
    pCheckBoxApagaArquivos->setChecked(c.ApagaArquivosEnvio);
    pComboBoxTipoDeImagemDicom->setCurrentIndex(c.Encapsulamento);
    for (size_t i = 0; i < 13; ++i)
        pEditNomeCanal_12_13Der[i]->setText(NomeCanal13Derivacoes[i]);
    for (size_t i = 0; i < 3; ++i)
        pEditNomeCanal_3Der[i]->setText(NomeCanal3Derivacoes[i]);
    // 5-9.
    pComboBoxEspessuraRegistro->setCurrentIndex(EspessuraTracado - 1);
    // Thicknesses count from 1 and items from 0, so thickness 1 selects item 0. The same shift
    // applies to the trace box above and to pComboBoxEspessura below.
    pComboBoxEspessuraDaGrade->setCurrentIndex(EspessuraGrade - 1);
    pComboBoxVersaoDoEletro->setCurrentIndex(VersaoEletro);
    // The box is usable with version 2 alone. Disabling it does not stop setChecked further down,
    // so the loaded state is still shown and can be gathered again.
    pCheckBoxDetectarMarcapasso->setEnabled(VersaoEletro == 2);
    // Maps 50 to item 0 and 60 to item 1.
    pRadioGroupFrequenciaRede->SetItemIndex((FrequenciaRede - 50) / 10);
    pCheckBoxFiltroRede->setChecked(FiltroRede);
    pCheckBoxFiltroMuscular->setChecked(FiltroMuscular);
    pCheckBoxRegistroColorido->setChecked(RegistroColorido);
    pCheckBoxRegistroComGrade->setChecked(RegistroComGrade);
    pCheckBoxMostraBarraDetalhes->setChecked(MostrarBarraDeDetalhes);
    pCheckBoxMostraBarraFerramentas->setChecked(MostrarBarraDeFerramentas);
    pCheckBoxMedidasVisivel->setChecked(SecaoMedidasVisivel);
    pCheckBoxMediasVisivel->setChecked(SecaoMediasVisivel);
    pCheckBoxTendenciasVisivel->setChecked(SecaoTendenciasVisivel);
    pCheckBoxVentilometriaVisivel->setChecked(SecaoVentilometriaVisivel);
    pCheckBoxPedirConfirmAntesDeMudarFase->setChecked(ConfirmarMudancaFase);
    pGroupBoxCronoEstagios->SetItemIndex(c.OrdemCronometroEstagios);
    pCheckBoxImpressaoMedias->setChecked(ImpressaoMedias);
    bCheckBoxImprimePressaoNoECG->setChecked(ImprimePressaoNoECG);
    pComboBoxTipoRegistroLongo->setCurrentIndex(TipoRegistroLongo);
    for (size_t i = 0; i < 13; ++i)
        pCheckBoxCanal[i]->setChecked(c.CanalRegistroLongo[i]);
    // 10-12.
    pShapeFC->SetBrushColor(TracoPapelFC);
    pShapeST->SetBrushColor(TracoPapelST);
    pShapeDP->SetBrushColor(TracoPapelDP);
    pShapePas->SetBrushColor(TracoPapelPA);
    pShapeVE->SetBrushColor(TracoPapelVE);
    pShapeVECarga->SetBrushColor(TracoPapelVECarga);
    pComboBoxEspessura->setCurrentIndex(EspessuraTracoPapel - 1);
    pCheckBoxPararInativo->setChecked(c.PararInativo);
    pCheckBoxDetectarMarcapasso->setChecked(c.DetectarMarcapasso);
    // 13: the number of leads; with 3 the short-record leads cannot be chosen.
    pRadioGroupNroCanais->SetItemIndex(NumeroDerivacoes == 3 ? 2 : NumeroDerivacoes == 12 ? 1 : 0);
    // Disabling keeps the user out but not the program: the loop further down still gives these
    // boxes their names and their selected item.
    for (QComboBox *d : {pComboBoxDerivacao1, pComboBoxDerivacao2, pComboBoxDerivacao3})
        d->setEnabled(NumeroDerivacoes != 3);
    // 14-16.
    pMaskEditIncrementoPressao->setText(QString::number(IncrementoDaPressao));
    pCheckBoxRegistroAutomaticoAtivo->setChecked(RegistroAutomaticoAtivo);
    pCheckBoxRegistroAutomaticoPressao->setChecked(RegistroAutomaticoPressaoAtivo);
    // Follows the check box just set. The item is selected even when the group is disabled, so the
    // choice is there once the group is enabled.
    pRadioGroupRegistroAutomatico->setEnabled(pCheckBoxRegistroAutomaticoAtivo->isChecked());
    pRadioGroupRegistroAutomatico->SetItemIndex(RegistroAutomaticoCurto);
    pCheckBoxImpressaoOnLine->setChecked(ImpressaoOnLine);
    // 17-19: short-record leads named as the channels, the measures on screen, ST timing.
    const std::array<QComboBox *, 3> derivacoes{pComboBoxDerivacao1, pComboBoxDerivacao2, pComboBoxDerivacao3};
    // The first twelve of the thirteen channel names replace the item texts, and the test on count
    // stops earlier in a shorter list. Renaming does not move the selection, which is set
    // afterwards from the stored channel.
    for (size_t d = 0; d < 3; ++d) {
        for (int i = 0; i < 12 && i < derivacoes[d]->count(); ++i)
            derivacoes[d]->setItemText(i, NomeCanal13Derivacoes[size_t(i)]);
        derivacoes[d]->setCurrentIndex(RegistroCurtoCanal[d]);
    }
    // The position in this array is the measure's code, so the order must not change: 0 is the
    // first box, 3 the last.
    const std::array<QCheckBox *, 4> medidas{pCheckBoxAmpRVisivel, pCheckBoxNivelSTVisivel, pCheckBoxNivelPTJVisivel,
                                             pCheckBoxInclSTVisivel};
    // MedidaEmTela lists just the measures to show, so the boxes are cleared first; otherwise one
    // ticked before a reload would stay ticked. Codes outside 0 to 3 are passed over: 0, 2 and -1
    // tick the first and third boxes.
    for (QCheckBox *m : medidas)
        m->setChecked(false);
    for (int codigo : MedidaEmTela)
        if (codigo >= 0 && codigo < 4)
            medidas[size_t(codigo)]->setChecked(true);
    pCheckBoxPosAutomaticoCampo->setChecked(PosAutomaticoCampoMedidas);
    pComboBoxTempoAposY->setCurrentIndex(TempoAposY_MedidaST);
    pLabelTempoPosY->setEnabled(PosAutomaticoCampoMedidas);
    pComboBoxTempoAposY->setEnabled(PosAutomaticoCampoMedidas);
    // 21-23: title bars, ergometer kind, blood-pressure monitor.
    pPanelBarraCabecalho->SetColor(c.CorBarraTitulo);
    pPanelBarraCabecalho->SetFontColor(c.CorFonteBarraTitulo);
    pPanelBarraBloco->SetColor(c.CorBarraTituloBloco);
    pPanelBarraBloco->SetFontColor(c.CorFonteBarraTituloBloco);
    pComboBoxErgometro->setCurrentIndex(TipoErgometro);
    pCheckBoxUsarMedidorPressao->setChecked(UsarMedidorPressao);
    pCheckBoxMedirPressaoAuto->setChecked(ControleAutomaticoMedidorPressao);
    pComboBoxModeloMedidorPressao->setCurrentIndex(ModeloMedidorPressao);
    pComboBoxSeriaisMedidorPressao->SetSelectedPort(PortaSerialMedidorPressao);
    pEditTempoFimEstagio->setText(c.TempoFimEstagio);
    // Read back after the box was set above. The stage-end time needs both the monitor and
    // automatic measuring: with the monitor off it stays disabled even when the automatic box is
    // ticked.
    const bool usa = pCheckBoxUsarMedidorPressao->isChecked();
    pCheckBoxMedirPressaoAuto->setEnabled(usa);
    pComboBoxModeloMedidorPressao->setEnabled(usa);
    pComboBoxSeriaisMedidorPressao->setEnabled(usa);
    pEditTempoFimEstagio->setEnabled(usa && pCheckBoxMedirPressaoAuto->isChecked());
    pLabelTempoFimEstagio->setEnabled(usa && pCheckBoxMedirPressaoAuto->isChecked());
    // 24, 27, 29: training, fitness table and units, the ventilometry page.
    pCheckBoxTreinamento->setChecked(UtilizarTreinamento);
    pNotebookTabelaAptidao->setCurrentIndex(TabelaAtiva);
    pComboBoxUnidadeVelocidade->setCurrentIndex(UnidadeVelocidade);
    pComboBoxUnidadeAmplitude->setCurrentIndex(UnidadeAmplitude);
    // Fixed notation with two decimals: 1.5 appears as 1.50 and 1.234 as 1.23, apart from the
    // decimal separator.
    pEditFatorCorrecaoVE->setText(platform::text::FloatToStrF(double(FatorCorrecaoVE), platform::text::ffFixed, 7, 2));
    pCheckBoxVentilometria->setChecked(UtilizarVentilometria);
    pEditIntervaloDeCaptura->setText(QString::number(IntervaloCaptura));
    pCheckBoxMonitorVentilometriaRecuperacao->setChecked(MonitorVentilometriaRecuperacao);
    // Item 0 stands for true. ColheDosControles makes the reverse test, so a group with no item
    // selected reads as false.
    pRadioGroupSegundoGrafico->SetItemIndex(c.GraficoVECarga ? 0 : 1);
    // 34: printing through page images.
    // A resolution the list does not offer selects no item and is kept until the user picks one.
    pComboBoxResolucaoDasImagensAoImprimir->setCurrentIndex(ItemDaResolucao(ResolucaoAoImprimirPorImagens));
    // The two printing modes exclude each other, so one field drives both boxes with opposite
    // states; the resolution can be chosen in the image mode alone.
    pCheckBoxImpressaoPorImagens->setChecked(UtilizarImpressaoPorImagens);
    pCheckBoxImpressaoNormal->setChecked(!UtilizarImpressaoPorImagens);
    pComboBoxResolucaoDasImagensAoImprimir->setEnabled(pCheckBoxImpressaoPorImagens->isChecked());
}

// Fills Controles and nothing else; values with fields of their own are not collected here.
void TpFrmDialogoConfigGerais::ColheDosControles()
{
    TValoresDosControles &c = Controles;
    c.ApagaArquivosEnvio = pCheckBoxApagaArquivos->isChecked();
    c.Encapsulamento = pComboBoxTipoDeImagemDicom->currentIndex();
    c.OrdemCronometroEstagios = pGroupBoxCronoEstagios->ItemIndex();
    c.PararInativo = pCheckBoxPararInativo->isChecked();
    c.DetectarMarcapasso = pCheckBoxDetectarMarcapasso->isChecked();
    // Kept as typed, with no conversion, so text that is not a number passes through unchanged.
    c.TempoFimEstagio = pEditTempoFimEstagio->text();
    for (size_t i = 0; i < 13; ++i)
        c.CanalRegistroLongo[i] = pCheckBoxCanal[i]->isChecked();
    c.CorBarraTitulo = pPanelBarraCabecalho->Color();
    c.CorFonteBarraTitulo = pPanelBarraCabecalho->FontColor();
    c.CorBarraTituloBloco = pPanelBarraBloco->Color();
    c.CorFonteBarraTituloBloco = pPanelBarraBloco->FontColor();
    c.GraficoVECarga = pRadioGroupSegundoGrafico->ItemIndex() == 0;
}

void TpFrmDialogoConfigGerais::SalvaConfiguracoes()
{
    // Without this step the file would be written from the values of the last load or gathering,
    // not from what the controls show now.
    ColheDosControles();
    EscreveArquivo();
}

void TpFrmDialogoConfigGerais::PerguntaSalvarConfiguracoes()
{
    if (!ConfiguracaoModificada)
        return;
    using namespace platform::ui;
    // Any answer other than yes skips the writing; the fields and controls are not put back to the
    // stored values.
    if (MessageBox(platform::text::StrId(37075), platform::text::StrId(49972), MessageIcon::Question,
                   MessageButtons::YesNo, mrNo) == mrYes)
        SalvaConfiguracoes();
    // Cleared after either answer, so the same changes are not asked about twice.
    ConfiguracaoModificada = false;
}
