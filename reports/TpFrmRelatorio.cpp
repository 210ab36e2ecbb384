/*
 * Builds a paged report from blocks and sends it straight to the printer or into page bitmaps,
 * which can then be printed as images. PreparaSaida chooses the output first; a job then runs
 * IniciaRelatorio, ImprimePainel for its blocks and FinalizaRelatorio. ImprimePainel calls
 * NovaPagina when a block does not fit, and NovaPagina draws the headers and the footer and sets
 * the room left between them. These steps share the resolution, the page size, the offsets and
 * LinhaAtual, in pixels of the current output. A page bitmap that cannot be stored or read back
 * ends the job through InterrompeTrabalho.
 */
#include "reports/TpFrmRelatorio.h"

#include "components/TGrade.h"
#include "platform/canvas/TBitmap.h"
#include "platform/canvas/TCanvas.h"
#include "platform/canvas/TPrinterCanvas.h"
#include "platform/eventlog/EventLog.h"
#include "platform/image/ArquivosDeImagem.h"
#include "platform/print/Impressoras.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "reports/TPaginaBitmap.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>

#include <algorithm>

TpFrmRelatorio *pFrmRelatorio = nullptr;

using platform::image::EImagemError;
using platform::print::TImpressora;

namespace {

constexpr int MensagemPaginaNaoGravada = 90150;
constexpr int MensagemPaginaNaoLida = 90151;
constexpr int TituloErro = 47322;
constexpr double PolegadasPorCm = 0.39370078740157;

// Adding 0.5 before the truncating cast rounds values from zero up: 2.4 gives 2 and 2.5 gives 3.
int Arredonda(float v) { return static_cast<int>(v + 0.5f); }

// The printer's device context as the data module keeps it: taken, read and released.
template <class Uso>
void ComDCImpressora(Uso uso)
{
    if (pDataModuleKinvexFirebird) {
        uso(pDataModuleKinvexFirebird->GetDCImpressora());
        pDataModuleKinvexFirebird->LiberaDCImpressora();
        return;
    }
    // Without the data module a printer object lives only for this call, so the callback must not
    // keep the pointer. It must also test it for null.
    const std::unique_ptr<QPrinter> impressora = platform::print::CriaImpressoraAtual();
    uso(impressora.get());
}

// Finds the data set by table name, whatever its case. The result points into the data module and
// is not the caller's to delete; an unknown name or a missing module gives null.
platform::db::TClientDataSet *DataSetDoModulo(const QString &tabela)
{
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (!m)
        return nullptr;
    const QString t = tabela.toLower();
    if (t == QLatin1String("usuarios"))
        return &m->pClientDataSetUsuarios;
    if (t == QLatin1String("pacientes"))
        return &m->pClientDataSetPacientes;
    if (t == QLatin1String("exames"))
        return &m->pClientDataSetExames;
    if (t == QLatin1String("ergometrias"))
        return &m->pClientDataSetErgometrias;
    if (t == QLatin1String("escores"))
        return &m->pClientDataSetEscores;
    if (t == QLatin1String("registros"))
        return &m->pClientDataSetRegistros;
    if (t == QLatin1String("registrospressao"))
        return &m->pClientDataSetRegistrosPressao;
    if (t == QLatin1String("ventilometria"))
        return &m->pClientDataSetVentilometria;
    if (t == QLatin1String("responsaveis"))
        return &m->pClientDataSetResponsaveis;
    if (t == QLatin1String("zonasergometria"))
        return &m->pClientDataSetZonasErgometria;
    return nullptr;
}

} // namespace

TpFrmRelatorio::TpFrmRelatorio(QWidget *owner, const TConfiguracoesGerais *configuracoes)
    : QWidget(owner, Qt::Window), FonteDeDados(DataSetDoModulo), configuracoes_(configuracoes),
      descarte_(std::make_unique<platform::canvas::TBitmap>(1, 1))
{
    setObjectName(QStringLiteral("pFrmRelatorio"));
    setWindowTitle(QString::fromUtf8("Relatórios"));
    // The blocks have to exist before the header is taken from them.
    CriaBlocos();
    Cabecalho = pPanelCabecalho;
    // The one-pixel bitmap gives drawing calls a valid canvas while there is no page or printer
    // canvas.
    CanvasAtual = descarte_.get() ? &descarte_->Canvas() : nullptr;
    // Must come before PreparaSaida, which does nothing while TemImpressora is false.
    VerificaImpressora();
    PreparaSaida();
}

