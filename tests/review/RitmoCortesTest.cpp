// Records cut from the rhythm review's selection, on the open exam of a real database: the
// one-lead rhythm strip and the short or long ECG record (their samples, fields, layouts and
// place in time order, saved and read back by isql-fb, drawn by the record viewer), and the zoom
// window that shows the selection enlarged and drives the review from there.
#include "components/TCanalPanel.h"
#include "components/TKinvex.h"
#include "components/TNAXCalibradorMonitor.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ModalResult.h"
#include "records/BlobsAmostras.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TBlocoRitmo.h"
#include "records/TErgometria.h"
#include "records/TRegistrosRitmo.h"
#include "records/TRitmoOffLine.h"
#include "records/TRitmoOnLine.h"
#include "review/DialogosCompartilhados.h"
#include "review/TCalculoVO2.h"
#include "review/TpFrmRegistros.h"
#include "review/TpFrmRitmo.h"
#include "review/TpFrmZoomRitmo.h"
#include "review/TrechoDoRitmo.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/components/AmbienteTracados.h"
#include "tests/fixtures/ExamFixture.h"
#include "tests/review/SelecaoRitmo.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <optional>

using examteste::AmostraDoRitmo;
using examteste::BlocoDeRitmo;
using examteste::GravaRitmo;
using examteste::MediaDoRitmo;
using examteste::MedidaDoRitmo;
using platform::db::TClientDataSet;
using platform::text::StrId;
using selecaoritmo::Invariante;
using selecaoritmo::Peca;
namespace ui = platform::ui;

namespace {

constexpr int N = 4400; // samples per block at 600 Hz
constexpr int Q = 480;  // samples per averaged beat
constexpr int Largura = 1000, Altura = 520;

using Amostras = std::vector<std::int16_t>;

class Cortes : public examteste::ExamFixture {
protected:
    void SetUp() override
    {
        ExamFixture::SetUp();
        if (HasFatalFailure())
            return;
        escala.emplace();
        Tela(1600, 1200, 400, 300);
        config = std::make_unique<TpFrmDialogoConfigGerais>();
        pFrmDialogoConfigGerais = config.get();
        vo2 = std::make_unique<TCalculoVO2>(M(), *config);
        pCalculoVO2 = vo2.get();
        loja = selecaoritmo::AbreLoja(pasta, NumeroExame());
        Altera(Ergometrias(), {{"NumeroDerivacoes", 13}});
    }
    void TearDown() override
    {
        selecaoritmo::FechaLoja(janela, loja);
        pCalculoVO2 = nullptr;
        vo2.reset();
        pFrmDialogoConfigGerais = nullptr;
        config.reset();
        escala.reset();
        ExamFixture::TearDown();
    }

    void Tela(int px, int py, double mmx, double mmy) { escala->UsaTelaDoExame(px, py, mmx, mmy); }

    // Blocks whose rhythm channel is block mod 13, 7 s apart in exercise.
    static std::vector<BlocoDeRitmo> Blocos(int n)
    {
        std::vector<BlocoDeRitmo> b(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            auto &x = b[std::size_t(k)];
            x.SegundosTotal = 7 * k;
            x.Minutos = 7 * k / 60;
            x.Segundos = 7 * k % 60;
            x.CanalRitmo = k % 13;
        }
        return b;
    }
    void Ritmo(const std::vector<BlocoDeRitmo> &blocos)
    {
        loja->Inicia(NumeroExame());
        GravaRitmo(*loja, blocos);
    }

    // The review as the navigator opens it, with a trace panel of 1000 x 520 (P = 366).
    TpFrmRitmo &Abre(int pagina = TpFrmRitmo::PaginaUmaDerivacao)
    {
        return selecaoritmo::Abre(janela, pagina, Largura, Altura);
    }

    // The selection set as pieces (segment, InicioDestaque, ComprimentoDestaque), in order.
    static void Seleciona(TpFrmRitmo &j, const std::vector<Peca> &pecas)
    {
        for (auto &s : j.Segmentos)
            s->Destacado = false;
        for (const Peca &p : pecas) {
            TCanalRitmo &s = *j.Segmentos[std::size_t(p.segmento)];
            s.Destacado = true;
            s.InicioDestaque = p.inicio;
            s.ComprimentoDestaque = p.comprimento;
        }
        if (j.pNotebookRitmo->currentIndex() == TpFrmRitmo::PaginaTodasDerivacoes)
            for (int r = 1; r < TpFrmRitmo::Linhas; ++r)
                for (int c = 0; c < TpFrmRitmo::Colunas; ++c) {
                    TCanalRitmo &s = j.Segmento(r, c);
                    const TCanalRitmo &modelo = j.Segmento(0, c);
                    s.Destacado = modelo.Destacado;
                    s.InicioDestaque = modelo.InicioDestaque;
                    s.ComprimentoDestaque = modelo.ComprimentoDestaque;
                }
        j.PrimeiroSelecionado = pecas.front().segmento;
        j.MeioSelecionado = pecas[std::min<std::size_t>(1, pecas.size() - 1)].segmento;
        j.UltimoSelecionado = pecas.back().segmento;
        j.BlocoAtual = j.Segmentos[std::size_t(j.UltimoSelecionado)]->Bloco;
        ASSERT_EQ(Invariante(j), "");
    }
    // The samples the pieces select from channel `canal` (-1: each block's rhythm channel,
    // block mod 13), then zeros up to N.
    static Amostras Esperadas(TpFrmRitmo &j, const std::vector<Peca> &pecas, int canal = -1)
    {
        Amostras a;
        for (const Peca &p : pecas) {
            const TCanalRitmo &s = *j.Segmentos[std::size_t(p.segmento)];
            for (int i = 0; i < p.comprimento; ++i)
                a.push_back(AmostraDoRitmo(s.Bloco, canal < 0 ? s.Bloco % 13 : canal, s.Inicio + p.inicio + i));
        }
        a.resize(std::size_t(N), 0);
        return a;
    }

