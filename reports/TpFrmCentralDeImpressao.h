#pragma once
// TpFrmCentralDeImpressao: the printing centre, the one entry through which the workstation
// prints or renders a report. A caller clears the selection, sets the section and record flags
// and calls Imprime; the output can be switched to page images (IniciaSaidaBitmap) for the
// picture export and the PACS rendering, and back (RestauraSaidaImpressora).
//
// One run at a time: while a run is in progress (Ocupado) Imprime refuses another one and the
// calls that change the output or the selection leave the running run alone; the run works on
// the flags as they were when it started. ImpressaoTerminada follows every run, once Ocupado is
// clear again, so that prints that waited can start from the event loop.
//
// A run walks the sections in their fixed order on the composer: page header, examinee's data,
// anamnesis, calculations, predicted against evaluated results, the tables of records and of
// pressures, the report text, graphs, conditioning programme, ventilometry, identification, the
// ECG records (each by its page layout, in its orientation and job) and the rhythm. Tests give
// the centre a printer and a run of their own (ImpressoraDeTeste, ImpressaoDeTeste), or replace
// the page layouts (they are virtual).
//
// Window thread only. Long-lived: the program entry creates it into pFrmCentralDeImpressao;
// the main window owns it. It works on the composer pFrmRelatorio.

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class TPaginaBitmap;
class TnaxGraph;
class TAxis;
namespace platform::db {
class TClientDataSet;
}
class TConfiguracoesGerais;
class TBlocoRelatorio;
class TControleDeBloco;

// The section and record flags a caller sets before a run.
struct SelecaoDeImpressao {
    bool ImprimeDados = false, ImprimeAnamnese = false, ImprimeCalculosBasicos = false, ImprimeResPrevAval = false,
         ImprimeCalculosEstendidos = false, ImprimeLaudo = false, ImprimeGraficos = false, ImprimeRegistros = false,
         ImprimeRegistroAtual = false, ImprimeRegistrosMarcados = false, ImprimeUltimosRegistros = false,
         ImprimeTabelaRegistros = false, ImprimeTabelaPressao = false, ImprimeTodoRitmo = false,
         ImprimeTrechoRitmo = false, ImprimeRegistrosRitmo = false, ImprimeProgramaCondFisico = false,
         ImprimeVentilometria = false, ImprimeVentilometriaGraficos = false,
         ImprimeVentilometriaDadosTabulares = false, ImprimeIdentificacaoPaciente = false;
};

class TpFrmCentralDeImpressao : public QWidget, public SelecaoDeImpressao {
    Q_OBJECT
public:
    explicit TpFrmCentralDeImpressao(QWidget *owner);
    ~TpFrmCentralDeImpressao() override;

    // True when at least one printer is installed.
    static bool ExisteImpressora();

    // Every section and record flag false; Ocupado too, unless a run is in progress.
    void LimpaSelecao();
    // A print run: false, changing nothing, while another run is in progress; else true after
    // the run (Ocupado from its start to its end, then ImpressaoTerminada).
    bool Imprime(const QString &titulo, bool mostraProgresso, bool retornaRetrato, bool laudoNaMesmaPagina);
    // Tests: the printer query's answer (empty: the system's printers) and the run's work, called
    // with the centre and the job title while Ocupado is set (empty: the centre's own run).
    static std::function<bool()> &ImpressoraDeTeste();
    static std::function<void(TpFrmCentralDeImpressao &, const QString &)> &ImpressaoDeTeste();
    // Switches the composer to page-image output at that resolution (0: the printer's) and
    // returns the first page (owned by the composer); null during a run or without a composer.
    TPaginaBitmap *IniciaSaidaBitmap(int pontosPorPolegada);
    // The page in the composer's first page slot (after a run in page-image output, its first
    // page); null when there is none.
    TPaginaBitmap *PaginaAtual() const;
    // Page geometry and orientation of the composer: portrait 210 x 297 mm, margins 5 / 20 mm;
    // landscape 297 x 210 mm, margins 10 / 0 mm; in page-image output the page in the current
    // slot is made again at the current resolution, else the configured output is set up again.
    // Nothing during a run, unless the run itself calls it.
    void DefineOrientacao(bool paisagem);
    // The composer back to its configured output. Nothing during a run.
    void RestauraSaidaImpressora();

    bool Paisagem() const { return paisagem_; }

    // The progress window: bar position 0..100, and Cancel (the run stops at its next check;
    // the composer stops printing page images before the next page).
    void DefineProgresso(int posicao);
    bool FoiCancelado() const { return Cancelado; }
    void pBotaoCancelarClick();

    QWidget *Panel1 = nullptr;
    QLabel *pLabelRelatorio = nullptr;
    QProgressBar *pProgressBar = nullptr;
    QPushButton *pBotaoCancelar = nullptr;
    // The charts the graph section draws on, outside the visible area.
    TnaxGraph *pSLGgraphST = nullptr, *pSLGgraphPA = nullptr, *pSLGgraphFC = nullptr, *pSLGgraphDP = nullptr;