TpFrmRelatorio::~TpFrmRelatorio() { FormDestroy(); }

// Can run more than once: the grid pointer is reset and the page slots are null after the first
// time.
void TpFrmRelatorio::FormDestroy()
{
    Grade.reset();
    LiberaPaginas();
}

// Takes the settings given to the constructor first, then those of the settings dialog, then the
// defaults, so callers always get a valid reference.
const TConfiguracoesGerais &TpFrmRelatorio::Configuracoes() const
{
    if (configuracoes_)
        return *configuracoes_;
    if (pFrmDialogoConfigGerais)
        return *pFrmDialogoConfigGerais;
    static const TConfiguracoesGerais padrao;
    return padrao;
}

bool TpFrmRelatorio::VerificaImpressora()
{
    // The answer is kept in TemImpressora, which the other methods read; after a printer is added
    // or removed this has to be called again.
    TemImpressora = TImpressora::Global().Existe();
    return TemImpressora;
}

void TpFrmRelatorio::CalculaPagina()
{
    PixelsPorCmX = static_cast<float>(ResolucaoX * PolegadasPorCm);
    PixelsPorCmY = static_cast<float>(ResolucaoY * PolegadasPorCm);
    LarguraPagina = static_cast<int>(ResolucaoX * LarguraPaginaMm / 25.4);
    AlturaPagina = static_cast<int>(AlturaPaginaMm * ResolucaoY / 25.4);
}

// The size is 2 cm in output pixels, 236 at 300 dpi, so it is set again whenever the resolution
// may have changed.
void TpFrmRelatorio::RedimensionaGrade()
{
    if (Grade)
        Grade->Redimensiona(static_cast<int>(2 * PixelsPorCmX), static_cast<int>(2 * PixelsPorCmY));
}

TGrade *TpFrmRelatorio::PegaGrade()
{
    if (!Grade) {
        Grade = std::make_unique<TGrade>(pImageCarimboGrade->Figura);
        RedimensionaGrade();
    }
    // Set on each call, not just at creation, so that a changed setting reaches a grid that
    // already exists.
    Grade->AlteraEspessura(Configuracoes().EspessuraGrade);
    return Grade.get();
}

void TpFrmRelatorio::PreparaSaida()
{
    if (!TemImpressora)
        return;
    const TConfiguracoesGerais &c = Configuracoes();
    if (c.UtilizarImpressaoPorImagens) {
        // Set before the page is made, because NovaPaginaBitmap reads it to decide between the
        // printer's printable area and the full paper size.
        ImpressaoPorImagens = true;
        NovaPaginaBitmap(c.ResolucaoAoImprimirPorImagens);
    } else {
        TImpressora &impressora = TImpressora::Global();
        // The orientation is set only while no document is open; ImprimePaginaPorFaixas closes the
        // document before it changes it.
        if (!impressora.Imprimindo())
            impressora.DefineOrientacao(Orientacao);
        ComDCImpressora([&](QPrinter *dc) {
            if (!dc)
                return;
            ResolucaoX = static_cast<float>(platform::print::PixelsPorPolegadaX(*dc));
            ResolucaoY = static_cast<float>(platform::print::PixelsPorPolegadaY(*dc));
            const QRect area = platform::print::AreaImprimivel(*dc, impressora.Orientacao());
            // Block positions count from the paper's edge, while the printer draws from the corner
            // of its printable area. An area that starts 50 pixels in gives an offset of -50.
            DeslocamentoX = -area.left();
            DeslocamentoY = -area.top();
        });
        CalculaPagina();
        CanvasAtual = impressora.Canvas() ? static_cast<platform::canvas::TCanvas *>(impressora.Canvas())
                                          : &descarte_->Canvas();
        SaidaBitmap = ImpressaoPorImagens = false;
    }
    RedimensionaGrade();
}

