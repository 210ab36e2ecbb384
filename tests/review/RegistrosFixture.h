#pragma once
// The strip-record viewer's tests on records of the shared exam, at the trace tests' display
// scale: a fixture that fills the exam with records and opens the viewer on them.

#include "review/TpFrmRegistros.h"

#include "components/TCanalPanel.h"
#include "components/TKinvex.h"
#include "components/TNAXCalibradorMonitor.h"
#include "platform/canvas/TCanvasPanel.h"
#include "records/BlobsAmostras.h"
#include "records/TErgometria.h"
#include "tests/components/AmbienteTracados.h"
#include "tests/fixtures/ExamFixture.h"
#include "tools/ecg/EcgSintetico.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace registrosteste {

using examteste::Campos;
namespace cv = platform::canvas;

constexpr int N = 4400; // samples per lead at 600 Hz
constexpr int Q = 480;  // samples per averaged beat

// A colour per lead slot, all different, none of them black, white or a grid colour.
inline cv::TColor CorDistinta(int slot) { return 0x0000C0 | ((slot * 0x0F) << 8) | ((slot * 0x13) << 16); }
inline QByteArray CoresDistintas()
{
    records::TCoresCanais c{};
    for (int k = 0; k < 13; ++k)
        c[std::size_t(k)] = CorDistinta(k);
    return records::CodificaCores(c);
}

// A sample blob of a synthetic ECG, one block of n samples per lead slot, each lead's R wave a
// little taller than the one before; lead 4 with a depressed ST.
inline QByteArray Sintetico(const std::vector<int> &slotsDoExame, int n)
{
    QByteArray blob;
    for (int k : slotsDoExame) {
        ecg::ParametrosEcg p;
        p.amplitudeR = 0.6 + 0.1 * k;
        p.desvioST = k == 4 ? -0.2 : 0.0;
        const std::vector<std::int16_t> a = ecg::EcgSintetico(p, n);
        blob.append(reinterpret_cast<const char *>(a.data()), qsizetype(a.size() * 2));
    }
    return blob;
}

class Registros : public examteste::ExamFixture {
protected:
    void SetUp() override
    {
        ExamFixture::SetUp();
        if (HasFatalFailure())
            return;
        escala.emplace();
        UsaTela(1600, 1200, 400, 300);
    }
    void TearDown() override
    {
        viewer.reset();
        escala.reset();
        ExamFixture::TearDown();
    }

    void UsaTela(int px, int py, double mmx, double mmy) { escala->UsaTelaDoExame(px, py, mmx, mmy); }
    void Derivacoes(int n) { Altera(Ergometrias(), {{"NumeroDerivacoes", std::int32_t(n)}}); }
    void Registro(int numero, const Campos &extras = {}) { RegistroECG(numero, 30, 60 * numero, extras, N, Q); }

    // The viewer on the data module's current record, its paint box of the given size.
    TpFrmRegistros &Abre(int largura = 1000, int altura = 700)
    {
        viewer = std::make_unique<TpFrmRegistros>(nullptr);
        const bool tres = Ergometrias().FieldByName(QStringLiteral("NumeroDerivacoes")).AsInteger() == 3;
        (tres ? viewer->pPaintBoxGrade3 : viewer->pPaintBoxGrade13)->setFixedSize(largura, altura);
        viewer->FormShow();
        return *viewer;
    }
    TCanalPanel &Canal(int slot) { return *viewer->Canais[std::size_t(slot)]; }
    // The offset in the lead's block of a channel's first sample (the buffer it draws from).
    int Inicio(int slot, int lead, const std::vector<std::int16_t> &buffer, int porDerivacao)
    {
        return int(Canal(slot).Amostras - (buffer.data() + std::size_t(lead) * porDerivacao));
    }
    void VaiPara(int recNo)
    {
        viewer->pClientDataSetRegistros.SetRecNo(recNo);
        viewer->CarregaRegistro();
    }

    std::optional<testsupport::EscalaTracados> escala;
    std::unique_ptr<TpFrmRegistros> viewer;
};

} // namespace registrosteste
