/*
 * Gathers the selected pieces of up to a few rhythm blocks into one run of samples and stores it
 * as a record. LeTrecho drives the shared reader block by block, and TempoDoTrecho works out the
 * time at the selection's end; both record writers build on these two. They then take gain,
 * filters and heart rate from the block the reader still holds, so no other block may be read in
 * between. The ECG writer encodes its blobs first, then has AbreLugarNoTempo renumber the later
 * rows, and only then inserts and posts its own row.
 */
#include "review/TrechoDoRitmo.h"

#include "platform/db/DbError.h"
#include "platform/db/TClientDataSet.h"
#include "platform/text/Cp1252.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TExame.h"
#include "records/TRegistrosRitmo.h"
#include "records/TRitmoOffLine.h"
#include "review/TCalculoVO2.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TConfiguracoesGerais.h"

#include <QTime>

#include <algorithm>

using platform::db::EDatabaseError;
using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::text::FormatFloat;
using platform::text::StrId;

namespace {

const QString Unidade = QStringLiteral("frmRitmo");
constexpr StrId TextoDerivacoesInvalidas{90270}; // "O número de derivações do exame não permite ..."
constexpr StrId Atencao{49941};                  // "Atenção!"
constexpr double MilhasPorKm = 0.62137119008106;
constexpr int FcMaxima = 240;
// Sample value that ends the useful part of a stored average; the ECG record's average length is
// the position of its first occurrence in channel 0.
constexpr std::int16_t FimDaMedia = 10000;

// The rest manoeuvres and phases, stage -8 first.
constexpr StrId NomesDeRepouso[] = {StrId{20837}, StrId{20838}, StrId{20839}, StrId{20840},
                                    StrId{20841}, StrId{20842}, StrId{20843}};

// Samples per channel in one block. The sampling instance must already exist, otherwise Instancia
// throws TObjetoNaoInstanciado.
int AmostrasPorBloco() { return TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorBloco(); }

// A block's rhythm channel; one outside the 13 stored (a damaged block) is taken as the first,
// as the review draws it.
int CanalValido(int canal) { return canal >= 0 && canal < records::NumeroCanais ? canal : 0; }

// Tells whether a failed write has left a row open; the error handlers cancel only in that case.
bool EmEdicao(const TClientDataSet &d)
{
    return d.State() == TDataSetState::dsEdit || d.State() == TDataSetState::dsInsert;
}

} // namespace

// The last piece's clock is taken as the time at the end of its block, so the selection's end lies
// e seconds earlier. Divisions drop fractions of a second. A block lasts under 8 seconds at the
// designed lengths, so one borrow or carry of 60 is enough.
TTempoDoTrecho TempoDoTrecho(const TPecaDoTrecho &primeira, const TPecaDoTrecho &ultima, int amostrasPorBloco,
                             int amostragem)
{
    // Keeps the divisions below defined if the rate is zero or negative.
    const int taxa = std::max(1, amostragem);
    // Whole seconds from the selection's end to the end of the last piece's block.
    const int e = (amostrasPorBloco - ultima.ComprimentoDestaque - ultima.Inicio) / taxa;
    TTempoDoTrecho t;
    // With 2200 samples at 300 Hz and a last piece covering samples 0 to 999, e is 1200 / 300 = 4.
    // A clock of 1:02 gives 62 - 4 = 58, so the seconds become -2, then 58, and the minutes 0. A
    // clock of 0:02 gives -2, which means the phase began inside this block, and the other branch
    // is taken.
    if (ultima.Segundos + 60 * ultima.Minutos - e >= 0) {
        t.Fase = ultima.Fase;
        t.Segundos = ultima.Segundos - e;
        t.Minutos = ultima.Minutos;
        if (t.Segundos < 0) {
            t.Segundos += 60;
            t.Minutos -= 1;
        }
        t.SegundosTotal = ultima.SegundosTotal - e;
    } else {
        // Counts forward from the first piece's clock instead: 1000 samples at 300 Hz are 3 whole
        // seconds, so a first piece at 2:58 gives 61 seconds, carried to 3:01.
        const int desdeOInicio = (ultima.Inicio + ultima.ComprimentoDestaque) / taxa;
        t.Reiniciado = true;
        t.Fase = primeira.Fase;
        t.Segundos = desdeOInicio + primeira.Segundos;
        t.Minutos = primeira.Minutos;
        if (t.Segundos >= 60) {
            t.Segundos -= 60;
            t.Minutos += 1;
        }
        t.SegundosTotal = ultima.SegundosTotal + desdeOInicio;
    }
    return t;
}