// Makes the page for index NumeroPaginas, which NovaPagina raises only afterwards. The page
// PreparaSaida makes before a job therefore sits in slot 0 and is replaced by the first
// NovaPagina.
TPaginaBitmap *TpFrmRelatorio::NovaPaginaBitmap(int resolucao)
{
    // 1, 2.
    if (resolucao > 0) {
        ResolucaoX = ResolucaoY = static_cast<float>(resolucao);
    } else {
        // With no fixed resolution the page takes the printer's, and 300 dpi stays when there is
        // no printer to ask.
        ResolucaoX = ResolucaoY = 300;
        ComDCImpressora([&](QPrinter *dc) {
            if (dc) {
                ResolucaoX = static_cast<float>(platform::print::PixelsPorPolegadaX(*dc));
                ResolucaoY = static_cast<float>(platform::print::PixelsPorPolegadaY(*dc));
            }
        });
    }
    CalculaPagina();
    // 3. A page left in the slot by an earlier job goes.
    if (NumeroPaginas >= static_cast<int>(Paginas.size()))
        Paginas.resize(static_cast<std::size_t>(NumeroPaginas) + 1, nullptr);
    // The reference is taken after the vector has grown, as a resize could move the elements and
    // leave it dangling.
    TPaginaBitmap *&slot = Paginas[static_cast<std::size_t>(NumeroPaginas)];
    int larguraCaneta = 0;
    if (slot) {
        // The pen width is carried over to the new page, so a width set before the first
        // NovaPagina is not lost with the page it replaces.
        larguraCaneta = slot->GetLarguraCaneta();
        if (PaginaCorrente == slot)
            PaginaCorrente = nullptr;
        delete slot;
        slot = nullptr;
    }
    // 4.
    slot = new TPaginaBitmap(ResolucaoX, ResolucaoY);
    PaginaCorrente = slot;
    // AjustaPaginaImpressora reads the orientation from the page, so it is set before that call.
    PaginaCorrente->Orientacao = Orientacao;
    // 5.
    if (ImpressaoPorImagens) {
        AjustaPaginaImpressora();
    } else {
        DeslocamentoX = DeslocamentoY = 0;
        PaginaCorrente->SetAltura(AlturaPagina);
        PaginaCorrente->SetLargura(LarguraPagina);
    }
    // 6.
    CanvasAtual = PaginaCorrente->Canvas();
    SaidaBitmap = true;
    if (larguraCaneta > 0)
        PaginaCorrente->SetLarguraCaneta(larguraCaneta);
    RedimensionaGrade();
    return PaginaCorrente;
}

void TpFrmRelatorio::AjustaPaginaImpressora()
{
    if (!PaginaCorrente)
        return;
    bool comImpressora = false;
    ComDCImpressora([&](QPrinter *dc) {
        if (!dc)
            return;
        comImpressora = true;
        // Scales printer pixels to page pixels: a 300 dpi page for a 600 dpi printer has a factor
        // of 0.5, so a printable width of 4760 becomes 2380.
        const double fx = ResolucaoX / platform::print::PixelsPorPolegadaX(*dc);
        const double fy = ResolucaoY / platform::print::PixelsPorPolegadaY(*dc);
        // The printable area of the paper upright; a landscape page turns it.
        const QRect area = platform::print::AreaImprimivel(*dc, 0);
        const int w = static_cast<int>(area.width() * fx);
        const int h = static_cast<int>(area.height() * fy);
        const QRect areaDaPagina = platform::print::AreaImprimivel(*dc, PaginaCorrente->Orientacao);
        DeslocamentoX = static_cast<int>(-areaDaPagina.left() * fx);
        DeslocamentoY = static_cast<int>(-areaDaPagina.top() * fy);
        // The area was measured upright, so a landscape page swaps width and height. The offsets
        // come from the area in the page's own orientation and need no swap.
        PaginaCorrente->SetAltura(PaginaCorrente->Orientacao == 0 ? h : w);
        PaginaCorrente->SetLargura(PaginaCorrente->Orientacao == 0 ? w : h);
    });
    if (!comImpressora) {
        // Without a printer the page keeps the paper's size at its resolution.
        DeslocamentoX = DeslocamentoY = 0;
        PaginaCorrente->SetAltura(AlturaPagina);
        PaginaCorrente->SetLargura(LarguraPagina);
    }
    CanvasAtual = PaginaCorrente->Canvas();
}

