#include "components/TCanal.h"

#include "components/ReducaoDeColunas.h"
#include "components/TKinvex.h"
#include "platform/canvas/TCanvasPanel.h"
#include "sampling/ExcecoesDeInstancia.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <algorithm>

using platform::canvas::TCanvas;
using platform::canvas::TPen;

namespace {

TKinvex &Escala()
{
    if (!pKinvex)
        throw TObjetoNaoInstanciado("");
    return *pKinvex;
}

// One polyline through points [primeiro, ultimo] in its own solid pen of width 1; the canvas's
// pen is given back as it was.
void Segmento(TCanvas &canvas, const std::vector<platform::canvas::TPoint> &pontos, int primeiro, int ultimo,
              platform::canvas::TColor cor)
{
    if (ultimo - primeiro < 1)
        return;
    const TPen salva = canvas.Pen;
    canvas.Pen = TPen{cor, 1, platform::canvas::psSolid, platform::canvas::pmCopy};
    canvas.MoveTo(pontos[primeiro].x, pontos[primeiro].y);
    canvas.Polyline(pontos.data() + primeiro, ultimo - primeiro + 1);
    canvas.Pen = salva;
}

} // namespace

TCanal::TCanal(const TRect &retangulo, int linhaDeBase)
{
    AjustaRetangulo(retangulo);
    LinhaDeBase = linhaDeBase;
    TCanal::AlocaPontos();
    AlteraFatorDeGanho(1);
    AlteraVelocidade(25);
}

TCanal::~TCanal() = default;

void TCanal::AjustaRetangulo(const TRect &retangulo)
{
    Retangulo = retangulo;
    if (Retangulo.Right == Retangulo.Left)
        Retangulo.Right = Retangulo.Left + 1;
    Esquerda = Retangulo.Left;
    Largura = std::max(Retangulo.Right - Retangulo.Left, 0);
    Topo = Retangulo.Top;
    Base = Retangulo.Bottom;
}

void TCanal::AlocaPontos()
{
    Pontos.assign(static_cast<std::size_t>(Largura), TPoint{Esquerda, LinhaDeBase});
    NumeroPontos = 0;
}

void TCanal::AlteraCor(TColor cor)
{
    CorSalva = cor;
    if (!Escondido)
        Cor = cor;
}

void TCanal::AlteraRetangulo(const TRect &retangulo)
{
    AjustaRetangulo(retangulo);
    AlocaPontos();
}

void TCanal::AlteraVelocidade(int velocidade)
{
    TKinvex &kinvex = Escala();
    Velocidade = velocidade;
    kinvex.RecarregaCalibracao();
    if (velocidade == 12)
        AmostrasPorPixel = static_cast<float>(TValoresProporcionaisAAmostragem::Instancia().GetAmostragem() * 0.02);
    else
        AmostrasPorPixel = kinvex.CalculaEscalaDeDescarte(static_cast<float>(velocidade));
}

void TCanal::AlteraGanho(float ganho)
{
    AmplitudePorPixel = Escala().PegaTaxaAmplitudeVideo_Amostra() / (ganho * 0.04f);
}

void TCanal::AlteraFatorDeGanho(int fator)
{
    AmplitudePorPixel = Escala().PegaTaxaAmplitudeVideo_Amostra() / static_cast<float>(fator);
}

void TCanal::AlteraLinhaDeBase(int linha) { LinhaDeBase = linha; }

int TCanal::CalculaLinhaDeBase(const std::int16_t *amostras, int numeroAmostras, int sensibilidade,
                               const TRect &retangulo) const
{
    return kinvex::CalculaLinhaDeBase(amostras, numeroAmostras, sensibilidade, AmplitudePorPixel, retangulo);
}

