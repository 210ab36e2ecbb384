// "Enviar": the open exam's report rendered into page images, wrapped as DICOM objects (one
// JPEG Secondary Capture per page, or one Encapsulated PDF) and stored on the PACS of the
// "Dicom" page; and the worklist's batch step that opens an exam and sends it.

#include "monitor/DialogosDoExame.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "patients/TpFrmExamesWorklist.h"
#include "platform/dicom/DicomObjetos.h"
#include "platform/ini/TIniFile.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TErgometria.h"
#include "records/TPaciente.h"
#include "reports/PdfDasPaginas.h"
#include "reports/TPaginaBitmap.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmImpressao.h"
#include "reports/TpFrmRelatorio.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "settings/TpFrmModuleServerConfig.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QThread>

#include <sys/stat.h>

#include <exception>
#include <string>
#include <vector>

namespace ui = platform::ui;
using platform::text::LoadStr;
using platform::text::StrId;

namespace {

constexpr int MsgNaoExportadas = 15598;
constexpr int MsgExportadas = 15599;
constexpr int MsgFinalizado = 15600;
constexpr int MsgEnviando = 15601;
constexpr int MsgCriando = 15605;
constexpr int MsgIniciando = 15606;
constexpr int MsgJaExportado = 15607;
constexpr int MsgNadaSelecionado = 15610;
constexpr int TituloAtencao = 49972;
constexpr int TituloProva = 49173;

const QString Kinvex = QStringLiteral("Kinvex");

void Erro(int mensagem) { ui::MessageBox(StrId{mensagem}, Kinvex, ui::MessageIcon::Error, ui::MessageButtons::Ok); }

// A study UID that can name files: digits and dots only, 1 to 64 characters.
bool UidUtilizavel(const QByteArray &uid)
{
    if (uid.isEmpty() || uid.size() > 64)
        return false;
    for (char c : uid)
        if (c != '.' && (c < '0' || c > '9'))
            return false;
    return true;
}

// A decimal string as DICOM wants it: "." for the decimal mark, at most 16 characters.
std::string ValorDS(QByteArray v)
{
    v = v.trimmed();
    v.replace(',', '.');
    if (v.size() > 16)
        v.truncate(16);
    return v.toStdString();
}

bool VazioOuZero(const QByteArray &v) { return v.trimmed().isEmpty() || v.trimmed() == "0"; }

// The temporary folder of the DICOM files, made owner-only when missing (it holds patient
// data); empty when it cannot be made.
QString PastaTemporaria()
{
    const QString dicom = TpDataModuleKinvexFirebird::GetPastaComum() + QStringLiteral("/Vestrano/Kinvex/Dicom");
    const QString temp = dicom + QStringLiteral("/Temp");
    if (!QDir(temp).exists()) {
        if (!QDir().mkpath(dicom))
            return {};
        if (::mkdir(QFile::encodeName(temp).constData(), 0700) != 0 && !QDir(temp).exists())
            return {};
    }
    return temp + QLatin1Char('/');
}

// A send in progress: the window's messages processed between pages must not start another
// one on the same pages.
bool enviando = false;

struct ValoresDoEnvio {
    platform::dicom::DadosDoEstudo dados;
    QString servidor;
    int porta = 0;
    std::string aeLocal, aeChamado;
    QString pasta;
};

} // namespace

