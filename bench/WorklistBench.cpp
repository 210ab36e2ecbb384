// The worklist list of 1,000 orders from DCMTK's worklist server (wlmscpfs): CarregaWorklist
// (query, decoding, filters, sort, cells and the state of each order in the database) against
// a bare C-FIND of the same keys through DCMTK that keeps the answers undecoded. Reported: the
// time of each, and "ratio", the median over the iterations of list / bare C-FIND measured in
// the same iteration.
#include "bench/BaseKinvexBench.h"
#include "bench/PeerDicomBench.h"
#include "patients/ListaWorklist.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ExceptionBoundary.h"
#include "records/DataModuleKinvexFirebird.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/assoc.h>
#include <dcmtk/dcmnet/dimse.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kOrdens = 1000;
constexpr char kAe[] = "KVXWL";

QByteArray Uid(int i) { return "1.2.826.0.1.3680043.2.1125.9." + QByteArray::number(i); }

// The database with some of the orders' exams: in progress (every 50th) and stored (every 7th).
struct Base : TBaseKinvexBench {
    Base()
    {
        using namespace platform::db;
        Connection c;
        c.open({arquivo, QStringLiteral("SYSDBA"), {}, {}});
        inTransaction(c, [](Transaction &t) {
            Statement(t, QStringLiteral("INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) "
                                        "VALUES ('Paciente', '1960-01-01', 1)"))
                .execute();
            Statement exame(t, QStringLiteral("INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, "
                                              "DCM_EXAMEDICOM, DCM_STATUSEXAME, DCM_STUDYINSTANCEUID) "
                                              "VALUES (:N, 'ERGOMETRIA', 1, :N, 1, :STATUS, :UID)"));
            for (int i = 0; i < kOrdens; ++i) {
                if (i % 50 != 0 && i % 7 != 0)
                    continue;
                exame.setParam(QStringLiteral("N"), std::int32_t(i + 1));
                exame.setParam(QStringLiteral("STATUS"), std::int32_t(i % 50 == 0 ? 0 : 2));
                exame.setParam(QStringLiteral("UID"), QString::fromLatin1(Uid(i)));
                exame.execute();
            }
        });
    }
};

// wlmscpfs serving kOrdens orders from a private folder, on a free port.
struct Servidor {
    QTemporaryDir pasta;
    medidasbench::PeerDicom peer;
    int porta = 0;

    Servidor()
    {
        const QString dir = pasta.filePath(QString::fromLatin1(kAe));
        QDir().mkpath(dir);
        QFile(dir + QStringLiteral("/lockfile")).open(QIODevice::WriteOnly);
        const char *nomes[] = {"SILVA^JOAO", "SOUZA^\xC9RICA", "COSTA^LUIS^^DR", "LIMA^RITA", "CONCEI\xC7\xC3O^ANA"};
        for (int i = 0; i < kOrdens; ++i) {
            DcmFileFormat f;
            DcmDataset *d = f.getDataset();
            d->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
            d->putAndInsertString(DCM_PatientName, nomes[i % 5]);
            d->putAndInsertString(DCM_PatientID, QByteArray("RC" + QByteArray::number(i)).constData());
            d->putAndInsertString(DCM_PatientBirthDate, "19610412");
            d->putAndInsertString(DCM_PatientSex, i % 2 ? "F" : "M");
            d->putAndInsertString(DCM_PatientSize, "1.72");
            d->putAndInsertString(DCM_PatientWeight, "80");
            d->putAndInsertString(DCM_StudyInstanceUID, Uid(i).constData());
            d->putAndInsertString(DCM_AccessionNumber, QByteArray("AC" + QByteArray::number(i)).constData());
            d->putAndInsertString(DCM_RequestingPhysician, "MEDICO^PEDRO");
            d->putAndInsertString(DCM_RequestedProcedureDescription, "ESFOR\xC7O \xBB PROTOCOLO DE BRUCE");
            d->putAndInsertString(DCM_RequestedProcedureID, "RP1");
            DcmItem *passo = nullptr;
            d->findOrCreateSequenceItem(DCM_ScheduledProcedureStepSequence, passo, 0);
            passo->putAndInsertString(DCM_Modality, "ECG");
            passo->putAndInsertString(DCM_ScheduledStationAETitle, "KINVEX");
            passo->putAndInsertString(DCM_ScheduledProcedureStepStartDate, i % 3 ? "20261218" : "20261219");
            passo->putAndInsertString(DCM_ScheduledProcedureStepStartTime,
                                      QByteArray::number(80000 + (i % 10) * 10000).rightJustified(6, '0').constData());
            passo->putAndInsertString(DCM_ScheduledPerformingPhysicianName, "MEDICO^EXECUTANTE");
            passo->putAndInsertString(DCM_ScheduledProcedureStepDescription, "ERGOMETRIA");
            passo->putAndInsertString(DCM_ScheduledProcedureStepID, "SPS1");
            const QByteArray arquivo = QString(dir + QStringLiteral("/o%1.wl").arg(i)).toLocal8Bit();
            if (f.saveFile(arquivo.constData(), EXS_LittleEndianExplicit).bad()) {
                std::fprintf(stderr, "cannot write %s\n", arquivo.constData());
                std::exit(1);
            }
        }
        peer.Inicia(QStringLiteral("wlmscpfs"),
                    {QStringLiteral("-s"), QStringLiteral("-csk"), QStringLiteral("-dfp"), pasta.path()}, kAe);
        porta = peer.Porta();
    }
};

