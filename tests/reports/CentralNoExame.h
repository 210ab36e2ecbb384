#pragma once
// The printing centre over an open exam of the embedded database, printing to the PDF printer
// at 300 dpi: the composer, a centre whose record layouts print one block each, the events of
// the job, and the record fixtures the record page tests share. Window thread.
#include "records/TErgometria.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TConfiguracoesGerais.h"
#include "tests/reports/ImpressaoNoExame.h"
#include "tools/ecg/EcgSintetico.h"

#include <QDir>
#include <QtEndian>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace centralteste {

using examteste::Campos;

// The centre with each record layout printing one block of a record's height.
class CentralDeTeste : public TpFrmCentralDeImpressao {
public:
    using TpFrmCentralDeImpressao::TpFrmCentralDeImpressao;
    std::vector<int> impressos; // record numbers, in the order printed
    std::function<void()> durante; // run inside the first layout called

    void ImprimeRegistroCurto() override { Registro(meiaPagina); }
    void ImprimeRegistroCurtoSM() override { Registro(meiaPagina); }
    void ImprimeRegistro3D() override { Registro(meiaPagina); }
    void ImprimeRegistro3DSM() override { Registro(meiaPagina); }
    void ImprimeRegistroLongo() override { Registro(paginaInteira); }
    void ImprimeRegistroLongoSM() override { Registro(paginaInteira); }
    void ImprimeRegistroRepouso() override { Registro(paginaInteira); }
    void ImprimeRegistroLongoPaisagem() override { Registro(paisagem); }
    void ImprimeRitmo(bool) override { Registro(meiaPagina); }

    TBlocoRelatorio *meiaPagina = nullptr, *paginaInteira = nullptr, *paisagem = nullptr;

private:
    void Registro(TBlocoRelatorio *bloco)
    {
        if (durante) {
            auto f = std::move(durante);
            durante = nullptr;
            f();
        }
        impressos.push_back(pDataModuleKinvexFirebird->pClientDataSetRegistros.FieldByName(QStringLiteral("NumeroRegistro"))
                                .AsInteger());
        pFrmRelatorio->ImprimePainel(bloco);
    }
};

inline constexpr TDesenhoControle TextoDoBloco[] = {
    {"pLabelBlocoDeTeste", TTipoControle::Rotulo, 20, 20, 300, 20, 12, false, Qt::AlignLeft, "Bloco de teste"}};

class CentralNoExame : public ImpressaoNoExame<CentralDeTeste> {
protected:
    CentralNoExame() : ImpressaoNoExame("relatorio.pdf", 300) {}

    void SetUp() override
    {
        ImpressaoNoExame::SetUp();
        if (HasFatalFailure())
            return;
        central->meiaPagina = CriaBloco(relatorio.get(), "pPanelMeiaPagina", 504, 300, 0, TextoDoBloco);
        central->paginaInteira = CriaBloco(relatorio.get(), "pPanelPaginaInteira", 504, 600, 0, TextoDoBloco);
        central->paisagem = CriaBloco(relatorio.get(), "pPanelPaisagem", 712, 360, 0, TextoDoBloco);
        relatorio->Observador = [this](const TpFrmRelatorio::TEvento &e) {
            using E = TpFrmRelatorio::TEvento;
            switch (e.tipo) {
            case E::Inicio: eventos.push_back(QStringLiteral("inicio %1 %2").arg(e.nome).arg(e.orientacao)); break;
            case E::Documento: eventos.push_back(QStringLiteral("documento %1").arg(e.orientacao)); break;
            case E::Painel: eventos.push_back(e.nome); break;
            case E::Pagina: eventos.push_back(QStringLiteral("pagina")); break;
            case E::Fim: eventos.push_back(QStringLiteral("fim")); break;
            }
            if (aoEvento)
                aoEvento(e);
        };
    }
    // A strip record of that number and kind (0 short, 1 long, 2 rest).
    void Registro(int numero, int tipo, const Campos &extras = {})
    {
        Campos c{{"TipoRegistro", std::int32_t(tipo)}};
        c.insert(c.end(), extras.begin(), extras.end());
        RegistroECG(numero, 2, 60 * numero, c, 60, 30);
    }

    // The PDF files of the print jobs, in their order.
    QStringList Trabalhos() const
    {
        QStringList t = QDir(commonFolder()).entryList({QStringLiteral("relatorio-*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed);
        for (QString &s : t)
            s = QDir(commonFolder()).filePath(s);
        return t;
    }

    std::vector<QString> eventos;
    std::function<void(const TpFrmRelatorio::TEvento &)> aoEvento;
};

inline std::vector<QString> Lista(std::initializer_list<const char *> itens)
{
    std::vector<QString> v;
    for (const char *i : itens)
        v.push_back(QString::fromUtf8(i));
    return v;
}

// The blobs of a record of `canais` sample channels drawn from the synthetic ECG (R amplitude
// 0.5 mV and 0.1 mV more each channel), averaged beats of the whole beat length.
inline Campos EcgSinteticoDoRegistro(int canais)
{
    const auto &a = TValoresProporcionaisAAmostragem::Instancia();
    ecg::ParametrosEcg p;
    p.amostragem = a.GetAmostragem();
    QByteArray amostras, medias;
    for (int canal = 0; canal < canais; ++canal) {
        p.amplitudeR = 0.5 + 0.1 * canal;
        for (std::int16_t v : ecg::EcgSintetico(p, a.GetAmostrasPorBloco()))
            amostras.append(reinterpret_cast<const char *>(&v), 2);
        for (std::int16_t v : ecg::EcgSintetico(p, a.GetAmostrasPorMedia(), ecg::PosicaoR(p, 0) - a.GetAmostrasPorMedia() / 3))
            medias.append(reinterpret_cast<const char *>(&v), 2);
    }
    return {{"Amostras", amostras}, {"Medias", medias}, {"ComprimentoMedias", std::int32_t(a.GetAmostrasPorMedia())}};
}

// 13 floats: base + position / 100, so each lead's value is its own.
inline QByteArray Medidas(float base)
{
    QByteArray b(52, Qt::Uninitialized);
    for (int i = 0; i < 13; ++i) {
        const float v = base + float(i) / 100.0f;
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        qToLittleEndian<std::uint32_t>(bits, b.data() + 4 * i);
    }
    return b;
}

} // namespace centralteste
