// The report sent to a PACS: 50 A4 pages at 300 dpi (text and a grid) rendered to files,
// converted to DICOM and stored on DCMTK's storescp, in each image form (BM_EnvioJpeg: one JPEG
// Secondary Capture per page; BM_EnvioPdf: one Encapsulated PDF). The send part is compared with
// storescu sending the same files to the same storescp: "ratio" is the median over the
// send / storescu pairs, five in turn after each rendering (goal: within 1.2); "render_s" is the
// rendering and conversion.
// storescu proposes, as the send does, only the SOP classes of the files (-R), with JPEG
// Baseline beside the uncompressed syntaxes (-xy): with its default proposal it cannot send a
// JPEG page at all and stops at the first one. Both runs count only when storescp has received
// every file. Both sides inherit this program's TCP_NODELAY (the DICOM layer sets it), storescp
// included, so neither waits on delayed acknowledgements.
//
// BM_PicoDeMemoria: the peak resident memory of the whole road, rendering, conversion and send,
// each case in a process of its own (this program started again with --pico): 1, 10 and 50
// pages in each form (goal: flat in the page count).
#include "platform/dicom/DicomObjetos.h"
#include "reports/PdfDasPaginas.h"
#include "reports/TPaginaBitmap.h"

#include "bench/MedidasBench.h"
#include "bench/PeerDicomBench.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using medidasbench::Mediana;

// One A4 page at 300 dpi: a 2 mm grid and 60 lines of text.
TPaginaBitmap *Pagina(int numero)
{
    auto *p = new TPaginaBitmap(300, 300);
    p->SetLargura(2480);
    p->SetAltura(3508);
    QPainter *pintor = p->Pintor();
    pintor->fillRect(0, 0, 2480, 3508, Qt::white);
    pintor->setPen(QColor(230, 180, 180));
    for (int x = 100; x < 2380; x += 24)
        pintor->drawLine(x, 300, x, 1500);
    for (int y = 300; y < 1500; y += 24)
        pintor->drawLine(100, y, 2380, y);
    pintor->setPen(Qt::black);
    QFont f = pintor->font();
    f.setPixelSize(36);
    pintor->setFont(f);
    for (int i = 0; i < 60; ++i)
        pintor->drawText(100, 1600 + i * 30,
                         QStringLiteral("Página %1, linha %2: frequência cardíaca máxima 182 bpm.").arg(numero).arg(i));
    return p;
}

platform::dicom::DadosDoEstudo Dados()
{
    platform::dicom::DadosDoEstudo d;
    d.AccessionNumber = "AC1";
    d.PatientName = "SOUZA^ANA";
    d.PatientID = "RC1";
    d.PatientBirthDate = "19700102";
    d.PatientSex = "F";
    d.PatientSize = "1.65";
    d.PatientWeight = "60";
    d.StudyInstanceUID = "1.2.3.4.5";
    d.Modality = "ECG";
    d.StudyDate = d.SeriesDate = "20261218";
    d.StudyTime = d.SeriesTime = "101500";
    d.RaizUID = "1.2.3.4";
    return d;
}

// The pages rendered and converted into `pasta`: the DICOM files to send.
std::vector<std::string> Converte(bool pdf, int paginas, const QString &pasta)
{
    const QString base = pasta + QStringLiteral("/1.2.3.4.5");
    const auto d = Dados();
    std::vector<std::string> dcm;
    if (pdf) {
        std::vector<TPaginaBitmap *> p;
        for (int i = 0; i < paginas; ++i)
            p.push_back(Pagina(i + 1));
        if (!GeraPdfDasPaginas(p, paginas, base)
            || platform::dicom::naxDcmPdf2Dcm((base + QStringLiteral(".pdf")).toStdString(), d, "1", 4, 0, "") != 0) {
            std::fprintf(stderr, "PDF conversion failed\n");
            std::exit(1);
        }
        dcm.push_back((base + QStringLiteral(".dcm")).toStdString());
        return dcm;
    }
    for (int i = 0; i < paginas; ++i) {
        std::unique_ptr<TPaginaBitmap> p(Pagina(i + 1));
        const QString jpg = base + QStringLiteral("_%1.jpg").arg(i);
        if (!SalvaPaginaJpeg(*p, jpg)
            || platform::dicom::naxDcmJpg2Dcm(jpg.toStdString(), d, std::to_string(i + 1), i ? 1 : 0,
                                              i ? dcm.back() : std::string())
                   != 0) {
            std::fprintf(stderr, "JPEG conversion failed\n");
            std::exit(1);
        }
        dcm.push_back((base + QStringLiteral("_%1.dcm").arg(i)).toStdString());
    }
    return dcm;
}

