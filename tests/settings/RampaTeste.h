#pragma once
// Helpers of the ramp dialog tests: the exam monitor window as a record of what the dialogs
// asked of it, the exam's rows in the data module's datasets, a settings store, and typing
// into an edit. Test thread only.

#include "ArquivoTeste.h"

#include "platform/db/DataSetProvider.h"
#include "settings/IMonitorRampa.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <optional>

namespace rampateste {

class MonitorFalso : public IMonitorRampa {
public:
    MonitorFalso() { RegistraMonitorRampa(this); }
    ~MonitorFalso() override { RegistraMonitorRampa(nullptr); }

    void CalculaVO2MaxPrevisto() override { ++calculosVO2; }
    float VO2MaxPrevisto() const override { return vo2Previsto; }
    void SetTempoCronoEstagios(int segundos) override { tempoCronoEstagios = segundos; }
    bool GetCronometroPausado() const override { return pausado; }
    void SetCronometroPausado(bool p) override { pausado = p; }
    bool TimerCronometroHabilitado() const override { return timerCronometro; }
    void HabilitaTimerCronometro() override { timerCronometro = true; ++habilitacoesCronometro; }
    bool TimerCronoEstagiosHabilitado() const override { return timerEstagios; }
    void HabilitaTimerCronoEstagios() override { timerEstagios = true; ++habilitacoesEstagios; }
    std::optional<TEsteiraRampa> Esteira() const override { return esteira; }
    std::optional<TCicloergometroRampa> Cicloergometro() const override { return ciclo; }
    float VelocidadeOuCarga() const override { return carga; }
    float Cadencia() const override { return cadencia; }
    int UnidadeDeCarga() const override { return unidadeDeCarga; }

    float vo2Previsto = 0;
    int calculosVO2 = 0;
    int tempoCronoEstagios = -1;
    bool pausado = false, timerCronometro = false, timerEstagios = false;
    int habilitacoesCronometro = 0, habilitacoesEstagios = 0;
    std::optional<TEsteiraRampa> esteira;
    std::optional<TCicloergometroRampa> ciclo;
    float carga = 0, cadencia = 0;
    int unidadeDeCarga = 0;
};

// One row of a dataset as a provider hands it over: every field of the dataset, null unless
// given.
struct Linha : platform::db::DataSetProvider {
    std::vector<std::pair<QString, platform::db::Value>> valores;
    void Fetch(platform::db::TClientDataSet &ds) override
    {
        std::vector<platform::db::TFieldDef> colunas;
        std::vector<platform::db::Value> linha;
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const platform::db::TField &campo = ds.Fields(i);
            colunas.push_back({campo.FieldName(), campo.DataType(), campo.Size()});
            linha.emplace_back();
            for (const auto &[nome, valor] : valores)
                if (nome.compare(campo.FieldName(), Qt::CaseInsensitive) == 0)
                    linha.back() = valor;
        }
        ds.LoadData(colunas, {linha});
    }
};

// A data module without a database holding the exam's rows, a settings store with a 16 km/h,
// 20 % treadmill in km/h, and the monitor window.
class AmbienteRampa : public testsupport::CommonFolderTest {
protected:
    void SetUp() override
    {
        CommonFolderTest::SetUp();
        platform::paths::CreateProductFolder();
        modulo_ = std::make_unique<settingstest::ModuloSemBase>();
        configuracoes = std::make_unique<TpFrmDialogoConfigGerais>();
        pFrmDialogoConfigGerais = configuracoes.get();
        configuracoes->VelocidadeMaximaEsteira = 16;
        configuracoes->InclinacaoMaximaEsteira = 20;
        configuracoes->UnidadeVelocidade = 1;
    }
    void TearDown() override
    {
        pFrmDialogoConfigGerais = nullptr;
        configuracoes.reset();
        modulo_.reset();
        CommonFolderTest::TearDown();
    }

    TpDataModuleKinvexFirebird &Modulo() { return modulo_->modulo; }

    // The exam's weight, the protocol's speed unit and its ramp stage.
    void Exame(double peso, const QString &tipoVelocidade, double velocidade, double elevacao, const QString &tempo)
    {
        ergometrias_.valores = {{"NumeroExame", std::int32_t(1)}, {"Peso", peso}};
        protocolos_.valores = {{"Numero", std::int32_t(1)}, {"Tipo_Velocidade", tipoVelocidade}};
        estagios_.valores = {{"NumeroProtocolo", std::int32_t(1)},
                             {"NumeroEstagio", std::int32_t(1)},
                             {"Velocidade", velocidade},
                             {"Elevacao", elevacao},
                             {"TempoRampaProva", tempo}};
        Abre(Modulo().pClientDataSetErgometrias, ergometrias_);
        Abre(Modulo().pClientDataSetProtocolos, protocolos_);
        Modulo().pClientDataSetEstagios.SetMasterSource(nullptr);
        Abre(Modulo().pClientDataSetEstagios, estagios_);
    }

    std::unique_ptr<TpFrmDialogoConfigGerais> configuracoes;
    MonitorFalso monitor;

private:
    static void Abre(platform::db::TClientDataSet &ds, Linha &linhas)
    {
        ds.Close();
        ds.SetProvider(&linhas);
        ds.Open();
    }

    Linha ergometrias_, protocolos_, estagios_;
    std::unique_ptr<settingstest::ModuloSemBase> modulo_;
};

// Shows the window and makes it the active one, so focus moves as the user's would.
inline void Ativa(QWidget &janela)
{
    janela.show();
    QApplication::setActiveWindow(&janela);
    janela.activateWindow();
    (void)QTest::qWaitForWindowActive(&janela);
}

// The user enters the edit, replaces its text by typing and presses Enter.
inline void Digita(QLineEdit *edit, const char *texto)
{
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromUtf8(texto));
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace rampateste