    // The flags of the run in progress, as they were when it started.
    const SelecaoDeImpressao &SelecaoDaCorrida() const { return corrida_; }
    // Whether the run in progress puts the report text on the page before it.
    bool LaudoNaMesmaPaginaDaCorrida() const { return laudoNaMesmaPagina_; }

    // The settings read (null: the general settings dialog's, or the defaults). Not owned.
    void DefineConfiguracoes(const TConfiguracoesGerais *configuracoes) { configuracoes_ = configuracoes; }

    // --- The exam being printed -----------------------------------------------------------
    // Lead count and channel names, loaded at the start of every run: positions 3..12 from the
    // 13-lead names; 0..2 from the 3-lead names for 3 leads, else from the 13-lead names. Each
    // name is exactly four characters (padded with blanks or cut).
    void CarregaNomesCanais(int numeroDerivacoes);
    int NumeroDerivacoesExame = 0;
    std::array<QString, 13> NomesCanais;

    // Marks of the records to print with ImprimeRegistrosMarcados, by record number: slot n
    // is the record numbered n. CarregaMarcas sets them from every record's IMPRIME; a number
    // without a slot is unmarked.
    void CarregaMarcas();
    bool RegistroMarcado(int numeroRegistro) const;
    std::vector<std::uint8_t> MarcasRegistros;
    int NumeroMarcas = 0; // records of the exam when the marks were made

    // --- Sections ---------------------------------------------------------------------------
    // Colours of the report title and of the block title bars from the settings; a colour
    // equal to the one applied changes nothing.
    void AplicaCoresTitulos();
    // The walking programme for a VO2max class: 0 below 16.9, 1 up to 25.0, 2 above (any other
    // value as 0).
    void ImprimeCondicionamento(int classe);
    // VO2max (a 32-bit value) to its class: above 25.0 is 2, above 16.9 is 1, else 0.
    static int ClasseCondicionamento(float vo2Max);
    // The report text flowing over as many pages as it needs, then the responsible physician's
    // signature.
    void ImprimeLaudoTexto();

    // The data line of an ECG record page from the current record: paper speed, filters,
    // heart rate, and the pressure taken at the same phase, stage and time when the settings
    // print it (a database error empties the portrait pressure, leaves the landscape one).
    void PreencheDadosRegistro();
    void PreencheDadosRegistroPaisagem();
    // "mm:ss", each part of two digits at least.
    static QString TextoTempo(int minutos, int segundos);
    // The short name of an exam phase; empty for a code without one.
    static QString TextoFase(int fase);

    // --- What the ECG record pages share ------------------------------------------------------
    static constexpr std::int16_t SemDado = 10000; // a sample past the stored data
    // A stored record of the current row, as a page reads it: the 13 sensitivities (signed),
    // the 13 colours (all black unless the settings print the stored ones), N samples of each
    // of `canais` channels and, with averages, M of each; what the blobs do not hold is
    // SemDado. ComprimentoMedias is kept within 0..M.
    struct TRegistroLido {
        std::array<std::int8_t, 13> Sensibilidade{};
        std::array<std::int32_t, 13> Cores{};
        std::vector<std::int16_t> Amostras, Medias;
        int N = 0, M = 0;
        int CanalRitmo = 0, Fase = 0, ComprimentoMedias = 0;
        float Velocidade = 0;
    };
    TRegistroLido LeRegistro(int canais, bool comMedias) const;
    // A lead label: the position's four-character name, two blanks, the sensitivity and
    // " mm/mV"; empty for a position outside 0..12.
    QString TextoDerivacao(int posicao, std::int8_t sensibilidade) const;
    // The two measurement columns of the current record by the settings' MedidaEmTela: title
    // (TituloMantido: a measurement without one, the label keeps its text), the 13 values
    // (x 10 in mm mode, but the ST slope), their texts ("#,##0.00"; empty for a lead the
    // settings leave out of long records) and the unit of the 3-lead page; and the units line.
    struct TColunaMedidas {
        QString Titulo;
        bool TituloMantido = false;
        std::array<float, 13> Valores{};
        std::array<QString, 13> Textos;
        QString Unidade;
    };
    struct TColunasMedidas {
        std::array<TColunaMedidas, 2> Coluna;
        QString Unidades;
    };
    TColunasMedidas ColunasDeMedidas(bool tresDerivacoes) const;
    // Counts per millivolt of the exam (the settings' default when the exam stores none).
    float Amplitude1mV() const;
    // The baseline row, from the rectangle's top, that fits one strip of that gain (mm/mV)
    // between top and bottom (page pixels): centred when it fits; else, when the excursion
    // above the baseline is the larger, the lowest sample on the bottom edge, otherwise the
    // highest on the top edge. Samples of 2049 and more do not count for the maximum.
    int PosicionaLinhaDeBase(const std::int16_t *amostras, int quantidade, int ganho, int topo, int baixo) const;