// The same keys through DCMTK, the answers kept as they came.
std::size_t FindBruto(int porta)
{
    T_ASC_Network *rede = nullptr;
    T_ASC_Parameters *parametros = nullptr;
    T_ASC_Association *associacao = nullptr;
    ASC_initializeNetwork(NET_REQUESTOR, 0, 5, &rede);
    ASC_createAssociationParameters(&parametros, ASC_DEFAULTMAXPDU);
    ASC_setAPTitles(parametros, "KINVEX", kAe, nullptr);
    ASC_setPresentationAddresses(parametros, "localhost", ("127.0.0.1:" + std::to_string(porta)).c_str());
    const char *sintaxes[] = {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax};
    ASC_addPresentationContext(parametros, 1, UID_FINDModalityWorklistInformationModel, sintaxes, 2);
    std::vector<std::unique_ptr<DcmDataset>> respostas;
    if (ASC_requestAssociation(rede, parametros, &associacao).good()) {
        DcmDataset chaves;
        chaves.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
        for (const DcmTagKey &t : {DCM_PatientName, DCM_PatientSex, DCM_PatientBirthDate, DCM_StudyInstanceUID,
                                   DCM_PatientID, DCM_AccessionNumber, DCM_PatientSize, DCM_PatientWeight,
                                   DCM_RequestingPhysician, DCM_RequestedProcedureDescription})
            chaves.insertEmptyElement(t);
        DcmItem *passo = nullptr;
        chaves.findOrCreateSequenceItem(DCM_ScheduledProcedureStepSequence, passo, 0);
        passo->putAndInsertString(DCM_Modality, "ECG");
        for (const DcmTagKey &t : {DCM_ScheduledProcedureStepStartDate, DCM_ScheduledProcedureStepStartTime,
                                   DCM_ScheduledStationAETitle})
            passo->insertEmptyElement(t);
        T_DIMSE_C_FindRQ pedido{};
        pedido.MessageID = associacao->nextMsgID++;
        OFStandard::strlcpy(pedido.AffectedSOPClassUID, UID_FINDModalityWorklistInformationModel,
                            sizeof pedido.AffectedSOPClassUID);
        pedido.DataSetType = DIMSE_DATASET_PRESENT;
        pedido.Priority = DIMSE_PRIORITY_MEDIUM;
        T_DIMSE_C_FindRSP resposta{};
        DcmDataset *detalhe = nullptr;
        int n = 0;
        DIMSE_findUser(
            associacao, ASC_findAcceptedPresentationContextID(associacao, UID_FINDModalityWorklistInformationModel),
            &pedido, &chaves, n,
            [](void *dados, T_DIMSE_C_FindRQ *, int, T_DIMSE_C_FindRSP *, DcmDataset *id) {
                static_cast<std::vector<std::unique_ptr<DcmDataset>> *>(dados)->emplace_back(new DcmDataset(*id));
            },
            &respostas, DIMSE_BLOCKING, 0, &resposta, &detalhe);
        delete detalhe;
        ASC_releaseAssociation(associacao);
        ASC_destroyAssociation(&associacao);
    } else {
        ASC_destroyAssociationParameters(&parametros);
    }
    ASC_dropNetwork(&rede);
    return respostas.size();
}

void BM_CarregaWorklist(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    static Base base;
    static Servidor servidor;
    platform::ui::SetProcessTerminator([](int codigo) {
        std::fprintf(stderr, "the data module ended the program (code %d)\n", codigo);
        std::exit(1);
    });
    TpDataModuleKinvexFirebird modulo;
    modulo.ConectaBaseDeDados();
    const TServidorWorklist configuracao{"127.0.0.1", QByteArray::number(servidor.porta), "KINVEX", kAe};
    TFiltrosWorklist filtros;
    filtros.Modalidade = QStringLiteral("ECG");
    TModeloWorklist lista;

    // A failed query would wait for its message box: report it and stop instead.
    const platform::dicom::WorklistAnswer prova =
        platform::dicom::FindWorklist({"127.0.0.1", servidor.porta, "KINVEX", kAe, "", "ECG", "", ""});
    if (prova.status != platform::dicom::WorklistOk) {
        state.SkipWithError(("the worklist query failed: " + prova.reason).c_str());
        return;
    }

    std::vector<double> razoes;
    for (auto _ : state) {
        auto inicio = Clock::now();
        if (CarregaWorklist(configuracao, filtros, lista, modulo) != ResultadoWorklist::Listada
            || lista.rowCount() != kOrdens) {
            state.SkipWithError("the list does not hold every order");
            break;
        }
        const double lista_s = std::chrono::duration<double>(Clock::now() - inicio).count();
        inicio = Clock::now();
        if (FindBruto(servidor.porta) != std::size_t(kOrdens)) {
            state.SkipWithError("the bare C-FIND did not get every order");
            break;
        }
        const double bruto_s = std::chrono::duration<double>(Clock::now() - inicio).count();
        razoes.push_back(lista_s / bruto_s);
    }
    if (!razoes.empty()) {
        std::nth_element(razoes.begin(), razoes.begin() + std::ptrdiff_t(razoes.size() / 2), razoes.end());
        state.counters["ratio"] = razoes[razoes.size() / 2];
    }
    modulo.DesconectaBaseDeDados();
}
BENCHMARK(BM_CarregaWorklist)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