// An empty list of pieces succeeds with silent channels and no blocks, so callers that need a
// first and last piece must check for that themselves.
bool LeTrecho(TRitmoOffLine &leitor, std::span<const TPecaDoTrecho> pecas, bool todosOsCanais,
              TAmostrasDoTrecho &trecho)
{
    const int n = AmostrasPorBloco();
    // Full-length zeroed channels let a short selection end in a flat line and let the copies
    // below write by position without growing anything.
    trecho.Canais.assign(todosOsCanais ? records::NumeroCanais : 1, records::TAmostras(std::size_t(n), 0));
    trecho.Blocos.clear();
    int juntas = 0;
    for (const TPecaDoTrecho &p : pecas) {
        if (!leitor.LeBloco(p.Bloco))
            return false;
        const TBlocoRitmo &b = leitor.Bloco();
        // Copied now because the reader holds one block at a time and the next LeBloco replaces
        // it.
        trecho.Blocos.push_back({b.NumeroEstagio, b.Velocidade, b.Elevacao});
        // The two clamps keep the copy inside both the block and the destination. In a block of
        // 2200 samples, a start of 2000 with a length of 500 copies 200.
        const int inicio = std::clamp(p.Inicio + p.InicioDestaque, 0, std::min(n, b.N));
        const int quantas = std::clamp(p.ComprimentoDestaque, 0, std::min(b.N - inicio, n - juntas));
        const auto copia = [&](int canal, records::TAmostras &destino) {
            const std::int16_t *origem = b.Canal(canal) + inicio;
            std::copy(origem, origem + quantas, destino.begin() + juntas);
        };
        if (todosOsCanais)
            for (int c = 0; c < records::NumeroCanais; ++c)
                copia(c, trecho.Canais[std::size_t(c)]);
        else
            copia(CanalValido(b.CanalRitmo), trecho.Canais[0]);
        // Advances by what was really copied, so a shortened piece leaves no gap before the next
        // one.
        juntas += quantas;
    }
    return true;
}

bool GravaRegistroRitmo(TRitmoOffLine &leitor, TRegistrosRitmo &registro, std::span<const TPecaDoTrecho> pecas,
                        const QString &nota)
{
    // Protects the front and back calls below, since LeTrecho accepts an empty selection.
    if (pecas.empty())
        return false;
    TAmostrasDoTrecho trecho;
    if (!LeTrecho(leitor, pecas, false, trecho))
        return false;
    // The reader holds the last piece's block, whose context the last segment shows.
    const TBlocoRitmo &ultimo = leitor.Bloco();
    // Channel and gain describe the last block, even when earlier pieces were read from another
    // rhythm channel.
    const int canal = CanalValido(ultimo.CanalRitmo);
    const TTempoDoTrecho tempo = TempoDoTrecho(pecas.front(), pecas.back(), AmostrasPorBloco(),
                                               TValoresProporcionaisAAmostragem::Instancia().GetAmostragem());
    registro.FC = ultimo.FC;
    registro.CanalRitmo = canal;
    registro.Sensibilidade = ultimo.Sensibilidade[std::size_t(canal)];
    registro.Fase = tempo.Fase;
    registro.Minutos = tempo.Minutos;
    registro.Segundos = tempo.Segundos;
    registro.Nota = QByteArray::fromStdString(platform::text::toCp1252(nota));
    registro.Filtro60Hz = ultimo.Filtro60Hz;
    registro.FiltroMuscular = ultimo.FiltroMuscular;
    registro.Amostras = std::move(trecho.Canais[0]);
    registro.Salva();
    return true;
}

// The speed argument is in km/h on the treadmill, converted to mph for unit 0, and holds the load
// in watts on another ergometer.
QString NomeDoEstagio(int estagio, bool esteira, int unidadeVelocidade, float velocidade, float elevacao)
{
    // Adding 8 turns stages -8 to -2 into indexes 0 to 6 of the name table.
    if (estagio >= -8 && estagio <= -2)
        return platform::text::LoadStr(NomesDeRepouso[estagio + 8]);
    if (estagio < 0)
        return {};
    const QString formato = QStringLiteral("#0.0");
    if (esteira) {
        const QString v = unidadeVelocidade == 0
                              ? FormatFloat(formato, velocidade * MilhasPorKm) + QStringLiteral(" mph  ")
                              : FormatFloat(formato, velocidade) + QStringLiteral(" km/h  ");
        return v + FormatFloat(formato, elevacao) + QStringLiteral(" %");
    }
    return FormatFloat(QStringLiteral("###0"), velocidade) + QStringLiteral(" W");
}

