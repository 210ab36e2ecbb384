// The rhythm pages: the strip reader over the running exam's rhythm file or the saved exam's
// rhythm rows, the whole rhythm or the marked stretch at 12.5 mm/s, twelve strips a page, and
// the rhythm strip records, one framed strip each at 25 mm/s.
#include "reports/TpFrmCentralDeImpressao.h"

#include "platform/canvas/FontFaces.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/TRitmoOffLine.h"
#include "records/TRitmoOnLine.h"
#include "reports/TpFrmRelatorio.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TConfiguracoesGerais.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <memory>

using platform::db::TClientDataSet;

namespace {

TControleDeBloco &Filho(TBlocoRelatorio *bloco, const char *nome) { return *bloco->Controle(QString::fromLatin1(nome)); }

// The width in page pixels of a label showing `texto`, as the block painter draws it.
int LarguraDoTexto(const TControleDeBloco &rotulo, const QString &texto)
{
    if (texto.isEmpty())
        return 0;
    QFont fonte(platform::canvas::faceFor(rotulo.Fonte.Nome));
    fonte.setPixelSize(std::max(1, (rotulo.Fonte.Tamanho * 96 + 36) / 72));
    fonte.setBold(rotulo.Fonte.Negrito);
    return QFontMetrics(fonte).horizontalAdvance(texto) + 1;
}

int Campo(const TClientDataSet &ds, const char *nome, int seNulo = 0)
{
    const platform::db::TField *f = ds.FindField(QString::fromLatin1(nome));
    return f && !f->IsNull() ? f->AsInteger() : seNulo;
}

// The position of a dataset, given back when the work on it ends.
class Posicao {
public:
    explicit Posicao(TClientDataSet &ds) : ds_(ds), ativo_(ds.Active())
    {
        if (ativo_)
            marca_ = ds.GetBookmark();
    }
    ~Posicao()
    {
        if (ativo_ && ds_.Active() && ds_.BookmarkValid(marca_))
            ds_.GotoBookmark(marca_);
    }
    Posicao(const Posicao &) = delete;
    Posicao &operator=(const Posicao &) = delete;

private:
    TClientDataSet &ds_;
    bool ativo_;
    platform::db::TBookmark marca_;
};

} // namespace

QString TpFrmCentralDeImpressao::NomeCanal(int canal) const
{
    return canal >= 0 && canal < 13 ? NomesCanais[static_cast<std::size_t>(canal)] : QString();
}

void TpFrmCentralDeImpressao::LeTrechoRitmo(TRitmoOffLine &leitor, std::vector<std::int16_t> &amostras, int &inicio,
                                            int fim, TTrechoRitmo &trecho) const
{
    const int n = TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorBloco();
    amostras.assign(static_cast<std::size_t>(2 * n), SemDado);
    trecho = {};
    // 1.
    const int quantidade = std::min(fim - inicio, 2 * n);
    if (quantidade <= 0 || inicio < 0)
        return;
    const int primeiro = inicio / n, deslocamento = inicio % n;
    // 2. Each block read whole by its number.
    int tomadas = 0;
    for (int i = 0; i < 3 && tomadas < quantidade; ++i) {
        if (!leitor.LeBloco(primeiro + i))
            break; // past the stored blocks, or a read that failed: the strip holds what was read
        const TBlocoRitmo &bloco = leitor.Bloco();
        const int de = i == 0 ? deslocamento : 0;
        const int ate = std::min(i == 0 ? n - deslocamento : (i == 1 ? n : deslocamento), quantidade - tomadas);
        const int canal = bloco.CanalRitmo;
        if (canal >= 0 && canal < 13 && bloco.N == n)
            std::copy_n(bloco.Canal(canal) + de, ate, amostras.begin() + tomadas);
        const auto k = static_cast<std::size_t>(i);
        trecho.Canais[k] = canal;
        trecho.Fases[k] = bloco.Fase;
        trecho.Tempos[k] = TextoTempo(bloco.Minutos, bloco.Segundos) + QStringLiteral("  ");
        trecho.Inicios[k] = tomadas;
        trecho.Blocos = i + 1;
        tomadas += ate;
    }
    // 3.
    inicio += tomadas;
}