void TCanal::CalculaPontos(const std::int16_t *amostras, int numeroAmostras, bool alinhadoEsquerda)
{
    if (static_cast<int>(Pontos.size()) != Largura)
        Pontos.assign(static_cast<std::size_t>(Largura), TPoint{Esquerda, LinhaDeBase});
    const kinvex::EscalaDoTracado escala{AmostrasPorPixel, AmplitudePorPixel, LinhaDeBase, Topo, Base};
    const kinvex::ResultadoReducao r =
        kinvex::ReduzColunas(amostras, numeroAmostras, escala, Esquerda, Largura, alinhadoEsquerda, Pontos.data());
    NumeroPontos = r.NumeroPontos;
    XInicial = r.XInicial;
    Escondido = false;
}

void TCanal::Desenha(TCanvasPanel *painel, const std::int16_t *amostras, int numeroAmostras, bool alinhadoEsquerda,
                     bool destaque, int inicioDestaque, int comprimentoDestaque, bool apagaAnterior)
{
    if (!painel)
        return;
    Amostras = amostras;
    NumeroAmostras = numeroAmostras;
    if (apagaAnterior && NumeroPontos > 1)
        Segmento(painel->Canvas(), Pontos, 0, NumeroPontos - 1, painel->Color());
    CalculaPontos(amostras, numeroAmostras, alinhadoEsquerda);
    DesenhaPontos(painel, destaque, inicioDestaque, comprimentoDestaque);
}

void TCanal::Redesenha(TCanvasPanel *painel, bool destaque, int inicioDestaque, int comprimentoDestaque)
{
    if (!painel)
        return;
    DesenhaPontos(painel, destaque, inicioDestaque, comprimentoDestaque);
}

void TCanal::DesenhaPontos(TCanvasPanel *painel, bool destaque, int inicioDestaque, int comprimentoDestaque)
{
    TCanvas &canvas = painel->Canvas();
    const int n = NumeroPontos;
    if (!destaque) {
        Segmento(canvas, Pontos, 0, n - 1, Cor);
    } else if (n > 0) {
        const float s = AmostrasPorPixel;
        const int e = std::clamp(kinvex::Trunca(static_cast<float>(inicioDestaque) / s), 0, n - 1);
        int c = std::clamp(kinvex::Trunca(static_cast<float>(comprimentoDestaque) / s), 0, n);
        if (e + c > n)
            c = n - e;
        if (e > 0) {
            // From the start of the highlight to the end of the trace; the length is not used.
            Segmento(canvas, Pontos, 0, e, Cor);
            Segmento(canvas, Pontos, e, n - 1, CorDestaque);
        } else {
            Segmento(canvas, Pontos, 0, c - 1, CorDestaque);
            Segmento(canvas, Pontos, c > 0 ? c - 1 : 0, n - 1, Cor);
        }
    }
    for (int i = 0; i < Cursores.Count(); ++i) {
        TCursorCanal *cursor = Cursores.PegaCursor(i);
        // The old image went with the old trace's drawing; the cursor is drawn afresh.
        cursor->Desenhado = false;
        cursor->MoveParaPixel(cursor->X, cursor->Y);
    }
}

void TCanal::Esconde(TCanvasPanel *painel)
{
    if (!painel)
        return;
    CorSalva = Cor;
    Cor = painel->Color();
    Escondido = true;
    Redesenha(painel, false, 0, 0);
    for (int i = 0; i < Cursores.Count(); ++i)
        Cursores.PegaCursor(i)->Apaga();
}

void TCanal::Mostra(TCanvasPanel *painel)
{
    if (!painel)
        return;
    Cor = CorSalva;
    Escondido = false;
    Redesenha(painel, false, 0, 0);
    for (int i = 0; i < Cursores.Count(); ++i)
        Cursores.PegaCursor(i)->Desenha();
}

int TCanal::AdicionaCursor(TCanvas *canvas)
{
    Cursores.NovoCursor(this, canvas);
    CursorAtual = Cursores.Count() - 1;
    return CursorAtual;
}

void TCanal::DestacaCursorAtual()
{
    if (Cursores.Count() == 0)
        return;
    RemoveCirculos();
    if (TCursorCanal *atual = Cursores.PegaCursor(CursorAtual))
        atual->LigaCirculo();
}

void TCanal::RemoveCirculos()
{
    for (int i = 0; i < Cursores.Count(); ++i)
        Cursores.PegaCursor(i)->DesligaCirculo();
}