// Relies on the rows being in time order. With rows 1, 2 and 3 at 10, 40 and 70 seconds and a new
// record at 40, row 3 becomes 4, row 2 becomes 3, the walk stops at row 1 and the result is 2. A
// record with an equal time therefore goes in front of the existing one.
int AbreLugarNoTempo(TpDataModuleKinvexFirebird &modulo, int segundosTotal)
{
    TClientDataSet &r = modulo.pClientDataSetRegistros;
    if (r.IsEmpty())
        return 1;
    const QString numeroRegistro = QStringLiteral("NumeroRegistro");
    // The answer when no row has to move: the new record goes after the last one.
    int numero = r.RecordCount() + 1;
    r.Last();
    // Every record is examined, the first one too; the walk stops at the first earlier one.
    for (;;) {
        if (r.FieldByName(QStringLiteral("SegundosTotal")).AsInteger() < segundosTotal)
            break;
        const int antigo = r.FieldByName(numeroRegistro).AsInteger();
        try {
            r.Edit();
            r.FieldByName(numeroRegistro).SetAsInteger(antigo + 1);
            r.Post();
        } catch (const EDatabaseError &erro) {
            modulo.MostraErroBaseDeDados(erro, r, Unidade, 3498);
            if (EmEdicao(r))
                r.Cancel();
        }
        numero = antigo;
        // No movement means the first row has just been renumbered, so the new record takes that
        // row's old number.
        if (r.MoveBy(-1) == 0)
            break;
    }
    return numero;
}