void TpFrmCentralDeImpressao::ImprimeFaixaDeRitmo(const std::vector<std::int16_t> &amostras, const TTrechoRitmo &trecho,
                                                  PosicaoDaFaixa posicao, int &faseAnterior, int &canalAnterior)
{
    TpFrmRelatorio &r = *pFrmRelatorio;
    TBlocoRelatorio *b = r.pPanelRitmo;
    const double escala = static_cast<double>(b->width()) / b->LarguraDeProjeto;
    // 4. The frames of a page's strips join into one column: the first shows its top edge, the
    // last its bottom edge.
    TControleDeBloco &quadro = Filho(b, "pShapeRitmoTopo");
    int topo = static_cast<int>(std::lround(-2 * escala));
    if (posicao == PosicaoDaFaixa::Primeira)
        topo = 0;
    else if (posicao == PosicaoDaFaixa::Ultima)
        topo = b->height() - quadro.height() - static_cast<int>(std::lround(3 * escala));
    quadro.move(quadro.x(), topo);
    // 5. The block labels: what changed since the block before, placed at the block's start.
    const double resolucao = r.ResolucaoX;
    const double amostrasPorPixel =
        TValoresProporcionaisAAmostragem::Instancia().GetAmostragem() * 25.4 / (resolucao * 12.5);
    const int espaco = static_cast<int>(0.2 * resolucao);
    TControleDeBloco *rotulos[3] = {&Filho(b, "pLabelBlocoRitmo"), &Filho(b, "pLabelBlocoRitmo2"),
                                    &Filho(b, "pLabelBlocoRitmo3")};
    const int x0 = static_cast<int>(std::lround(44 * escala));
    for (int i = 0; i < 3; ++i) {
        TControleDeBloco &rotulo = *rotulos[i];
        QString texto;
        int x = x0;
        if (i < trecho.Blocos) {
            const auto k = static_cast<std::size_t>(i);
            const int fase = trecho.Fases[k], canal = trecho.Canais[k];
            const int faseAntes = i == 0 ? faseAnterior : trecho.Fases[k - 1];
            const int canalAntes = i == 0 ? canalAnterior : trecho.Canais[k - 1];
            if (fase != faseAntes)
                texto = TextoFase(fase) + QLatin1Char(' ');
            if (i == 0)
                texto += trecho.Tempos[0];
            if (canal != canalAntes)
                texto += NomeCanal(canal);
            faseAnterior = fase;
            canalAnterior = canal;
            if (i > 0) {
                const TControleDeBloco &antes = *rotulos[i - 1];
                x = x0 + static_cast<int>(trecho.Inicios[k] / amostrasPorPixel);
                if (x < antes.x() + antes.width())
                    x = antes.x() + antes.width() + espaco;
                const int largura = LarguraDoTexto(rotulo, texto);
                const int limite = quadro.x() + quadro.width() - espaco;
                if (i == 2 && x + largura > limite)
                    x = limite - largura;
            }
        }
        rotulo.Texto = texto;
        rotulo.setGeometry(x, rotulo.y(), std::max(1, LarguraDoTexto(rotulo, texto)), rotulo.height());
    }
    // 6.
    r.ImprimePainel(b);
    r.SetLarguraCaneta(Configuracoes().EspessuraTracado);
    const QRect area(quadro.x(), 0, quadro.width(), b->height());
    TracadoBruto(area, b->height() / 2 + rotulos[0]->height(), amostras.data(), static_cast<int>(amostras.size()), -1, 0,
                 12.5f, 5.0f);
    QCoreApplication::processEvents();
}

void TpFrmCentralDeImpressao::ImprimeRitmo(bool todo)
{
    if (pFrmRelatorio == nullptr || pDataModuleKinvexFirebird == nullptr)
        return;
    TpFrmRelatorio &r = *pFrmRelatorio;
    TpDataModuleKinvexFirebird &m = *pDataModuleKinvexFirebird;
    const int n = TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorBloco();
    // A reader of its own: the running exam's file while it holds blocks, else the saved rows.
    TClientDataSet &tabela = m.pClientDataSetRitmo;
    Posicao posicao(tabela);
    std::unique_ptr<TRitmoOffLine> leitor;
    if (pRitmoOnLine != nullptr && pRitmoOnLine->NumeroBlocos() > 0)
        leitor = std::make_unique<TRitmoOffLine>(m, pRitmoOnLine->GetHandle(), pRitmoOnLine->NumeroBlocos());
    else
        leitor = std::make_unique<TRitmoOffLine>(m, tabela.Active() ? tabela.RecordCount() : 0);
    // 1. The range, counted once: blocks the file gains while printing are not printed.
    const long long comprimento = leitor->Valido() ? static_cast<long long>(leitor->NumeroBlocos()) * n : 0;
    long long inicio = 0, fim = comprimento;
    if (!todo) {
        // A stretch needs both marks, in order; an end past the rhythm (erased or cut since)
        // stops at the rhythm's end.
        const TClientDataSet &erg = m.pClientDataSetErgometrias;
        inicio = erg.Active() && !erg.IsEmpty() ? Campo(erg, "BandeiraInicio", -1) : -1;
        fim = erg.Active() && !erg.IsEmpty() ? Campo(erg, "BandeiraFim", -1) : -1;
        if (inicio < 0 || inicio >= fim)
            return;
        fim = std::min(fim, comprimento);
    }
    if (fim - inicio <= 0)
        return;
    // 2.
    Cabecalhos(r.pPanelDadosBasicos, r.pPanelCabecalhoRitmo);
    r.Rodape = nullptr;
    CoresDoBloco(r.pPanelTituloRitmo);
    r.pPanelTituloRitmo->Texto = todo ? QString::fromUtf8("Traçado do Ritmo") : QStringLiteral("Trecho do Ritmo");
    Filho(r.pPanelCabecalhoRitmo, "pLabelVelocidadeRitmo").Texto = QStringLiteral("12,5 mm/s");
    r.AjustaPainel(r.pPanelRitmo); // the labels are placed in page pixels
    // 3.
    const long long faixas = (fim - inicio + 2LL * n - 1) / (2LL * n);
    int faseAnterior = -300, canalAnterior = -300;
    int posicaoNoRitmo = static_cast<int>(inicio);
    std::vector<std::int16_t> amostras;
    TTrechoRitmo trecho;
    for (long long i = 0; i < faixas; ++i) {
        // 4.
        DefineProgresso(static_cast<int>((i * 100 + 100) / faixas));
        if (Checa())
            break;
        const bool ultima = i % 12 == 11 || i == faixas - 1;
        PosicaoDaFaixa lugar = PosicaoDaFaixa::Meio;
        if (faixas == 1 || i % 12 == 0) {
            lugar = PosicaoDaFaixa::Primeira;
            r.FimDePagina();
        } else if (ultima) {
            lugar = PosicaoDaFaixa::Ultima;
        }
        LeTrechoRitmo(*leitor, amostras, posicaoNoRitmo, static_cast<int>(fim), trecho);
        // 5, 6.
        ImprimeFaixaDeRitmo(amostras, trecho, lugar, faseAnterior, canalAnterior);
        // 7.
        if (ultima)
            r.ImprimePainel(r.pPanelCopyright);
    }
    // 8.
    r.FimDePagina();
}