    TClientDataSet &R() { return M().pClientDataSetRegistros; }
    TClientDataSet &RR() { return M().pClientDataSetRegRitmo; }
    Amostras UltimaFaixa()
    {
        RR().Last();
        return records::DecodificaCorrida(RR().FieldByName(QStringLiteral("Amostra")).AsBytes(), N);
    }
    // The ECG record with that note.
    bool VaiParaNota(const QString &nota) { return R().Locate(QStringLiteral("Nota"), nota); }
    QString Texto(const char *campo) { return R().FieldByName(QLatin1String(campo)).AsString(); }
    int Inteiro(const char *campo) { return R().FieldByName(QLatin1String(campo)).AsInteger(); }
    double Real(const char *campo) { return R().FieldByName(QLatin1String(campo)).AsFloat(); }
    bool Nulo(const char *campo) { return R().FieldByName(QLatin1String(campo)).IsNull(); }
    QByteArray Bytes(const char *campo) { return R().FieldByName(QLatin1String(campo)).AsBytes(); }
    // Cuts a short record from the review with that note.
    void Corta(TpFrmRitmo &j, const QString &nota, int tipo = 0)
    {
        j.NotaDoTrecho = nota;
        (tipo == 0 ? j.pToolbarButtonRegistroCurto : j.pToolbarButtonRegistroLongo)->click();
    }

    static QString Png(const QImage &img, const QString &nome)
    {
        const QString caminho = QDir(testsupport::outputFolder()).filePath(nome + QStringLiteral(".png"));
        img.save(caminho);
        return caminho;
    }

    QTemporaryDir pasta;
    std::optional<testsupport::EscalaTracados> escala;
    std::unique_ptr<TpFrmDialogoConfigGerais> config;
    std::unique_ptr<TCalculoVO2> vo2;
    std::unique_ptr<TRitmoOnLine> loja;
    std::unique_ptr<TpFrmRitmo> janela;
};

// ---- One-lead rhythm strip ----

// "Registro": the pieces joined in order, each from its own block's rhythm channel; the note
// goes with the strip and is emptied. With W = 1000 line 0 holds blocks 0, 1 and the head of 2
// (3216 samples), line 1 starts with the rest of block 2 (segment 4).
TEST_F(Cortes, RhythmStripJoinsEachPieceFromItsOwnBlocksRhythmChannel)
{
    Ritmo(Blocos(20));
    TpFrmRitmo &j = Abre();
    struct Caso {
        const char *nome;
        std::vector<Peca> pecas;
        int minutos, segundos; // the selection's end
    };
    const Caso casos[] = {
        {"inside one block", {{1, 0, N}}, 0, 7},
        {"two pieces", {{0, N - 1000, 1000}, {1, 0, N - 1000}}, 0, 6},
        {"three pieces", {{1, N - 100, 100}, {2, 0, 3216}, {4, 0, N - 100 - 3216}}, 0, 14},
    };
    int linhas = RR().RecordCount();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Seleciona(j, c.pecas);
        j.NotaDoTrecho = QString::fromUtf8("trecho %1").arg(linhas);
        j.pToolbarButtonRegistro1D->click();
        ASSERT_EQ(RR().RecordCount(), ++linhas);
        EXPECT_EQ(UltimaFaixa(), Esperadas(j, c.pecas));
        const int ultimoBloco = j.Segmentos[std::size_t(c.pecas.back().segmento)]->Bloco;
        EXPECT_EQ(RR().FieldByName(QStringLiteral("CanalRitmo")).AsInteger(), ultimoBloco % 13);
        EXPECT_EQ(RR().FieldByName(QStringLiteral("Minutos")).AsInteger(), c.minutos);
        EXPECT_EQ(RR().FieldByName(QStringLiteral("Segundos")).AsInteger(), c.segundos);
        EXPECT_EQ(RR().FieldByName(QStringLiteral("Nota")).AsString(), QString::fromUtf8("trecho %1").arg(linhas - 1));
        EXPECT_TRUE(j.NotaDoTrecho.isEmpty());
    }