// A document event carries the orientation the printer really has; the other events carry the
// report's.
void TpFrmRelatorio::Observa(TEvento::Tipo tipo, const QString &nome)
{
    if (Observador)
        Observador({tipo, nome, tipo == TEvento::Documento ? TImpressora::Global().Orientacao() : Orientacao});
}

void TpFrmRelatorio::IniciaRelatorio(const QString &titulo)
{
    Observa(TEvento::Inicio, titulo);
    // LinhaAtual and LimiteInferior are both zero until NovaPagina sets them for the first page.
    NumeroPaginas = LinhaAtual = LimiteInferior = 0;
    Interrompido = false;
    Cancelado = false;
    UltimoPainel = nullptr;
    PosicaoTexto = 0;
    TImpressora &impressora = TImpressora::Global();
    // The output was chosen earlier by PreparaSaida. MostraImagens is settled here, before the
    // blocks are scaled, because AjustaPainel copies it to the image controls.
    if (SaidaBitmap) {
        MostraImagens = true;
        if (TemImpressora && ImpressaoPorImagens)
            impressora.DefineTitulo(titulo);
    } else if (TemImpressora) {
        MostraImagens = false;
        // A document that is already open is continued: it keeps its title and no new document
        // event is sent.
        if (!impressora.Imprimindo()) {
            impressora.DefineTitulo(titulo);
            impressora.IniciaDocumento();
            Observa(TEvento::Documento, titulo);
        }
        if (impressora.Canvas())
            CanvasAtual = impressora.Canvas();
    }
}

// Returns null after an interruption or when there is no page, and the painting methods then draw
// nothing.
QPainter *TpFrmRelatorio::PintorAtual() const
{
    if (Interrompido)
        return nullptr;
    if (SaidaBitmap)
        return PaginaCorrente ? PaginaCorrente->Pintor() : nullptr;
    return TImpressora::Global().Pintor();
}

void TpFrmRelatorio::NovaPagina()
{
    if (Interrompido)
        return;
    TImpressora &impressora = TImpressora::Global();
    // 1.
    if (!SaidaBitmap && impressora.Imprimindo() && NumeroPaginas > 0)
        impressora.NovaPagina();
    // 2.
    if (SaidaBitmap) {
        if (NumeroPaginas > 0 && PaginaCorrente) {
            try {
                // The finished page is stored before the next one is made. NumeroPaginas still
                // holds that page's number here, so the message names the right page.
                PaginaCorrente->Descarrega(true);
            } catch (const EImagemError &e) {
                InterrompeTrabalho(MensagemPaginaNaoGravada, NumeroPaginas, e.Motivo());
                return;
            }
        }
        NovaPaginaBitmap(static_cast<int>(ResolucaoX));
    } else {
        // Resolution, offsets and canvas are read from the printer again for each page.
        PreparaSaida();
    }
    Observa(TEvento::Pagina);
    // 3.
    NumeroPaginas += 1;
    // Margins are in millimetres, and the 0.1 turns them into centimetres. At 300 dpi, paper 297
    // high with a bottom margin of 10 gives 3389.
    LimiteInferior = static_cast<int>((AlturaPaginaMm - MargemInferior) * PixelsPorCmY * 0.1);
    LinhaAtual = static_cast<int>(MargemSuperior * PixelsPorCmY * 0.1);
    // 4.
    for (TBlocoRelatorio *cabecalho : {Cabecalho, Cabecalho2}) {
        if (!cabecalho)
            continue;
        if (cabecalho->width() != LarguraPagina)
            AjustaPainel(cabecalho);
        // The offset is added only when drawing, so LinhaAtual keeps counting from the paper's
        // edge and can be compared with LimiteInferior.
        PintaBlocoNaSaida(cabecalho, DeslocamentoX, LinhaAtual + DeslocamentoY);
        LinhaAtual += cabecalho->height();
    }
    // 5.
    if (Rodape) {
        if (Rodape->width() != LarguraPagina)
            AjustaPainel(Rodape);
        PintaBlocoNaSaida(Rodape, DeslocamentoX, LimiteInferior - Rodape->height() + DeslocamentoY);
        // The limit moves up by the footer's height so that the body stops above it: with a limit
        // of 3389 and a footer of 300, the body ends at 3089.
        LimiteInferior -= Rodape->height();
    }
    // 6.
    UltimoPainel = Cabecalho;
}