void TpFrmCentralDeImpressao::ImprimeRegistrosDoRitmo()
{
    if (pFrmRelatorio == nullptr || pDataModuleKinvexFirebird == nullptr)
        return;
    TpFrmRelatorio &r = *pFrmRelatorio;
    TClientDataSet &ds = pDataModuleKinvexFirebird->pClientDataSetRegRitmo;
    if (!ds.Active() || ds.IsEmpty())
        return;
    const int n = TValoresProporcionaisAAmostragem::Instancia().GetAmostrasPorBloco();
    Posicao posicao(ds);
    Cabecalhos(r.pPanelDadosBasicos, r.pPanelCabecalhoRitmo);
    r.Rodape = nullptr;
    CoresDoBloco(r.pPanelTituloRitmo);
    TBlocoRelatorio *b = r.pPanelRegistroRitmo;
    const int total = ds.RecordCount();
    std::vector<std::int16_t> amostras(static_cast<std::size_t>(n));
    int k = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++k) {
        DefineProgresso(k * 100 / std::max(1, total));
        if (Checa())
            break;
        const int sensibilidade = Campo(ds, "Sensibilidade");
        QString dados = TextoFase(Campo(ds, "Fase")) + QStringLiteral("  ") +
                        TextoTempo(Campo(ds, "Minutos"), Campo(ds, "Segundos")) + QStringLiteral("  ") +
                        NomeCanal(Campo(ds, "CanalRitmo")) + QStringLiteral("  ") + QString::number(sensibilidade) +
                        QStringLiteral(" mm/mV  ") + QString::number(Campo(ds, "FC")) + QStringLiteral(" bpm  ");
        if (Campo(ds, "FiltroMuscular") != 0)
            dados += QStringLiteral("Musc.  ");
        if (Campo(ds, "Filtro60Hz") != 0)
            dados += QStringLiteral("Rede  ");
        Filho(b, "pLabeDadosRegistroRitmo").Texto = dados;
        Filho(r.pPanelCabecalhoRitmo, "pLabelVelocidadeRitmo").Texto = QStringLiteral("25 mm/s");
        // N samples; a shorter blob ends its trace where its data end.
        std::fill(amostras.begin(), amostras.end(), SemDado);
        const QByteArray blob = ds.FieldByName(QStringLiteral("Amostra")).AsBytes();
        const int lidas = std::min(n, static_cast<int>(blob.size() / 2));
        for (int i = 0; i < lidas; ++i)
            amostras[static_cast<std::size_t>(i)] = qFromLittleEndian<std::int16_t>(blob.constData() + 2 * i);
        r.ImprimePainel(b);
        const QRect quadro = Filho(b, "pShapeRegistroRitmo").geometry();
        GradeEm(quadro);
        const int base = PosicionaLinhaDeBase(amostras.data(), n, sensibilidade, quadro.top(),
                                              quadro.top() + quadro.height());
        r.SetLarguraCaneta(Configuracoes().EspessuraTracado);
        TracadoBruto(quadro, base, amostras.data(), n, -1, 0, 25.0f, static_cast<float>(sensibilidade));
        QCoreApplication::processEvents();
    }
    r.ImprimePainel(r.pPanelCopyright);
    r.FimDePagina();
    DefineProgresso(100);
}