    // A selection running past the last block: what it lacks is 0.
    const std::vector<TPecaDoTrecho> alemDoFim = {{19, 0, 100, N - 100, 30, 2, 13, 133}};
    ASSERT_TRUE(GravaRegistroRitmo(*pRitmoOffLine, *pRegistrosRitmo, alemDoFim, QString()));
    Amostras esperadas;
    for (int i = 100; i < N; ++i)
        esperadas.push_back(AmostraDoRitmo(19, 19 % 13, i));
    esperadas.resize(N, 0);
    EXPECT_EQ(UltimaFaixa(), esperadas);
}

// A block that cannot be read: nothing is stored by either record, the note stays, and the zoom
// strip is left blank.
TEST_F(Cortes, AFailedBlockReadStoresNothingAndKeepsTheNote)
{
    Ritmo(Blocos(3));
    TpFrmRitmo &j = Abre();
    Seleciona(j, {{0, N - 1000, 1000}, {1, 0, N - 1000}});
    // The file loses block 1: the first piece is read, the second is not.
    ASSERT_EQ(::ftruncate(loja->GetHandle(), PosicaoBloco(1, N, Q)), 0);
    j.NotaDoTrecho = QStringLiteral("dor");
    const int faixas = RR().RecordCount(), registros = R().RecordCount();
    j.pToolbarButtonRegistro1D->click();
    Corta(j, QStringLiteral("dor"));
    EXPECT_EQ(RR().RecordCount(), faixas);
    EXPECT_EQ(R().RecordCount(), registros);
    EXPECT_EQ(j.NotaDoTrecho, QStringLiteral("dor"));
    EXPECT_FALSE(j.pToolbarButtonTelaRegistro->isEnabled());
    TpFrmZoomRitmo zoom(j);
    zoom.FormShow();
    EXPECT_EQ(zoom.Canal()->NumeroPontos, 0);
}

// ---- ECG strip records ----

// A record of one block: every field of the row, from the block, the settings and the note.
TEST_F(Cortes, EcgRecordTakesTheBlocksContextTheSettingsAndTheNote)
{
    BlocoDeRitmo b;
    b.Fase = 30;
    b.NumeroEstagio = 3;
    b.Minutos = 5;
    b.Segundos = 0;
    b.SegundosTotal = 300;
    b.CanalRitmo = 4;
    b.FC = 250;
    b.Filtro60Hz = true;
    b.Sensibilidade = 20;
    b.Velocidade = 6.76f;
    b.Elevacao = 16;
    b.FimDaMedia = 300;
    Ritmo({b});
    config->UnidadeVelocidade = 0; // mph
    for (int k = 0; k < 13; ++k)
        config->CorCanalPapel[std::size_t(k)] = 0x102030 + k;
    TpFrmRitmo &j = Abre(TpFrmRitmo::PaginaTodasDerivacoes);
    EXPECT_FALSE(j.pToolbarButtonTelaRegistro->isEnabled());
    Corta(j, QString::fromUtf8("depressão de ST"), 1);
    ASSERT_EQ(R().RecordCount(), 1);
    EXPECT_TRUE(j.NotaDoTrecho.isEmpty());
    EXPECT_TRUE(j.pToolbarButtonTelaRegistro->isEnabled());
    R().First();
    EXPECT_EQ(Inteiro("NumeroExame"), NumeroExame());
    EXPECT_EQ(Inteiro("NumeroRegistro"), 1);
    EXPECT_EQ(Inteiro("TipoRegistro"), 1);
    EXPECT_EQ(Inteiro("Fase"), 30);
    EXPECT_EQ(Inteiro("Estagio"), 3);
    EXPECT_FLOAT_EQ(float(Real("VelocidadeErgometro")), 6.76f);
    EXPECT_FLOAT_EQ(float(Real("ElevacaoErgometro")), 16.0f);
    EXPECT_EQ(Inteiro("SegundosTotal"), 300);
    EXPECT_EQ(Inteiro("Minutos"), 5);
    EXPECT_EQ(Inteiro("Segundos"), 0);
    EXPECT_EQ(R().FieldByName(QStringLiteral("Tempo")).AsDateTime().time(), QTime(0, 5, 0));
    EXPECT_EQ(Inteiro("Fc"), 240);
    EXPECT_EQ(Texto("EstagioNome"), QStringLiteral("4,2 mph  16,0 %"));
    const float vo2Esperado = pCalculoVO2->CalculaVO2(5.0f, 6.76f, 16.0f);
    EXPECT_GT(vo2Esperado, 0);
    EXPECT_FLOAT_EQ(float(Real("Vo2")), vo2Esperado);
    EXPECT_NEAR(Real("Met"), vo2Esperado / 3.5, 1e-4);
    EXPECT_EQ(Texto("Nota"), QString::fromUtf8("depressão de ST"));
    EXPECT_EQ(Inteiro("FILTRO60HZ"), 1);
    EXPECT_EQ(Inteiro("FILTROMUSCULAR"), 0);
    EXPECT_EQ(Bytes("Sensibilidade"), QByteArray(13, char(20)));
    records::TCoresCanais cores{};
    for (int k = 0; k < 13; ++k)
        cores[std::size_t(k)] = 0x102030 + k;
    EXPECT_EQ(Bytes("Cores"), records::CodificaCores(cores));
    EXPECT_EQ(Inteiro("Velocidade"), 25);
    EXPECT_EQ(Inteiro("CanalRitmo"), 4);
    EXPECT_EQ(Inteiro("IMPRIME"), 1);
    EXPECT_EQ(Inteiro("ComprimentoMedias"), 300);
    const char *blobs[] = {"AmplR", "NivelPTJ", "NivelST", "InclST"};
    const char *ritmo[] = {"AmplRRitmo", "NivelPTJRitmo", "NivelSTRitmo", "InclSTRitmo"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(blobs[k]);
        records::TMedidasCanais esperadas{};
        for (int c = 0; c < 13; ++c)
            esperadas[std::size_t(c)] = MedidaDoRitmo(k, c);
        EXPECT_EQ(Bytes(blobs[k]), records::CodificaMedidas(esperadas));
        EXPECT_FLOAT_EQ(float(Real(ritmo[k])), MedidaDoRitmo(k, 4));
    }
    // 13 leads: every channel's block and averaged beat.
    const auto amostras = records::DecodificaAmostrasRegistro(Bytes("Amostras"), 13, N);
    const auto medias = records::DecodificaMediasRegistro(Bytes("Medias"), 13, Q);
    for (int c = 0; c < 13; ++c) {
        EXPECT_EQ(amostras[std::size_t(c)][1000], AmostraDoRitmo(0, c, 1000)) << c;
        EXPECT_EQ(medias.Canal[std::size_t(c)][0], MediaDoRitmo(c)) << c;
    }

    // An average without the end marker is whole.
    b.FimDaMedia = -1;
    janela.reset();
    Ritmo({b});
    Corta(Abre(), QStringLiteral("sem marca"));
    ASSERT_TRUE(VaiParaNota(QStringLiteral("sem marca")));
    EXPECT_EQ(Inteiro("ComprimentoMedias"), Q);
}

