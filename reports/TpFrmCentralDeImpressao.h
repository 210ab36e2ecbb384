#pragma once
// TpFrmCentralDeImpressao: the printing centre. For now the caller's side of it: the printer
// query, the section and record flags, orientation and output choice. Rendering is not built:
// Imprime and IniciaSaidaBitmap raise std::runtime_error so that no caller takes an empty job
// for a printed one.
//
// Window thread only. Long-lived: the program entry creates it into pFrmCentralDeImpressao;
// the main window owns it.

#include <QString>
#include <QWidget>

class QImage;

class TpFrmCentralDeImpressao : public QWidget {
    Q_OBJECT
public:
    explicit TpFrmCentralDeImpressao(QWidget *owner);

    // True when at least one printer is installed.
    static bool ExisteImpressora();
    // Tests: -1 the machine's printers decide ExisteImpressora, 0 none is installed, 1 one is.
    static inline int ImpressoraDeTeste = -1;
    // Clears the busy flag and every section and record flag.
    void LimpaSelecao();
    void Imprime(const QString &titulo, bool mostraProgresso, bool retornaRetrato, bool laudoNaMesmaPagina);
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

private:
    bool paisagem_ = false;
    bool saidaBitmap_ = false;
};

extern TpFrmCentralDeImpressao *pFrmCentralDeImpressao;