void TpFrmRelatorio::PintaBlocoNaSaida(TBlocoRelatorio *painel, int x, int y)
{
    QPainter *pintor = PintorAtual();
    if (!pintor)
        return;
    PintaBloco(*painel, *pintor, x, y, FonteDeDados);
    // AjustaPainel sets tag 22 on blocks with image controls; their images are painted in a second
    // step, over the block.
    if (painel->Tag == 22)
        ImprimeImagens(painel, x, y);
}

// The block is scaled to the page width first, since its height changes with it. The scaling
// stays, so a later ImprimePainel on the same page width does not repeat it.
int TpFrmRelatorio::AlturaPainel(TBlocoRelatorio *painel)
{
    if (painel->width() != LarguraPagina)
        AjustaPainel(painel);
    return painel->height();
}

// Returns false only when the block does not fit and semQuebra forbids a new page; nothing is
// drawn then. A null block or an interrupted job returns true, so a caller does not try again.
bool TpFrmRelatorio::ImprimePainel(TBlocoRelatorio *painel, bool semQuebra)
{
    if (!painel || Interrompido)
        return true;
    if (painel->width() != LarguraPagina)
        AjustaPainel(painel);
    if (EspacoRestante() < painel->height()) {
        if (semQuebra)
            return false;
        // The space is not measured again after the break, so a block taller than a page is drawn
        // once on the new page instead of causing break after break.
        NovaPagina();
        // NovaPagina can end the job when the page before cannot be stored.
        if (Interrompido)
            return true;
    }
    PintaBlocoNaSaida(painel, DeslocamentoX, LinhaAtual + DeslocamentoY);
    Observa(TEvento::Painel, painel->objectName());
    LinhaAtual += painel->height();
    UltimoPainel = painel;
    return true;
}

// Only labels and database texts have a font that AjustaPainel scales; other controls give null.
TFonteDeBloco *TpFrmRelatorio::FonteDoControle(TControleDeBloco *controle)
{
    if (!controle)
        return nullptr;
    switch (controle->Tipo) {
    case TTipoControle::Rotulo:
    case TTipoControle::TextoDB: return &controle->Fonte;
    default: return nullptr;
    }
}