// storescp on a free port, writing into a folder of its own (emptied between runs).
struct Pacs {
    QTemporaryDir pasta;
    medidasbench::PeerDicom peer;
    int porta = 0;
    Pacs()
    {
        peer.Inicia(QStringLiteral("storescp"),
                    {QStringLiteral("+xa"), QStringLiteral("-aet"), QStringLiteral("PACS"), QStringLiteral("-od"), pasta.path()},
                    "PACS");
        porta = peer.Porta();
    }
    // Empties the folder; returns how many files it held.
    int Esvazia()
    {
        const QStringList arquivos = QDir(pasta.path()).entryList(QDir::Files);
        for (const QString &f : arquivos)
            QFile::remove(pasta.filePath(f));
        return int(arquivos.size());
    }
};

constexpr int ParesPorRenderizacao = 5;

double Segundos(Clock::time_point inicio) { return std::chrono::duration<double>(Clock::now() - inicio).count(); }

void Envio(benchmark::State &state, bool pdf)
{
    Pacs pacs;
    QTemporaryDir pasta;
    std::vector<double> razoes, render;
    for (auto _ : state) {
        auto inicio = Clock::now();
        const std::vector<std::string> dcm = Converte(pdf, 50, pasta.path());
        render.push_back(Segundos(inicio));
        QStringList argumentos{QStringLiteral("-R"), QStringLiteral("-xy"), QStringLiteral("-aet"), QStringLiteral("KINVEX"),
                               QStringLiteral("-aec"), QStringLiteral("PACS"), QStringLiteral("127.0.0.1"),
                               QString::number(pacs.porta)};
        for (const std::string &f : dcm)
            argumentos << QString::fromStdString(f);
        // The send and storescu in turn, a few pairs per rendering: a pair's ratio is what the
        // shared machine's load disturbs least.
        std::vector<double> envios;
        for (int par = 0; par < ParesPorRenderizacao; ++par) {
            inicio = Clock::now();
            if (platform::dicom::naxDcmSendFile(dcm, int(dcm.size()), "127.0.0.1", pacs.porta, "KINVEX", "PACS") != 0) {
                state.SkipWithError("send failed");
                return;
            }
            const double envio = Segundos(inicio);
            if (pacs.Esvazia() != int(dcm.size())) {
                state.SkipWithError("storescp did not receive every file of the send");
                return;
            }
            inicio = Clock::now();
            QProcess storescu;
            storescu.start(QStringLiteral("storescu"), argumentos);
            storescu.waitForFinished(-1);
            const double referencia = Segundos(inicio);
            if (storescu.exitStatus() != QProcess::NormalExit || storescu.exitCode() != 0
                || pacs.Esvazia() != int(dcm.size())) {
                state.SkipWithError("storescu did not store every file");
                return;
            }
            envios.push_back(envio);
            razoes.push_back(envio / referencia);
        }
        state.SetIterationTime(Mediana(envios));
    }
    state.counters["ratio"] = Mediana(razoes);
    state.counters["render_s"] = Mediana(render);
}

void BM_EnvioJpeg(benchmark::State &state) { Envio(state, false); }
void BM_EnvioPdf(benchmark::State &state) { Envio(state, true); }
BENCHMARK(BM_EnvioJpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EnvioPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PicoDeMemoria(benchmark::State &state)
{
    Pacs pacs;
    for (auto _ : state) {
        for (const char *forma : {"jpeg", "pdf"}) {
            for (int paginas : {1, 10, 50}) {
                const double mb = medidasbench::PicoDoFilhoMb(
                    {QString::fromLatin1(forma), QString::number(paginas), QString::number(pacs.porta)});
                state.counters[std::string(forma) + "_" + std::to_string(paginas) + "_MB"] = mb;
                std::printf("peak resident memory, %s, %d page(s): %.1f MB\n", forma, paginas, mb);
                pacs.Esvazia();
            }
        }
    }
}
BENCHMARK(BM_PicoDeMemoria)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return medidasbench::MainComPico(argc, argv, 3, [](char **valores) {
        QTemporaryDir pasta;
        const std::vector<std::string> dcm = Converte(std::strcmp(valores[0], "pdf") == 0, std::atoi(valores[1]), pasta.path());
        return platform::dicom::naxDcmSendFile(dcm, int(dcm.size()), "127.0.0.1", std::atoi(valores[2]), "KINVEX", "PACS") == 0;
    });
}