void TpJanelaMonitorECG::pToolbarButtonEnviarExameAoPACSClick()
{
    if (pFrmImpressao == nullptr || pFrmCentralDeImpressao == nullptr || pFrmRelatorio == nullptr
        || pDataModuleKinvexFirebird == nullptr || pErgometria == nullptr || pPaciente == nullptr
        || pFrmDialogoConfigGerais == nullptr || enviando)
        return;
    enviando = true;
    struct FimDoEnvio {
        ~FimDoEnvio() { enviando = false; }
    } fimDoEnvio;
    TpFrmImpressao &selecao = *pFrmImpressao;
    TpFrmDialogoConfigGerais &cfg = *pFrmDialogoConfigGerais;
    auto &modulo = *pDataModuleKinvexFirebird;
    const bool emLote = pFrmExamesWorklist != nullptr && pFrmExamesWorklist->EnviandoTodos;

    // 1.
    selecao.CarregaOpcoes();
    bool algumaSecao = false;
    for (QCheckBox *c : {selecao.pCheckBoxDados, selecao.pCheckBoxAnamnese, selecao.pCheckBoxCalculosBasicos,
                         selecao.pCheckBoxResPrevistosXAvaliados, selecao.pCheckBoxCalculosEstendidos,
                         selecao.pCheckBoxLaudo, selecao.pCheckBoxRegistros, selecao.pCheckBoxTabelaRegistros,
                         selecao.pCheckBoxTabelaPressao, selecao.pCheckBoxGraficos, selecao.pCheckBoxCondicionamento,
                         selecao.pCheckBoxRegistrosRitmo, selecao.pCheckBoxTodaDerivacaoRitmo,
                         selecao.pCheckBoxTrechoDerivacaoRitmo})
        algumaSecao = algumaSecao || c->isChecked();
    algumaSecao = algumaSecao || (selecao.pCheckBoxVentilometria->isChecked() && selecao.pCheckBoxVentilometria->isEnabled());
    if (!algumaSecao) {
        Erro(MsgNadaSelecionado);
        return;
    }

    // 2. The values of the objects, and the server: an address that cannot be used stops the
    // send before anything is rendered.
    ValoresDoEnvio v;
    auto &d = v.dados;
    d.PatientID = platform::text::toCp1252(pPaciente->GetRegistroClinico());
    d.PatientBirthDate = pPaciente->GetDataNascimento().toString(QStringLiteral("yyyyMMdd")).toStdString();
    const QString sexo = pPaciente->GetSexo();
    d.PatientSex = sexo.isEmpty() ? std::string("M") : platform::text::toCp1252(sexo.left(1));
    const QByteArray tamanho = pErgometria->GetDcmPatientSize();
    d.PatientSize = VazioOuZero(tamanho) ? QString::number(pErgometria->Anamnese->GetEstatura() * 0.01, 'f', 2).toStdString()
                                         : ValorDS(tamanho);
    const QByteArray peso = pErgometria->GetDcmPatientWeight();
    d.PatientWeight = VazioOuZero(peso) ? QString::number(pErgometria->Anamnese->GetPeso()).toStdString() : ValorDS(peso);
    d.ReferringPhysicianName = pErgometria->GetSolicitante().toStdString();
    d.StudyDescription = pErgometria->GetProcedimento().toStdString();
    const QByteArray modalidade = pFrmModuleServerConfig != nullptr ? pFrmModuleServerConfig->DcmModality : QByteArray();
    d.Modality = modalidade.isEmpty() ? std::string("ECG") : modalidade.toStdString();
    d.StudyDate = d.SeriesDate = pErgometria->GetData().toString(QStringLiteral("yyyyMMdd")).toStdString();
    d.StudyTime = d.SeriesTime = pErgometria->GetHora().toString(QStringLiteral("hhmmss")).toStdString();
    d.RaizUID = cfg.RaizUID.toStdString();
    v.servidor = QString::fromLatin1(cfg.ServidorEnvio);
    v.aeLocal = cfg.LocalAEEnvio.toStdString();
    v.aeChamado = cfg.CalledAEEnvio.toStdString();
    bool portaNumero = false;
    v.porta = QString::fromLatin1(cfg.PortaServidorEnvio).toInt(&portaNumero);
    const QByteArray uid = pErgometria->GetDcmStudyInstanceUID();
    if (cfg.pEditServidorEnvio->text().isEmpty() || cfg.pEditPortaServidorEnvio->text().isEmpty() || !portaNumero
        || v.porta < 1 || v.porta > 65535 || !UidUtilizavel(uid)) {
        if (emLote)
            pMenuItemFecharClick();
        Erro(MsgNaoExportadas);
        return;
    }

    // 3.
    const int registros = modulo.pClientDataSetRegistros.Active() ? modulo.pClientDataSetRegistros.RecordCount() : 0;

    // 4.
    if (pErgometria->GetDcmStatusExame() == 2
        && ui::MessageBox(StrId{MsgJaExportado}, StrId{TituloAtencao}, ui::MessageIcon::Warning,
                          ui::MessageButtons::YesNo)
               != ui::mrYes)
        return;
    // 5, 6.
    if (pToolbarButtonSalvar != nullptr && pToolbarButtonSalvar->isEnabled())
        pToolbarButtonSalvarClick();
    if (registros <= 0)
        return;

    // 7.
    TpFrmProgresso *progresso = pFrmProgresso;
    auto avanca = [progresso](int posicao, int texto) {
        if (progresso != nullptr)
            progresso->AlteraProgresso(std::uint8_t(posicao), LoadStr(texto));
    };
    avanca(0, MsgIniciando);
    if (progresso != nullptr)
        progresso->Mostra();
    avanca(0, MsgCriando);

    v.pasta = PastaTemporaria();
    const QString base = v.pasta + QString::fromLatin1(uid);
    const bool apaga = cfg.pCheckBoxApagaArquivos->isChecked();
    const bool jpeg = cfg.pComboBoxTipoDeImagemDicom->currentIndex() == 0;
    TpFrmCentralDeImpressao &central = *pFrmCentralDeImpressao;
    TpFrmRelatorio &relatorio = *pFrmRelatorio;
    std::vector<QString> temporarios;
    bool erro = v.pasta.isEmpty();
    try {
        if (!erro) {
            // 8.
            const bool completo = cfg.ArquivoIni != nullptr
                                  && cfg.ArquivoIni->ReadBool(QStringLiteral("Impressao"), QStringLiteral("ExameCompleto"), false);
            if (completo != selecao.pCheckBoxExameCompleto->isChecked()) {
                selecao.pCheckBoxExameCompleto->setChecked(completo);
                selecao.pCheckBoxExameCompletoClick();
            } else if (completo) {
                selecao.pCheckBoxExameCompletoClick();
            }
            // 9. Pages of the paper's size, not of the printer's printable area.
            relatorio.ImpressaoPorImagens = false;
            central.IniciaSaidaBitmap(300);
            central.LimpaSelecao();
            central.ImprimeDados = selecao.pCheckBoxDados->isChecked();
            central.ImprimeAnamnese = selecao.pCheckBoxAnamnese->isChecked();
            central.ImprimeCalculosBasicos = selecao.pCheckBoxCalculosBasicos->isChecked();
            central.ImprimeResPrevAval = selecao.pCheckBoxResPrevistosXAvaliados->isChecked();
            central.ImprimeCalculosEstendidos = selecao.pCheckBoxCalculosEstendidos->isChecked();
            central.ImprimeLaudo = selecao.pCheckBoxLaudo->isChecked();
            central.ImprimeRegistros = selecao.pCheckBoxRegistros->isChecked();
            central.ImprimeTabelaRegistros = selecao.pCheckBoxTabelaRegistros->isChecked();
            central.ImprimeTabelaPressao = selecao.pCheckBoxTabelaPressao->isChecked();
            central.ImprimeGraficos = selecao.pCheckBoxGraficos->isChecked();
            central.ImprimeProgramaCondFisico = selecao.pCheckBoxCondicionamento->isChecked();
            central.ImprimeRegistrosRitmo = selecao.pCheckBoxRegistrosRitmo->isChecked();
            central.ImprimeTodoRitmo = selecao.pCheckBoxTodaDerivacaoRitmo->isChecked();
            central.ImprimeTrechoRitmo = selecao.pCheckBoxTrechoDerivacaoRitmo->isChecked();
            auto marcada = [](QCheckBox *c) { return c->isChecked() && c->isEnabled(); };
            central.ImprimeVentilometria = marcada(selecao.pCheckBoxVentilometria);
            central.ImprimeVentilometriaGraficos =
                central.ImprimeVentilometria && marcada(selecao.pCheckBoxVentilometriaGraficos);
            central.ImprimeVentilometriaDadosTabulares =
                central.ImprimeVentilometria && marcada(selecao.pCheckBoxVentilometriaDadosTabulares);
            central.ImprimeIdentificacaoPaciente = false;
            // 10.
            const bool impresso =
                central.Imprime(LoadStr(TituloProva) + pPaciente->GetNome(), false, true, false);
            const int paginas = std::min(relatorio.NumeroPaginas, int(relatorio.Paginas.size()));
            // The exam's DICOM identity as it is now, after the save and the report.
            d.AccessionNumber = pErgometria->GetDcmAccessionNumber().toStdString();
            d.PatientName = pErgometria->GetDcmPatientName().toStdString();
            d.StudyInstanceUID = pErgometria->GetDcmStudyInstanceUID().toStdString();
            erro = !UidUtilizavel(QByteArray::fromStdString(d.StudyInstanceUID));
            erro = erro || !impresso || relatorio.Interrompido || paginas <= 0;
            std::vector<std::string> dicom;
            if (!erro && jpeg) {
                // 12.
                for (int i = 0; i < paginas && !erro; ++i) {
                    avanca(i * 100 / paginas, MsgCriando);
                    QApplication::processEvents();
                    const QString jpg = base + QStringLiteral("_%1.jpg").arg(i);
                    const QString dcm = base + QStringLiteral("_%1.dcm").arg(i);
                    temporarios.push_back(jpg);
                    temporarios.push_back(dcm);
                    dicom.push_back(QFile::encodeName(dcm).toStdString());
                    if (std::size_t(i) >= relatorio.Paginas.size()) {
                        erro = true;
                        break;
                    }
                    TPaginaBitmap *&pagina = relatorio.Paginas[std::size_t(i)];
                    const bool salva = pagina != nullptr && SalvaPaginaJpeg(*pagina, jpg);
                    delete pagina;
                    pagina = nullptr;
                    erro = !salva
                           || platform::dicom::naxDcmJpg2Dcm(QFile::encodeName(jpg).toStdString(), d,
                                                             std::to_string(i + 1), i == 0 ? 0 : 1,
                                                             i == 0 ? std::string() : dicom[std::size_t(i) - 1])
                                  != 0;
                }
            } else if (!erro) {
                // 13.
                for (int i = 0; i < paginas; ++i)
                    temporarios.push_back(base + QStringLiteral("_%1.tif").arg(i));
                const QString pdf = base + QStringLiteral(".pdf");
                const QString dcm = base + QStringLiteral(".dcm");
                temporarios.push_back(dcm);
                temporarios.push_back(pdf);
                dicom.push_back(QFile::encodeName(dcm).toStdString());
                erro = !GeraPdfDasPaginas(relatorio.Paginas, paginas, base)
                       || platform::dicom::naxDcmPdf2Dcm(QFile::encodeName(pdf).toStdString(), d, "1", 4, 0, "") != 0;
            }
            avanca(50, MsgEnviando);
            if (!erro)
                erro = platform::dicom::naxDcmSendFile(dicom, int(dicom.size()), v.servidor.toStdString(), v.porta,
                                                       v.aeLocal, v.aeChamado)
                       != 0;
        }
    } catch (const std::exception &) {
        erro = true;
    }
    // 14., on every path once rendering has begun.
    if (apaga)
        for (const QString &f : temporarios)
            QFile::remove(f);
    central.DefineOrientacao(false);
    central.RestauraSaidaImpressora();
    relatorio.LiberaPaginas();
    update();
    avanca(100, MsgFinalizado);
    QThread::msleep(400);
    if (progresso != nullptr)
        progresso->Fecha();

    if (!erro) {
        // 15.
        modulo.pClientDataSetExames.Edit();
        pErgometria->SetDcmStatusExame(2);
        modulo.pClientDataSetExames.Post();
        pToolbarButtonSalvarClick();
        if (!emLote)
            ui::MessageBox(StrId{MsgExportadas}, Kinvex, ui::MessageIcon::Information, ui::MessageButtons::Ok);
        if ((pToolbarButtonFechar != nullptr && pToolbarButtonFechar->isEnabled()) || emLote)
            pMenuItemFecharClick();
        return;
    }
    // 16.
    if (emLote)
        pMenuItemFecharClick();
    Erro(MsgNaoExportadas);
}