void TpFrmRelatorio::AjustaPainel(TBlocoRelatorio *painel)
{
    if (!painel || painel->width() <= 0)
        return;
    // Scales the block and its controls in place by one factor. From 800 to 2400 the factor is 3:
    // a control at left 100 moves to 300, a height of 20 becomes 60 and a font of 10 becomes 30.
    // The new width equals LarguraPagina, which is how callers know that the block is done.
    const float a = static_cast<float>(LarguraPagina) / static_cast<float>(painel->width());
    painel->resize(Arredonda(a * painel->width()), Arredonda(a * painel->height()));
    for (TControleDeBloco *c : painel->Controles()) {
        QRect r = c->geometry();
        const int topo = Arredonda(a * r.top());
        const int esquerda = Arredonda(a * r.left());
        int largura = r.width(), altura = r.height();
        // A width or height of 0 or 1 is left alone, so thin lines stay thin. Wider controls scale
        // the distance between first and last pixel: 101 at factor 3 becomes 301.
        if (largura > 1)
            largura = static_cast<int>(a * static_cast<float>(largura - 1) + 1);
        if (altura > 1)
            altura = Arredonda(a * altura);
        c->setGeometry(esquerda, topo, largura, altura);
        if (TFonteDeBloco *fonte = FonteDoControle(c))
            fonte->Tamanho = Arredonda(a * fonte->Tamanho);
        // The tag is what makes PintaBlocoNaSaida call ImprimeImagens. Visibility follows
        // MostraImagens at the time of scaling and is not updated for a block that already has the
        // page width.
        if (c->Tipo == TTipoControle::Imagem || c->Tipo == TTipoControle::ImagemDB) {
            c->setVisible(MostraImagens);
            painel->Tag = 22;
        } else if (c->Tipo == TTipoControle::Forma && SaidaBitmap) {
            c->LarguraCaneta = 2;
        }
    }
}

void TpFrmRelatorio::ImprimeImagens(TBlocoRelatorio *painel, int x, int y)
{
    QPainter *pintor = PintorAtual();
    if (painel && pintor)
        PintaImagensDoBloco(*painel, *pintor, x, y, FonteDeDados);
}

void TpFrmRelatorio::SetLarguraCaneta(int largura)
{
    // A bitmap page keeps its own pen width, which NovaPaginaBitmap reads back when it replaces
    // the page; on the printer the canvas pen is changed directly.
    if (SaidaBitmap) {
        if (PaginaCorrente)
            PaginaCorrente->SetLarguraCaneta(largura);
    } else if (CanvasAtual) {
        CanvasAtual->Pen.Width = largura;
    }
}

// The slot stays in the vector as null, so the other pages keep their indexes. The index must be
// inside the vector, as it is not checked.
void TpFrmRelatorio::LiberaPagina(int i)
{
    TPaginaBitmap *&slot = Paginas[static_cast<std::size_t>(i)];
    if (slot == PaginaCorrente)
        PaginaCorrente = nullptr;
    delete slot;
    slot = nullptr;
}

void TpFrmRelatorio::LiberaPaginas()
{
    for (int i = 0; i < static_cast<int>(Paginas.size()); ++i)
        LiberaPagina(i);
    NumeroPaginas = 0;
    PaginaCorrente = nullptr;
    // In bitmap output the canvas belonged to a page that is now deleted, so drawing is turned to
    // the one-pixel bitmap.
    if (SaidaBitmap)
        CanvasAtual = &descarte_->Canvas();
}

void TpFrmRelatorio::InterrompeTrabalho(int numeroMensagem, int pagina, const QString &motivo)
{
    // The flags are set first, so calls that arrive while the message is open find the job
    // stopped. The page number is a copy, and the reset of NumeroPaginas in LiberaPaginas does not
    // change the text.
    Interrompido = true;
    Cancelado = true;
    platform::eventlog::Write(platform::eventlog::EntryType::Error, 0,
                              QStringLiteral("Relatório interrompido: página %1 perdida (%2)").arg(pagina).arg(motivo));
    LiberaPaginas();
    // LiberaPaginas does this only for bitmap output; here it is needed for the printer as well.
    CanvasAtual = &descarte_->Canvas();
    platform::ui::MessageBox(platform::text::LoadStr(numeroMensagem).arg(pagina).arg(motivo),
                             platform::text::StrId{TituloErro}, platform::ui::MessageIcon::Error);
}