// Input checks, block reading and encoding all come before the first change to the dataset, so a
// bad lead count or an unreadable block leaves the rows as they were.
bool GravaRegistroDoTrecho(TpDataModuleKinvexFirebird &modulo, TRitmoOffLine &leitor,
                           std::span<const TPecaDoTrecho> pecas, const TCorteDeRegistro &corte)
{
    TClientDataSet &r = modulo.pClientDataSetRegistros;
    if (pecas.empty() || corte.Configuracoes == nullptr || !r.Active())
        return false;
    const TConfiguracoesGerais &config = *corte.Configuracoes;
    std::span<const int> canais;
    try {
        // Looked up before any block is read, because an unsupported lead count makes it throw and
        // the user must be told.
        canais = records::CanaisDoRegistro(corte.NumeroDerivacoes);
    } catch (const records::EBlobInvalido &) {
        platform::ui::MessageBox(TextoDerivacoesInvalidas, Atencao, platform::ui::MessageIcon::Warning);
        return false;
    }
    const auto &valores = TValoresProporcionaisAAmostragem::Instancia();
    const int n = valores.GetAmostrasPorBloco(), m = valores.GetAmostrasPorMedia();

    // 1.-3. The pieces of all 13 channels, the rest 0.
    TAmostrasDoTrecho trecho;
    if (!LeTrecho(leitor, pecas, true, trecho))
        return false;
    const TBlocoRitmo &ultimo = leitor.Bloco();
    const TTempoDoTrecho tempo = TempoDoTrecho(pecas.front(), pecas.back(), n, valores.GetAmostragem());
    // Stage, speed and grade: the last piece's block, the first's when the phase clock restarted
    // inside the last; the estimated VO2 always takes the last block's speed and grade.
    const TBlocoDaPeca &doEstagio = tempo.Reiniciado ? trecho.Blocos.front() : trecho.Blocos.back();
    const TBlocoDaPeca &daCarga = trecho.Blocos.back();
    const bool esteira = modulo.pClientDataSetErgometrias.FieldByName(QStringLiteral("Ergometro")).AsString() ==
                         QLatin1String("Esteira");

    TNovoRegistro novo;
    novo.Tipo = corte.Tipo;
    novo.Fase = tempo.Fase;
    novo.Minutos = tempo.Minutos;
    novo.Segundos = tempo.Segundos;
    // Minutes past 59 carry into the hours.
    novo.Tempo = QTime(0, 0).addSecs(std::max(0, 60 * tempo.Minutos + tempo.Segundos));
    novo.SegundosTotal = tempo.SegundosTotal;
    novo.Estagio = doEstagio.NumeroEstagio;
    novo.Velocidade = doEstagio.Velocidade;
    novo.Elevacao = doEstagio.Elevacao;
    novo.EstagioNome =
        NomeDoEstagio(novo.Estagio, esteira, config.UnidadeVelocidade, novo.Velocidade, novo.Elevacao);
    // On a cycle ergometer the block's grade field holds the load unit, not a cadence: no
    // estimate is made from it.
    if (esteira && corte.CalculoVO2 != nullptr) {
        try {
            // Time goes in as fractional minutes, 3:30 as 3.5. If the estimate throws, the value
            // stays empty and the record is still made.
            novo.Vo2 = corte.CalculoVO2->CalculaVO2(float(tempo.Minutos) + float(tempo.Segundos) / 60.0f,
                                                    daCarga.Velocidade, daCarga.Elevacao);
        } catch (const std::exception &) {
            novo.Vo2.reset();
        }
    }
    const int canalRitmo = CanalValido(ultimo.CanalRitmo);
    novo.CanalRitmo = canalRitmo;
    novo.Nota = corte.Nota;
    for (int c = 0; c < records::NumeroCanais; ++c) {
        novo.Sensibilidade[std::size_t(c)] = ultimo.Sensibilidade[std::size_t(c)];
        novo.Cores[std::size_t(c)] = std::uint32_t(config.CorCanalPapel[std::size_t(c)]);
    }

    // The blobs, through the record layouts.
    records::TAmostrasCanais amostras;
    records::TMediasRegistro medias;
    // Averages come from the last block alone; they are not joined across pieces as the samples
    // are.
    const auto media = [&](int canal) {
        const std::int16_t *origem = ultimo.MediaCanal(canal);
        return records::TAmostras(origem, origem + m);
    };
    // Only the channels of this lead count are filled. Each sample run is moved out, so
    // trecho.Canais must not be read for them afterwards.
    for (const int c : canais) {
        amostras[std::size_t(c)] = std::move(trecho.Canais[std::size_t(c)]);
        medias.Canal[std::size_t(c)] = media(c);
    }
    // The 12-lead layout carries one extra average for the ST trend, from the configured channel,
    // held within the stored channels.
    if (corte.NumeroDerivacoes == 12)
        medias.CanalTendenciaST = media(std::clamp(config.NumeroCanalRitmo12Derivacoes, 0, records::NumeroCanais - 1));
    const QByteArray blobAmostras = records::CodificaAmostrasRegistro(amostras, corte.NumeroDerivacoes, n);
    const QByteArray blobMedias = records::CodificaMediasRegistro(medias, corte.NumeroDerivacoes, m);
    const std::int16_t *primeiraMedia = ultimo.MediaCanal(0);
    // If the marker is missing, find returns the end of the range and the length becomes the full
    // m.
    const std::int16_t *fim = std::find(primeiraMedia, primeiraMedia + m, FimDaMedia);

    TSinalDoRegistro sinal;
    sinal.Fc = std::min(ultimo.FC, FcMaxima);
    sinal.FiltroMuscular = ultimo.FiltroMuscular;
    sinal.FiltroRede = ultimo.Filtro60Hz;
    sinal.NivelPTJ = ultimo.PTJ;
    sinal.NivelST = ultimo.NivelST;
    sinal.InclST = ultimo.InclST;
    sinal.AmplR = ultimo.AmpR;
    sinal.CanalTendencia = canalRitmo;
    sinal.Velocidade = 25;
    // The spans only point into the byte arrays, so both blobs must stay alive and unchanged until
    // GravaSinalDoRegistro has returned.
    const auto bytes = [](const QByteArray &b) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(b.constData()),
                                             std::size_t(b.size()));
    };
    sinal.Amostras = bytes(blobAmostras);
    sinal.Medias = bytes(blobMedias);
    sinal.ComprimentoMedias = int(fim - primeiraMedia);

    // 4. Its place in time order.
    novo.Numero = AbreLugarNoTempo(modulo, novo.SegundosTotal);
    // 5.-6.
    TExame exame(modulo);
    // The row is created, then given its signal, and posted last, so it is not posted before both
    // parts are filled in.
    try {
        exame.NovoRegistro(novo);
        exame.GravaSinalDoRegistro(sinal);
    } catch (const EDatabaseError &erro) {
        modulo.MostraErroBaseDeDados(erro, r, Unidade, 3512);
        if (EmEdicao(r))
            r.Cancel();
        return false;
    }
    // 7.
    try {
        r.Post();
    } catch (const EDatabaseError &erro) {
        modulo.MostraErroBaseDeDados(erro, r, Unidade, 3839);
        if (EmEdicao(r))
            r.Cancel();
        return false;
    }
    return true;
}