void TpJanelaMonitorECG::EnviarExameDaWorklist()
{
    if (pDataModuleKinvexFirebird == nullptr || pFrmExamesWorklist == nullptr || pErgometria == nullptr)
        return;
    auto &modulo = *pDataModuleKinvexFirebird;
    TpFrmExamesWorklist &w = *pFrmExamesWorklist;
    // 1. The patient of the labels: by its number, the one key that names it alone (a name and
    // birth date may be shared, and a wrong patient would send the wrong person's data).
    auto &pacientes = modulo.pClientDataSetPacientes;
    pacientes.Close();
    pacientes.SetCommandText(QStringLiteral("SELECT * FROM PACIENTES ORDER BY NOME,DATANASCIMENTO"));
    pacientes.Open();
    pacientes.First();
    const int numeroPaciente = w.pLabelNumeroPaciente->text().toInt();
    bool achado = pacientes.Locate(QStringLiteral("Numero"), numeroPaciente);
    // 2. The exam of the labels becomes the current row (its keys are never rewritten).
    auto &exames = modulo.pClientDataSetExames;
    if (achado && !exames.Active())
        exames.Open();
    achado = achado && exames.Locate(QStringLiteral("NumeroExame"), w.pLabelNumeroExame->text().toInt())
             && exames.FieldByName(QStringLiteral("NumeroPaciente")).AsInteger() == numeroPaciente;
    if (!achado) {
        if (w.EnviandoTodos)
            pMenuItemFecharClick();
        Erro(MsgNaoExportadas);
        return;
    }
    modulo.AbreTabelasDoExame();
    // 3, 4.
    pErgometria->Abre();
    SetEstadoExame(20);
    pToolbarButtonEnviarExameAoPACSClick();
}