// Stretches the page over the printer page's clip rectangle band by band, so that no whole
// page need be in memory. The first band is read before the sheet is touched: a page that
// cannot be read never reaches the printer.
bool TpFrmRelatorio::ImprimePaginaPorFaixas(TPaginaBitmap &pagina)
{
    TImpressora &impressora = TImpressora::Global();
    const int altura = pagina.GetAltura();
    const int passo = platform::image::LinhasPorFaixa(pagina.GetLargura());
    QImage faixa = pagina.LeFaixa(0, std::min(passo, altura));
    // 
    if (impressora.Imprimindo() && impressora.Orientacao() != pagina.Orientacao) {
        // A change of orientation closes the document and opens another, so a report with mixed
        // pages becomes several print documents.
        impressora.FinalizaDocumento();
        impressora.DefineOrientacao(pagina.Orientacao);
        impressora.IniciaDocumento();
        Observa(TEvento::Documento, impressora.Titulo());
    } else if (!impressora.Imprimindo()) {
        // Opening a document already brings its first sheet, so NovaPagina is needed only in the
        // last case.
        impressora.DefineOrientacao(pagina.Orientacao);
        impressora.IniciaDocumento();
        Observa(TEvento::Documento, impressora.Titulo());
    } else {
        impressora.NovaPagina();
    }
    QPainter *pintor = impressora.Pintor();
    if (!pintor)
        return true;
    const QRect destino = impressora.Canvas()->ClipRect().toQRect();
    for (int y = 0;;) {
        // Both edges are computed from the top of the page, so one band ends exactly where the
        // next begins and rounding leaves no gaps. For 3508 lines on a height of 7016, a first
        // band of 1000 covers 0 to 2000 and the next starts at 2000. The product is taken in 64
        // bits to avoid overflow.
        const int topo = destino.top() + static_cast<int>(static_cast<qint64>(y) * destino.height() / altura);
        const int baixo =
            destino.top() + static_cast<int>(static_cast<qint64>(y + faixa.height()) * destino.height() / altura);
        // When the page is shrunk, a thin band can round to no height at all and is not drawn.
        if (baixo > topo)
            pintor->drawImage(QRect(destino.left(), topo, destino.width(), baixo - topo), faixa);
        y += faixa.height();
        if (y >= altura)
            break;
        faixa = pagina.LeFaixa(y, std::min(passo, altura - y));
    }
    return true;
}

void TpFrmRelatorio::ImprimePaginasPorImagens()
{
    if (BarraProgresso)
        BarraProgresso->setValue(0);
    for (int i = 0; i < NumeroPaginas && i < static_cast<int>(Paginas.size()); ++i) {
        // Shows the share including the page about to be printed: the second of four gives 50.
        if (BarraProgresso)
            BarraProgresso->setValue(static_cast<int>(static_cast<double>(i + 1) / NumeroPaginas * 100));
        // Lets waiting events run, so that a cancel can set Cancelado before the next page is
        // started.
        QCoreApplication::processEvents();
        if (Cancelado)
            break;
        TPaginaBitmap *pagina = Paginas[static_cast<std::size_t>(i)];
        if (!pagina)
            continue;
        try {
            ImprimePaginaPorFaixas(*pagina);
        } catch (const EImagemError &e) {
            // All pages are freed by this call, so the loop has to end here without reaching
            // LiberaPagina.
            InterrompeTrabalho(MensagemPaginaNaoLida, i + 1, e.Motivo());
            break;
        }
        // Each page is freed once printed, so the stored pages shrink as the job goes on.
        LiberaPagina(i);
    }
}

void TpFrmRelatorio::FinalizaRelatorio()
{
    Observa(TEvento::Fim);
    TImpressora &impressora = TImpressora::Global();
    if (SaidaBitmap) {
        // Only pages meant for the printer are printed and freed here; other bitmap pages stay in
        // Paginas after the report ends. A cancelled print also passes here, which closes the
        // document and frees the pages left.
        if (ImpressaoPorImagens && NumeroPaginas > 0 && !Interrompido) {
            ImprimePaginasPorImagens();
            impressora.FinalizaDocumento();
            LiberaPaginas();
        } else if (Interrompido) {
            // An interrupted job has already freed its pages and only needs its print document
            // closed.
            impressora.FinalizaDocumento();
        }
    } else if (TemImpressora && impressora.Imprimindo()) {
        impressora.FinalizaDocumento();
    }
    if (pDataModuleKinvexFirebird)
        pDataModuleKinvexFirebird->LiberaDCImpressora();
}
