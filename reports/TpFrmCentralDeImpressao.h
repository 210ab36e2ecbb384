#pragma once
// TpFrmCentralDeImpressao: the printing centre. For now the caller's side of it: the printer
// query, the section and record flags, orientation and output choice. Rendering is not built:
// Imprime and IniciaSaidaBitmap raise std::runtime_error so that no caller takes an empty job
// for a printed one. Tests give the centre a printer and a run of their own (ImpressoraDeTeste,
// ImpressaoDeTeste): the run holds Ocupado while it lasts and signals its end.
//
// Window thread only. Long-lived: the program entry creates it into pFrmCentralDeImpressao;
// the main window owns it.

#include <QString>
#include <QWidget>
#include <functional>

class QImage;

class TpFrmCentralDeImpressao : public QWidget {
    Q_OBJECT
public:
    explicit TpFrmCentralDeImpressao(QWidget *owner);

    // True when at least one printer is installed.
    static bool ExisteImpressora();
    // Clears the busy flag and every section and record flag.
    void LimpaSelecao();
    // A print run: Ocupado from its start to its end, then ImpressaoTerminada.
    void Imprime(const QString &titulo, bool mostraProgresso, bool retornaRetrato, bool laudoNaMesmaPagina);
    // Tests: the printer query's answer (empty: the system's printers) and the run's work, called
    // with the centre and the job title while Ocupado is set (empty: printing is not available).
    static std::function<bool()> &ImpressoraDeTeste();
    static std::function<void(TpFrmCentralDeImpressao &, const QString &)> &ImpressaoDeTeste();
    // The first page bitmap of page-bitmap output at that resolution (owned by the composer).
    QImage *IniciaSaidaBitmap(int pontosPorPolegada);
    // 0 portrait, else landscape.
    void DefineOrientacao(int orientacao);
    void RestauraSaidaImpressora();

    bool Paisagem() const { return paisagem_; }
    bool SaidaBitmap() const { return saidaBitmap_; }

    bool Ocupado = false;
    bool ImprimeDados = false, ImprimeAnamnese = false, ImprimeCalculosBasicos = false,
         ImprimeResPrevAval = false, ImprimeCalculosEstendidos = false, ImprimeLaudo = false,
         ImprimeGraficos = false, ImprimeRegistros = false, ImprimeTabelaRegistros = false,
         ImprimeTabelaPressao = false, ImprimeTodoRitmo = false, ImprimeTrechoRitmo = false,
         ImprimeRegistrosRitmo = false, ImprimeProgramaCondFisico = false, ImprimeVentilometria = false,
         ImprimeVentilometriaGraficos = false, ImprimeVentilometriaDadosTabulares = false,
         ImprimeIdentificacaoPaciente = false;
    bool ImprimeRegistroAtual = false;    // the current strip record alone
    bool ImprimeUltimosRegistros = false; // the last two strip records

signals:
    // A run ended (Ocupado is clear again).
    void ImpressaoTerminada();

private:
    bool paisagem_ = false;
    bool saidaBitmap_ = false;
};

extern TpFrmCentralDeImpressao *pFrmCentralDeImpressao;
