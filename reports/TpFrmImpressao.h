#pragma once
// TpFrmImpressao: the report print selection. Each showing loads the section boxes from the
// settings ([Impressao]) and the open exam (a box whose data the exam lacks is disabled and
// unchecked), then the user prints the chosen sections in as many copies as asked, prints only
// the report text, or keeps the choice without printing. "Exame completo" checks every enabled
// box; with it checked the individual choice is not written, so clearing it brings that back.
// The main window sets CalculosDisponiveis; before a PACS sending it calls CarregaOpcoes and
// reads the boxes.
//
// Window thread only. Long-lived: the program entry creates it into pFrmImpressao; the main
// window owns it. The printing runs on the printing centre pFrmCentralDeImpressao inside the
// button's handler.

#include "platform/ui/ModalDialog.h"

#include <QString>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TConfiguracoesGerais;
class TpFrmCentralDeImpressao;
struct SelecaoDeImpressao;
namespace platform::ini {
class TIniFile;
}

class TpFrmImpressao : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit TpFrmImpressao(QWidget *owner);

    // The settings whose file keeps the choice (default: the settings dialog's).
    void DefineConfiguracoes(TConfiguracoesGerais *configuracoes) { configuracoes_ = configuracoes; }

    // Every box from the settings and the exam, then "Exame completo" from the settings.
    void CarregaOpcoes();
    // The section boxes alone.
    void CarregaSecoes();

    void FormShow();
    void pBotaoImprimirClick();
    void BotaoImprimirLaudoClick();
    void pBotaoSalvarClick();
    void pCheckBoxExameCompletoClick();
    void pCheckBoxVentilometriaClick();

    // The exam's calculations are available (set by the main window with the exam state).
    bool CalculosDisponiveis = true;

    QGroupBox *pGroupBoxItens;
    QCheckBox *pCheckBoxDados, *pCheckBoxAnamnese, *pCheckBoxCalculosBasicos, *pCheckBoxResPrevistosXAvaliados,
        *pCheckBoxCalculosEstendidos, *pCheckBoxLaudo, *pCheckBoxRegistros, *pCheckBoxTabelaRegistros,
        *pCheckBoxTabelaPressao, *pCheckBoxGraficos, *pCheckBoxCondicionamento, *pCheckBoxRegistrosRitmo,
        *pCheckBoxTodaDerivacaoRitmo, *pCheckBoxTrechoDerivacaoRitmo, *pCheckBoxVentilometria,
        *pCheckBoxVentilometriaGraficos, *pCheckBoxVentilometriaDadosTabulares, *pCheckBoxIdentificacaoPaciente,
        *pCheckBoxExameCompleto;
    // Copies: at most two characters, digits only.
    QLineEdit *pEditNCopias;
    QPushButton *pBotaoImprimir, *pBotaoImprimirLaudo, *pBotaoSalvar, *pBotaoCancelar;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // One section box: its settings key, default and centre flag.
    struct Secao {
        QCheckBox *caixa;
        const char *chave;
        bool padrao;
        bool SelecaoDeImpressao::*flag;
    };

    platform::ini::TIniFile *Ini() const;
    // The settings key of a box (the two read under string texts).
    QString Chave(const Secao &s) const;
    // False, with the warning, while the centre is running another print.
    bool CentralLivre(TpFrmCentralDeImpressao &central);
    bool NadaSelecionado() const;
    // Writes the section keys (and the ventilation sub-keys when "Ventilometria" is checked).
    void GravaSecoes();
    QString NomePaciente() const;

    TConfiguracoesGerais *configuracoes_ = nullptr;
    std::vector<Secao> secoes_; // the table's boxes but identification and "Exame completo"
};

extern TpFrmImpressao *pFrmImpressao;
