#pragma once
// The rhythm review as the tests open it, its selection as they state it, and its invariant: the pieces add up to
// one block, are consecutive visible segments, each whole, a head or a tail; BlocoAtual is the
// last piece's block (except right after a page switch); on the all-leads page every lead row
// repeats the first row's highlight. Test thread only.

#include "components/TCanalPanel.h"
#include "records/TRitmoOnLine.h"
#include "review/TpFrmRitmo.h"

#include <QStackedWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace selecaoritmo {

// A rhythm store in `pasta`, begun for that exam and registered as the program's.
inline std::unique_ptr<TRitmoOnLine> AbreLoja(const QTemporaryDir &pasta, int numeroExame)
{
    auto loja = std::make_unique<TRitmoOnLine>(pasta.path() + QLatin1Char('/'));
    loja->Inicia(numeroExame);
    pRitmoOnLine = loja.get();
    return loja;
}
// The window on the store freed, then the store, unregistered.
inline void FechaLoja(std::unique_ptr<TpFrmRitmo> &janela, std::unique_ptr<TRitmoOnLine> &loja)
{
    janela.reset();
    pRitmoOnLine = nullptr;
    loja.reset();
}

// The window made into `janela` and opened as the navigator opens it: on `pagina`, both trace
// panels of largura x altura.
inline TpFrmRitmo &Abre(std::unique_ptr<TpFrmRitmo> &janela, int pagina, int largura, int altura)
{
    janela = std::make_unique<TpFrmRitmo>(nullptr);
    janela->pNotebookRitmo->setCurrentIndex(pagina);
    for (auto *p : {janela->pPaintBoxRitmo1D, janela->pPaintBoxRitmo})
        p->resize(largura, altura);
    janela->FormShow();
    return *janela;
}

// The selection's invariant; empty when it holds. `aposTroca`: right after a page switch, which
// leaves BlocoAtual as it was.
inline std::string Invariante(TpFrmRitmo &j, bool aposTroca = false)
{
    const bool todas = j.pNotebookRitmo->currentIndex() == TpFrmRitmo::PaginaTodasDerivacoes;
    const int ultimoIndice = todas ? TpFrmRitmo::Colunas - 1 : TpFrmRitmo::NumeroSegmentos - 1;
    const int idx[3] = {j.PrimeiroSelecionado, j.MeioSelecionado, j.UltimoSelecionado};
    std::vector<int> pecas;
    for (int k : idx) {
        if (k < 0 || k > ultimoIndice)
            return "index out of the table: " + std::to_string(k);
        if (pecas.empty() || pecas.back() != k)
            pecas.push_back(k);
    }
    if (!std::is_sorted(pecas.begin(), pecas.end()) || std::adjacent_find(pecas.begin(), pecas.end()) != pecas.end())
        return "indexes out of order";
    const int n = j.N();
    int soma = 0;
    for (std::size_t p = 0; p < pecas.size(); ++p) {
        const TCanalRitmo &s = *j.Segmentos[std::size_t(pecas[p])];
        const std::string nome = "piece " + std::to_string(pecas[p]);
        if (!s.Visivel || !s.Destacado)
            return nome + " not visible or not highlighted";
        const int n = s.NumeroAmostras;
        const bool inteiro = s.InicioDestaque == 0 && s.ComprimentoDestaque == n;
        const bool cabeca = s.InicioDestaque == 0 && s.ComprimentoDestaque < n;
        const bool cauda = s.InicioDestaque > 0 && s.InicioDestaque + s.ComprimentoDestaque == n;
        if (s.ComprimentoDestaque <= 0 || !(inteiro || cabeca || cauda))
            return nome + " neither whole, head nor tail: " + std::to_string(s.InicioDestaque) + "+" +
                   std::to_string(s.ComprimentoDestaque) + " of " + std::to_string(n);
        if (p > 0) {
            for (int k = pecas[p - 1] + 1; k < pecas[p]; ++k)
                if (j.Segmentos[std::size_t(k)]->Visivel)
                    return nome + " not next to the piece before";
            if (pecas.size() > 1 && p < pecas.size() - 1 && !inteiro)
                return "middle piece not whole";
        }
        soma += s.ComprimentoDestaque;
    }
    if (soma != n)
        return "pieces add up to " + std::to_string(soma);
    for (int k = 0; k <= ultimoIndice; ++k)
        if (j.Segmentos[std::size_t(k)]->Destacado && std::find(pecas.begin(), pecas.end(), k) == pecas.end())
            return "segment " + std::to_string(k) + " highlighted outside the selection";
    if (!aposTroca && j.BlocoAtual != j.Segmentos[std::size_t(j.UltimoSelecionado)]->Bloco)
        return "BlocoAtual is not the last piece's block";
    if (todas)
        for (int r = 1; r < j.NumeroDerivacoes(); ++r)
            for (int c = 0; c < TpFrmRitmo::Colunas; ++c) {
                const TCanalRitmo &a = j.Segmento(r, c), &b = j.Segmento(0, c);
                if (a.Destacado != b.Destacado || (b.Destacado && (a.InicioDestaque != b.InicioDestaque ||
                                                                    a.ComprimentoDestaque != b.ComprimentoDestaque)))
                    return "lead row " + std::to_string(r) + " differs from the first";
            }
    return {};
}

// A piece as (segment, InicioDestaque, ComprimentoDestaque).
struct Peca {
    int segmento, inicio, comprimento;
    friend bool operator==(const Peca &, const Peca &) = default;
};
inline std::vector<Peca> Pecas(TpFrmRitmo &j)
{
    std::vector<Peca> v;
    for (int k : {j.PrimeiroSelecionado, j.MeioSelecionado, j.UltimoSelecionado})
        if (v.empty() || v.back().segmento != k)
            v.push_back({k, j.Segmentos[std::size_t(k)]->InicioDestaque, j.Segmentos[std::size_t(k)]->ComprimentoDestaque});
    return v;
}
inline std::ostream &operator<<(std::ostream &o, const Peca &p)
{
    return o << "(" << p.segmento << ", " << p.inicio << ", " << p.comprimento << ")";
}

} // namespace selecaoritmo