// The phase clock restarted inside the last piece's block (pre-exercise into exercise): phase,
// stage, speed and grade from the first piece's block, the time the first piece's plus the
// offset into the last block; the estimate still takes the last block's speed and grade.
TEST_F(Cortes, PhaseClockRestartedInTheLastPieceTakesTheFirstPiecesContext)
{
    Altera(Ergometrias(), {{"Protocolo", QStringLiteral("Ellestad")}});
    std::vector<BlocoDeRitmo> blocos(2);
    blocos[0].Fase = 10; // lying: stage -2, no speed
    blocos[0].Minutos = 1;
    blocos[0].Segundos = 30;
    blocos[0].SegundosTotal = 0;
    blocos[1].Fase = 30;
    blocos[1].NumeroEstagio = 1;
    blocos[1].Segundos = 1;
    blocos[1].SegundosTotal = 1;
    blocos[1].Velocidade = 2.7f;
    blocos[1].Elevacao = 10;
    Ritmo(blocos);
    TpFrmRitmo &j = Abre(TpFrmRitmo::PaginaTodasDerivacoes);
    Seleciona(j, {{0, N - 1200, 1200}, {1, 0, N - 1200}});
    Corta(j, QStringLiteral("reinicio"));
    ASSERT_EQ(R().RecordCount(), 1);
    R().First();
    // e = 1200 div 600 = 2 s > 1 s: 30 s + 3200 div 600 = 35 s into minute 1.
    EXPECT_EQ(Inteiro("Fase"), 10);
    EXPECT_EQ(Inteiro("Minutos"), 1);
    EXPECT_EQ(Inteiro("Segundos"), 35);
    EXPECT_EQ(Inteiro("Estagio"), -2);
    EXPECT_EQ(Texto("EstagioNome"), QStringLiteral("Deitado"));
    EXPECT_FLOAT_EQ(float(Real("VelocidadeErgometro")), 0.0f);
    EXPECT_FLOAT_EQ(float(Real("ElevacaoErgometro")), 0.0f);
    EXPECT_EQ(Inteiro("SegundosTotal"), 1 + 5);
    const float tempo = 1.0f + 35.0f / 60.0f;
    const float daUltima = pCalculoVO2->CalculaVO2(tempo, 2.7f, 10.0f);
    ASSERT_NE(daUltima, pCalculoVO2->CalculaVO2(tempo, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(float(Real("Vo2")), daUltima);
    // Samples of both blocks, every channel.
    const auto amostras = records::DecodificaAmostrasRegistro(Bytes("Amostras"), 13, N);
    EXPECT_EQ(amostras[5], Esperadas(j, {{0, N - 1200, 1200}, {1, 0, N - 1200}}, 5));
}

// The new record's place in time: records not earlier than it move up one number (the first one
// too), it takes the freed number, and the dataset's order is the numbers' order, so the
// tables' renumbering (1, 2, 3 ... in that order) keeps every number.
TEST_F(Cortes, RecordsAreNumberedInTimeOrder)
{
    struct Caso {
        const char *nome;
        std::vector<int> cortes;   // SegundosTotal of the records cut, in the order cut
        std::vector<int> esperado; // SegundosTotal of the records by number (cut ones negated)
    };
    const Caso casos[] = {
        {"new at 120 among 60, 120, 180", {120}, {60, -120, 120, 180}},
        {"new at 30: every record moves up", {30}, {-30, 60, 120, 180}},
        {"new after the last", {200}, {60, 120, 180, -200}},
        {"two cuts, the second earlier", {150, 90}, {60, -90, 120, -150, 180}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        janela.reset();
        while (!R().IsEmpty()) {
            R().First();
            R().Delete();
        }
        for (int k = 1; k <= 3; ++k)
            RegistroECG(k, 30, 60 * k, {}, N, Q);
        std::vector<BlocoDeRitmo> blocos(c.cortes.size());
        for (std::size_t k = 0; k < blocos.size(); ++k)
            blocos[k].SegundosTotal = c.cortes[k];
        Ritmo(blocos);
        TpFrmRitmo &j = Abre(TpFrmRitmo::PaginaTodasDerivacoes);
        for (std::size_t k = 0; k < c.cortes.size(); ++k) {
            Seleciona(j, {{int(k), 0, N}});
            Corta(j, QStringLiteral("corte"));
        }
        std::vector<int> porNumero;
        int posicao = 0;
        for (R().First(); !R().Eof(); R().Next()) {
            EXPECT_EQ(Inteiro("NumeroRegistro"), ++posicao);
            porNumero.push_back(Texto("Nota") == QLatin1String("corte") ? -Inteiro("SegundosTotal")
                                                                         : Inteiro("SegundosTotal"));
        }
        EXPECT_EQ(porNumero, c.esperado);
    }
}

// The record's layout follows the exam's lead count, whatever the settings say: a 3-lead exam
// holds channels 0, 1 and 6 (and the viewer shows channel 6 as the third lead); 12 leads hold
// twelve runs and thirteen beats, the settings' rhythm channel last.
TEST_F(Cortes, LayoutFollowsTheExamsLeadCount)
{
    struct Caso {
        int exame, configuracao;
        std::vector<int> canais;
        int bytesAmostras, bytesMedias;
    };
    const Caso casos[] = {
        {3, 12, {0, 1, 6}, 3 * 2 * N, 3 * 2 * Q},
        {12, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12 * 8800, 13 * 960},
        {13, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 13 * 2 * N, 13 * 2 * Q},
    };
    config->NumeroCanalRitmo12Derivacoes = 4;
    Ritmo(Blocos(2));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.exame);
        Altera(Ergometrias(), {{"NumeroDerivacoes", c.exame}});
        config->NumeroDerivacoes = c.configuracao;
        TpFrmRitmo &j = Abre(TpFrmRitmo::PaginaTodasDerivacoes);
        Seleciona(j, {{1, 0, N}});
        const QString nota = QStringLiteral("%1 derivações").arg(c.exame);
        Corta(j, nota);
        ASSERT_TRUE(VaiParaNota(nota));
        ASSERT_EQ(Bytes("Amostras").size(), c.bytesAmostras);
        ASSERT_EQ(Bytes("Medias").size(), c.bytesMedias);
        const auto amostras = records::DecodificaAmostrasRegistro(Bytes("Amostras"), c.exame, N);
        const auto medias = records::DecodificaMediasRegistro(Bytes("Medias"), c.exame, Q);
        for (int canal : c.canais) {
            Amostras esperadas;
            for (int i = 0; i < N; ++i)
                esperadas.push_back(AmostraDoRitmo(1, canal, i));
            EXPECT_EQ(amostras[std::size_t(canal)], esperadas) << canal;
            EXPECT_EQ(medias.Canal[std::size_t(canal)], Amostras(Q, MediaDoRitmo(canal))) << canal;
        }
        if (c.exame == 12) {
            EXPECT_EQ(medias.CanalTendenciaST, Amostras(Q, MediaDoRitmo(4)));
        }
        janela.reset();
    }

    // The viewer reads the 3-lead record with the exam's count: its third strip is channel 6.
    Altera(Ergometrias(), {{"NumeroDerivacoes", 3}});
    ASSERT_TRUE(VaiParaNota(QStringLiteral("3 derivações")));
    TpFrmRegistros viewer(nullptr);
    viewer.pPaintBoxGrade3->setFixedSize(1000, 600);
    viewer.FormShow();
    ASSERT_TRUE(viewer.pClientDataSetRegistros.Locate(QStringLiteral("Nota"), QStringLiteral("3 derivações")));
    viewer.CarregaRegistro();
    ASSERT_EQ(viewer.NumeroCanais, 3);
    const int canais[] = {0, 1, 6};
    for (int i = 0; i < 3; ++i) {
        const TCanalPanel &tira = *viewer.Canais[std::size_t(i)];
        const int inicio = int(tira.Amostras - (viewer.BufferAmostras.data() + std::size_t(i) * N));
        ASSERT_GT(tira.NumeroAmostras, 0);
        for (int k = 0; k < tira.NumeroAmostras; k += 97)
            ASSERT_EQ(tira.Amostras[k], AmostraDoRitmo(1, canais[i], inicio + k)) << i << " " << k;
    }
    Png(viewer.pPaintBoxGrade3->BackBuffer(), QStringLiteral("registro-cortado-do-ritmo-3-derivacoes"));
}

// Stage texts through the regional settings.
TEST_F(Cortes, StageTexts)
{
    struct Caso {
        int estagio;
        bool esteira;
        int unidade;
        float velocidade, elevacao;
        QString texto;
    };
    const Caso casos[] = {
        {-8, true, 0, 0, 0, QString::fromUtf8("Recuperação")},
        {-7, true, 0, 0, 0, QStringLiteral("Treino")},
        {-2, false, 0, 0, 0, QStringLiteral("Deitado")},
        {2, true, 0, 6.76f, 16, QStringLiteral("4,2 mph  16,0 %")},
        {2, true, 1, 6.76f, 16, QStringLiteral("6,8 km/h  16,0 %")},
        {0, false, 1, 100, 1, QStringLiteral("100 W")},
        {-1, true, 1, 5, 5, QString()},
        {-9, true, 1, 5, 5, QString()},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(NomeDoEstagio(c.estagio, c.esteira, c.unidade, c.velocidade, c.elevacao), c.texto) << c.estagio;
}

// On a cycle ergometer the block's grade field holds the load unit: no VO2 or METs; the load and
// the unit are kept as the block has them.
TEST_F(Cortes, CycleErgometerRecordHasNoVo2)
{
    Altera(Ergometrias(), {{"Ergometro", QStringLiteral("Bicicleta")}});
    BlocoDeRitmo b;
    b.Velocidade = 100;
    b.Elevacao = 1;
    b.NumeroEstagio = 2;
    Ritmo({b});
    Corta(Abre(TpFrmRitmo::PaginaTodasDerivacoes), QStringLiteral("bicicleta"));
    ASSERT_EQ(R().RecordCount(), 1);
    R().First();
    EXPECT_TRUE(Nulo("Vo2"));
    EXPECT_TRUE(Nulo("Met"));
    EXPECT_FLOAT_EQ(float(Real("VelocidadeErgometro")), 100.0f);
    EXPECT_FLOAT_EQ(float(Real("ElevacaoErgometro")), 1.0f);
    EXPECT_EQ(Texto("EstagioNome"), QStringLiteral("100 W"));
}

// A lead count with no record layout: the user is told and nothing is stored.
TEST_F(Cortes, ALeadCountWithoutLayoutIsRefused)
{
    Ritmo(Blocos(1));
    Altera(Ergometrias(), {{"NumeroDerivacoes", 5}});
    TpFrmRitmo &j = Abre(TpFrmRitmo::PaginaTodasDerivacoes);
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(90270), StrId(49941), ui::mrOk);
    Corta(j, QStringLiteral("cinco"));
    EXPECT_EQ(caixas.Shown().size(), 1u);
    EXPECT_EQ(R().RecordCount(), 0);
    EXPECT_EQ(j.NotaDoTrecho, QStringLiteral("cinco"));
}

// Both kinds of record saved with the exam and read back by isql-fb, in their time order.
TEST_F(Cortes, CutRecordsAreSavedWithTheExam)
{
    Altera(Ergometrias(), {{"NumeroDerivacoes", 12}});
    RegistroECG(1, 30, 60, {}, N, Q);
    RegistroECG(2, 30, 120, {}, N, Q);
    AplicaExame();
    std::vector<BlocoDeRitmo> blocos(2);
    blocos[0].SegundosTotal = 90;
    blocos[1].SegundosTotal = 30;
    Ritmo(blocos);
    TpFrmRitmo &j = Abre(TpFrmRitmo::PaginaTodasDerivacoes);
    Corta(j, QStringLiteral("noventa"));
    Seleciona(j, {{1, 0, N}});
    Corta(j, QStringLiteral("trinta"), 1);
    j.pToolbarButtonRegistro1D->click();
    janela.reset();
    AplicaExame();
    Modulo().DesconectaBaseDeDados();
    EXPECT_EQ(Isql(QStringLiteral("SELECT NUMEROREGISTRO, TIPOREGISTRO, SEGUNDOSTOTAL, OCTET_LENGTH(AMOSTRAS), "
                                  "OCTET_LENGTH(MEDIAS), OCTET_LENGTH(SENSIBILIDADE), OCTET_LENGTH(CORES), "
                                  "OCTET_LENGTH(NIVELST) FROM REGISTROS WHERE NOTA IN ('noventa', 'trinta') "
                                  "ORDER BY NUMEROREGISTRO")),
              QStringLiteral("1 1 30 105600 12480 13 52 52 3 0 90 105600 12480 13 52 52"));
    EXPECT_EQ(Isql(QStringLiteral("SELECT NUMEROREGISTRO, SEGUNDOSTOTAL FROM REGISTROS ORDER BY NUMEROREGISTRO")),
              QStringLiteral("1 30 2 60 3 90 4 120"));
    EXPECT_EQ(Isql(QStringLiteral("SELECT COUNT(*), MIN(OCTET_LENGTH(AMOSTRA)) FROM REGISTROSRITMO")),
              QStringLiteral("1 8800"));
}

// Records that already had a change of their own (a note edited in the viewer) and then move up
// for a record cut before them are still saved.
TEST_F(Cortes, MovedRecordsWithEarlierChangesAreSaved)
{
    RegistroECG(1, 30, 60, {}, N, Q);
    RegistroECG(2, 30, 120, {}, N, Q);
    AplicaExame();
    R().First();
    R().Edit();
    R().FieldByName(QStringLiteral("Nota")).SetAsString(QStringLiteral("editada"));
    R().Post();
    BlocoDeRitmo b;
    b.SegundosTotal = 30;
    Ritmo({b});
    Corta(Abre(TpFrmRitmo::PaginaTodasDerivacoes), QStringLiteral("antes"));
    janela.reset();
    EXPECT_NO_THROW(AplicaExame());
    Modulo().DesconectaBaseDeDados();
    EXPECT_EQ(Isql(QStringLiteral("SELECT NUMEROREGISTRO, SEGUNDOSTOTAL, NOTA FROM REGISTROS ORDER BY NUMEROREGISTRO")),
              QStringLiteral("1 30 antes 2 60 editada 3 120 <null>"));
}

// ---- Zoom ----

class Zoom : public Cortes {
protected:
    void SetUp() override
    {
        Cortes::SetUp();
        if (HasFatalFailure())
            return;
        Tela(1920, 1080, 508, 285.75); // 96 dots per inch
        std::vector<BlocoDeRitmo> blocos = Blocos(60);
        for (auto &b : blocos)
            b.Sensibilidade = 20;
        Ritmo(blocos);
    }
    void TearDown() override
    {
        zoom.reset();
        Cortes::TearDown();
    }
    TpFrmZoomRitmo &AbreZoom(TpFrmRitmo &j)
    {
        zoom = std::make_unique<TpFrmZoomRitmo>(j);
        zoom->FormShow();
        return *zoom;
    }
    std::unique_ptr<TpFrmZoomRitmo> zoom;
};

// The selection joined on one line, the block at 25 mm/s centred in the 730-pixel strip, a
// yellow trace, and the status copied from the review but for the stored sensitivity.
TEST_F(Zoom, ShowsTheSelectionJoinedAndCentred)
{
    TpFrmRitmo &j = Abre();
    struct Caso {
        const char *nome;
        std::vector<Peca> pecas;
    };
    const Caso casos[] = {
        {"two pieces", {{0, N - 1500, 1500}, {1, 0, N - 1500}}},
        {"three pieces", {{1, N - 100, 100}, {2, 0, 3216}, {4, 0, N - 100 - 3216}}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Seleciona(j, c.pecas);
        j.AtualizaStatus();
        TpFrmZoomRitmo &z = AbreZoom(j);
        ASSERT_EQ(z.pPaintBoxRitmo->width(), TpFrmZoomRitmo::LarguraCliente);
        EXPECT_EQ(z.Amostras(), Esperadas(j, c.pecas));
        const float porPixel = pKinvex->CalculaEscalaDeDescarte(25);
        const auto faixa = z.RetanguloFaixa();
        const int esquerda = int((730.0f - float(N) / porPixel) * 0.5f);
        EXPECT_GT(esquerda, 0);
        EXPECT_EQ(faixa.Left, esquerda);
        EXPECT_EQ(faixa.Right, int(float(N) / porPixel + float(esquerda)));
        EXPECT_EQ(faixa.Bottom - faixa.Top, z.pPaintBoxRitmo->height());
        EXPECT_EQ(z.Canal()->Cor, platform::canvas::clYellow);
        EXPECT_EQ(z.Canal()->NumeroAmostras, N);
        EXPECT_EQ(z.Canal()->LinhaDeBase, z.pPaintBoxRitmo->height() / 2);
        // The strip holds yellow, nothing outside it does.
        const QImage img = z.pPaintBoxRitmo->BackBuffer();
        int dentro = 0, fora = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == qRgb(255, 255, 0))
                    ++(x >= faixa.Left && x < faixa.Right ? dentro : fora);
        EXPECT_GT(dentro, 0);
        EXPECT_EQ(fora, 0);
        EXPECT_EQ(z.PaineisStatus[2]->text(), QStringLiteral("Vel: 25 mm/s Sens: 20 mm/mV"));
        EXPECT_EQ(j.PaineisStatus1D[2]->text(), QStringLiteral("Vel: 12,5 mm/s Sens: 10 mm/mV"));
        for (std::size_t i : {0u, 1u, 3u, 4u})
            EXPECT_EQ(z.PaineisStatus[i]->text(), j.PaineisStatus1D[i]->text()) << i;
        EXPECT_EQ(z.pPanelCrono->text(), j.pPanelCrono1D->text());
        Png(z.grab().toImage(), QStringLiteral("zoom-ritmo-%1").arg(c.pecas.size() == 2 ? "duas-pecas" : "tres-pecas"));
        zoom.reset();
    }
}

// The zoom's navigation presses the review's one-lead buttons under the review's guards: at the
// rhythm's start nothing goes back; a key press runs one command; then the zoom draws the new
// selection.
TEST_F(Zoom, NavigatesTheReviewUnderItsGuards)
{
    TpFrmRitmo &j = Abre();
    TpFrmZoomRitmo &z = AbreZoom(j);
    const auto antes = selecaoritmo::Pecas(j);
    EXPECT_FALSE(z.pToolbarButtonAnterior->isEnabled());
    EXPECT_FALSE(z.pToolbarButtonEsquerda->isEnabled());
    EXPECT_FALSE(z.pToolbarButtonPagAnterior->isEnabled());
    EXPECT_TRUE(z.pToolbarButtonProximo->isEnabled());
    z.pToolbarButtonAnteriorClick();
    z.pToolbarButtonEsquerdaClick();
    z.pToolbarButtonPagAnteriorClick();
    QTest::keyClick(&z, Qt::Key_Left);
    QTest::keyClick(&z, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&z, Qt::Key_Up);
    EXPECT_EQ(selecaoritmo::Pecas(j), antes);
    EXPECT_EQ(j.BlocoAtual, 0);
    EXPECT_TRUE(j.NoInicio);

    // One block per Right key.
    QTest::keyClick(&z, Qt::Key_Right);
    EXPECT_EQ(j.BlocoAtual, 1);
    EXPECT_EQ(Invariante(j), "");
    EXPECT_EQ(z.Amostras(), Esperadas(j, selecaoritmo::Pecas(j)));
    EXPECT_TRUE(z.pToolbarButtonAnterior->isEnabled());
    // Shift+Right shifts one point; Page Down is not the zoom's.
    QTest::keyClick(&z, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(selecaoritmo::Pecas(j).size(), 2u);
    EXPECT_EQ(z.Amostras(), Esperadas(j, selecaoritmo::Pecas(j)));
    const auto desviada = selecaoritmo::Pecas(j);
    QTest::keyClick(&z, Qt::Key_PageDown);
    EXPECT_EQ(selecaoritmo::Pecas(j), desviada);
    // Down pages the review forward, "Acima" back.
    const auto inicioDaVista = [&] { return N * j.Segmento(0, 0).Bloco + j.Segmento(0, 0).Inicio; };
    QTest::keyClick(&z, Qt::Key_Down);
    EXPECT_FALSE(j.NoInicio);
    EXPECT_EQ(z.Amostras(), Esperadas(j, selecaoritmo::Pecas(j)));
    EXPECT_TRUE(z.pToolbarButtonPagAnterior->isEnabled());
    const int depoisDeAbaixo = inicioDaVista();
    z.pToolbarButtonPagAnterior->click();
    EXPECT_LT(inicioDaVista(), depoisDeAbaixo);
    EXPECT_EQ(z.Amostras(), Esperadas(j, selecaoritmo::Pecas(j)));
}

// "Registro" makes the review's one-lead strip of what the zoom shows; "Nota" edits the review's
// note in the note dialog centred over the zoom window; the review's "Zoom" opens the window.
TEST_F(Zoom, RecordNoteAndOpening)
{
    TpFrmRitmo &j = Abre();
    Seleciona(j, {{0, N - 1500, 1500}, {1, 0, N - 1500}});
    TpFrmZoomRitmo &z = AbreZoom(j);
    TpFrmNota nota;
    nota.resize(301, 101);
    pFrmNota = &nota;
    z.setGeometry(200, 100, TpFrmZoomRitmo::LarguraCliente, TpFrmZoomRitmo::AlturaCliente);
    QTimer::singleShot(0, [&] {
        nota.pEditNota->setText(QStringLiteral("extrassístole"));
        nota.SetModalResult(ui::mrOk);
    });
    z.pToolbarButtonNota->click();
    pFrmNota = nullptr;
    EXPECT_EQ(j.NotaDoTrecho, QString::fromUtf8("extrassístole"));
    EXPECT_EQ(nota.pos(), z.geometry().center() - QPoint(301 / 2, 101 / 2));

    const int faixas = RR().RecordCount();
    z.pToolbarButtonRegistro->click();
    ASSERT_EQ(RR().RecordCount(), faixas + 1);
    EXPECT_EQ(UltimaFaixa(), z.Amostras());
    EXPECT_EQ(RR().FieldByName(QStringLiteral("Nota")).AsString(), QString::fromUtf8("extrassístole"));
    EXPECT_TRUE(j.NotaDoTrecho.isEmpty());
    zoom.reset();

    int abertos = 0;
    TpFrmZoomRitmo::Roteiro = [&](TpFrmZoomRitmo &) {
        ++abertos;
        return ui::mrOk;
    };
    j.pToolbarButtonZoom->click();
    j.pMenuItemZoom->trigger();
    TpFrmZoomRitmo::Roteiro = nullptr;
    EXPECT_EQ(abertos, 2);
}

} // namespace