    // The ECG record page layouts (one row of the records dataset each) and the rhythm, graph
    // and ventilometry sections.
    virtual void ImprimeRegistroLongo();
    virtual void ImprimeRegistroLongoSM();
    virtual void ImprimeRegistroLongoPaisagem();
    virtual void ImprimeRegistroRepouso();
    virtual void ImprimeRegistroCurto() {}
    virtual void ImprimeRegistroCurtoSM() {}
    virtual void ImprimeRegistro3D() {}
    virtual void ImprimeRegistro3DSM() {}
    virtual void ImprimeRitmo(bool /*todo*/) {}
    virtual void ImprimeRegistrosDoRitmo() {}
    virtual void ImprimeSecaoGraficos();
    virtual void ImprimeResumoVentilometria();
    virtual void ImprimeVentilometriaTabela();
    virtual void ImprimeGraficosVentilometria();
    // Widens an axis so that it shows the value: a value above the top raises the scale; one at
    // or below the origin becomes the origin, the top kept.
    static void AjustaEixo(TAxis &eixo, double valor);
    // The vertical line of threshold 0 (red dashes) or 1 (blue dash-dot-dot) on ventilometry
    // chart 0..3 at the x of that row (0-based) of the ventilometry dataset.
    void MarcaLimiar(int grafico, platform::db::TClientDataSet &ventilometria, int limiar, int linha);
    // Prints a chart inside its frame of the block just printed.
    void ImprimeGraficoVentilometria(TnaxGraph *grafico, TControleDeBloco *moldura, TBlocoRelatorio *bloco);

    bool Ocupado = false;
    bool Cancelado = false;
    bool MostraProgresso = true;
    bool ExportaFigura = false; // picture export: the record is printed even when not marked

signals:
    // A run ended (Ocupado is clear again).
    void ImpressaoTerminada();

private:
    void DefineOrientacaoDaCorrida(bool paisagem);
    const TConfiguracoesGerais &Configuracoes() const;
    void MostraJanelaDeProgresso();
    void Corre(const QString &titulo, bool retornaRetrato, bool laudoNaMesmaPagina);
    bool Checa();
    void Status(const QString &texto);
    void Cabecalhos(TBlocoRelatorio *primeiro, TBlocoRelatorio *segundo);
    void OrientacaoDoTrabalho(bool paisagem, const QString &titulo);
    void ImprimeLacoDeRegistros(bool marcados);
    void DespachaRegistro(bool marcados);
    void LayoutDoCabecalho();
    void CoresDoBloco(TControleDeBloco *barra);
    void PreencheDadosRegistro(bool paisagem);
    // The record pages' drawing: a lead left out of long records; one trace in an area of the
    // last block (the channel's `porCanal` samples of the buffer, `quantidade` drawn); the same
    // placed by its excursion; the grid on areas; twelve leads in two columns of six bands.
    bool CanalImpresso(int canal) const;
    void Tracado(TControleDeBloco &area, int linhaDeBase, const std::vector<std::int16_t> &buffer, int canal,
                 int porCanal, int quantidade, const TRegistroLido &r);
    void TracadoCentrado(TControleDeBloco &area, const std::vector<std::int16_t> &buffer, int canal, int porCanal,
                         int quantidade, const TRegistroLido &r);
    void Grade(TBlocoRelatorio *bloco, std::initializer_list<const char *> areas);
    void DozeDerivacoes(TControleDeBloco &coluna0a5, TControleDeBloco &coluna6a11,
                        const std::vector<std::int16_t> &buffer, int porCanal, int quantidade, const TRegistroLido &r);
    // The rhythm channel of a long page: position 12 on 13-lead exams, else the record's.
    int CanalDeRitmoLongo(const TRegistroLido &r) const;
    void ImprimeRegistroLongoSemMedias(bool paisagem);
    // A chart placed in the frame of `bloco`, which was printed and followed by `alturaDepois`
    // pixels of other blocks.
    void PosicionaGrafico(TnaxGraph &grafico, const TControleDeBloco &moldura, TBlocoRelatorio &bloco,
                          int alturaDepois);

    const TConfiguracoesGerais *configuracoes_ = nullptr;
    bool trabalhoIniciado_ = false;
    bool paisagemDoTrabalho_ = false;
    bool rodapePendente_ = false;

    bool paisagem_ = false;
    bool emCorrida_ = false;
    bool laudoNaMesmaPagina_ = false;
    SelecaoDeImpressao corrida_;
};

extern TpFrmCentralDeImpressao *pFrmCentralDeImpressao;
