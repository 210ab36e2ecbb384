#pragma once
// TpDataModuleKinvexFirebird: the workstation's one database object. It owns the connection
// pDatabaseKinvex to the database named in DBC.INI and one chain per table: the query
// pSQLDataSetT, the provider pDataSetProviderT and the client dataset pClientDataSetT, to which
// data-aware controls and detail datasets bind directly. It connects (reading DBC.INI, falling
// back to the database location dialog), brings older databases up to date, opens the
// catalogue datasets, opens the exam tables and disconnects; database errors end the program
// through the error window it owns (MostraErroBaseDeDados).
//
// Window thread only. One instance, made by the program entry before any window and kept for
// the whole run in pDataModuleKinvexFirebird.

#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSetProvider.h"
#include "platform/db/TSQLConnection.h"
#include "platform/db/TSQLDataSet.h"
#include "platform/db/Value.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ExceptionBoundary.h"
#include "records/ServicosDoDataModule.h"

#include <QString>
#include <QStringList>
#include <array>
#include <exception>
#include <functional>
#include <memory>

class QLineEdit;
class QPrinter;
class TpFrmMensagemErro;

namespace platform::ini {
class TIniFile;
}
namespace platform::db {
class Statement;
class Transaction;
}

// Where the database is, as DBC.INI gives it (or its defaults when keys are missing).
struct TConfiguracaoDBC {
    QString Tipo;          // [DataBase] TIPO: "Local" (any letter case) or anything else: a server
    QString Ip;            // [DataBase] IP
    QString Local;         // [DataBase] LOCAL: the file, local or on the server
    QString Driver;        // [DLLS] DRIVER
    QString ClienteRede;   // [DLLS] SERVER
    QString ClienteLocal;  // [DLLS] LOCAL
    QString Usuario;       // the database account (see LeConfiguracaoDBC)
    QString Senha;

    bool ModoLocal() const;
    // The client library's file name and the database string: the file (a relative path under
    // the product folder, '\' read as '/') in local mode, "IP:LOCAL" otherwise.
    QString BibliotecaCliente() const;
    QString BaseDeDados() const;
};

class TpDataModuleKinvexFirebird {
public:
    // Exit codes of the ends of the program decided here. A database error ends it with
    // TpFrmMensagemErro::CodigoSaida.
    static constexpr int CodigoSaidaConfiguracaoCriada = 2; // DBC.INI was missing
    static constexpr int CodigoSaidaSemConexao = 3;         // no connection, location not given
    static constexpr int CodigoSaidaNovaConfiguracao = 0;   // the user gave a new location

    // Creates the error window and opens its log WINKVX.LOG in the product folder (made when
    // missing), then installs TrataExcecao as the application's exception handler. Touches no
    // database. Raises platform::paths::EPathError when the log cannot be opened.
    TpDataModuleKinvexFirebird();
    // Puts the previous exception handler back, closes the datasets and the connection.
    ~TpDataModuleKinvexFirebird();
    TpDataModuleKinvexFirebird(const TpDataModuleKinvexFirebird &) = delete;
    TpDataModuleKinvexFirebird &operator=(const TpDataModuleKinvexFirebird &) = delete;

    // The connection and the chains. Fields, indexes, links and filters are set by the
    // constructor; every dataset starts closed.
    platform::db::TSQLConnection pDatabaseKinvex;

#define KINVEX_CADEIA(T)                                                                       \
    platform::db::TSQLDataSet pSQLDataSet##T{pDatabaseKinvex};                                 \
    platform::db::TDataSetProvider pDataSetProvider##T{pSQLDataSet##T};                        \
    platform::db::TClientDataSet pClientDataSet##T{QStringLiteral("pClientDataSet" #T)};
    // Patients and exams.
    KINVEX_CADEIA(Pacientes)
    KINVEX_CADEIA(Exames)
    KINVEX_CADEIA(Ergometrias)
    KINVEX_CADEIA(Escores)
    KINVEX_CADEIA(Registros)
    KINVEX_CADEIA(RegistrosPressao)
    KINVEX_CADEIA(Ventilometria)
    KINVEX_CADEIA(RegRitmo)
    KINVEX_CADEIA(Ritmo)
    KINVEX_CADEIA(ZonasErgometria)
    KINVEX_CADEIA(Andamento)
    KINVEX_CADEIA(ExamesPaciente)
    // Catalogues and libraries.
    KINVEX_CADEIA(Protocolos)
    KINVEX_CADEIA(Estagios)
    KINVEX_CADEIA(ProtocolosDefault)
    KINVEX_CADEIA(EstagiosDefault)
    KINVEX_CADEIA(Frases)
    KINVEX_CADEIA(Usuarios)
    KINVEX_CADEIA(Responsaveis)
    KINVEX_CADEIA(Solicitantes)
    KINVEX_CADEIA(Convenios)
    KINVEX_CADEIA(PadroesPrescricao)
    KINVEX_CADEIA(Zonas)
#undef KINVEX_CADEIA
    platform::db::TSQLDataSet pSQLDataSetTitulosDoRelatorio{pDatabaseKinvex};
    platform::db::TDataSetProvider pDataSetProviderTituosDoRelatorio{pSQLDataSetTitulosDoRelatorio};
    platform::db::TClientDataSet pClientDataSetTitulosDoRelatorio{QStringLiteral("pClientDataSetTitulosDoRelatorio")};

    // Working values of the module.
    int UltimoNumeroEstagio = 0;
    int TempoEstagioAtual = 0;
    int TempoEstagioAnterior = 0;
    int TempoEstagioPosterior = 0;
    QString MnemonicoNovaFrase;
    bool ConfirmaExclusao = false;
    int ContadorExames = 0;
    int NumeroDerivacoesPadrao = 0;
    int ProtocoloPadraoBicicleta = 0;
    int ProtocoloPadraoEsteira = 0;
    QString ErgometroPadrao;
    QString TextoAnteriorEdicao;
    std::array<QString, 13> NomesCanais;
    bool ECGRepouso = false;

    // What the rules call of the windows and records above the module (see the header).
    TServicosDoDataModule Servicos;
    // The settings file, in which the exam counter is kept ([Geral] ExameNumeroSequencial);
    // set by the settings store, not owned. Null: the counter is kept in memory only.
    void SetArquivoIni(platform::ini::TIniFile *arquivoIni) { arquivoIni_ = arquivoIni; }

    // Numbers of new exams, patients and protocols, from the database's sequences. Database
    // errors reach the caller.
    int ProximoNumeroExame();
    int ProximoNumeroPaciente();
    int ProximoNumeroProtocolo();
    // Moves the exam sequence up to a number the user typed (never down).
    void AjustaSequenciaExame(int numero);
    // No exam of any type has this Numero.
    bool NumeroExameDisponivel(int numero);
    // Numero of the first exam with that study UID; 0 when none.
    int BuscaExamePorStudyUID(const QString &uid);
    // Some patient exists; false also when the question fails.
    bool ExistemPacientes();

    // The current printer, kept until released: users take it, read its resolution and offsets
    // or lay out text for it, and release it. Null when no printer is installed.
    QPrinter *GetDCImpressora();
    void CriaDCImpressora();
    void LiberaDCImpressora();

    // Key filter of edit boxes taking whole numbers from minimo to maximo: a digit is checked
    // against the range as the edit would hold it (a message when outside) and put in by the
    // filter itself; backspace passes; every other key is consumed (tecla becomes 0).
    static void ValidaTeclaNoIntervalo(QLineEdit &edit, QChar &tecla, const int &minimo, const int &maximo);

    // Writes the heart rate into the blood-pressure and gas-exchange rows of that exam, phase
    // and second (in the cache: saved with the exam).
    void AtualizaFCDosRegistros(int numeroExame, int fase, int segundosTotal, int frequencia);

    // The common data folder ($PUBLIC, else $ALLUSERSPROFILE, ...).
    static QString GetPastaComum();
    // The product folder's DBC.INI.
    static QString CaminhoDBC();

    // Reads DBC.INI (the defaults for missing keys). The account: $KINVEX_DB_USER and
    // $KINVEX_DB_PASSWORD when set, else [DataBase] USER and PASSWORD, else the built-in ones;
    // none of them is ever written to the file or shown.
    static TConfiguracaoDBC LeConfiguracaoDBC();
    // Writes the six default keys in their order (the folder made when missing).
    void EscreveConfiguracaoPadrao() const;
    // The parameter list handed to the connection, in its order.
    static QStringList ParametrosConexao(const TConfiguracaoDBC &configuracao);
    // Sets a connection up for that location as the program's own is set up (driver, libraries,
    // the parameters, no login prompt, not kept open); it is not opened.
    static void PreparaConexao(platform::db::TSQLConnection &conexao, const TConfiguracaoDBC &configuracao);

    // Reads DBC.INI, connects, upgrades the schema and opens the catalogue datasets. Either
    // ends connected or ends the program (missing DBC.INI, a connection that fails, a database
    // error); when a test's process terminator returns, it returns at once after that end.
    void ConectaBaseDeDados();
    // Opens the exam detail datasets (and Responsaveis); a failure reports the dataset.
    void AbreTabelasDoExame();
    // Closes the datasets (not Protocolos, Andamento, ExamesPaciente) and the connection;
    // cached changes are lost.
    void DesconectaBaseDeDados();

    // Reports a database error in the error window, whose closing ends the program.
    // componente: the dataset concerned (its name, without "pClientDataSet", names the table).
    void MostraErroBaseDeDados(const std::exception &erro, const platform::db::TClientDataSet &componente,
                               const QString &unidade, int linha);
    void MostraErroBaseDeDados(const std::exception &erro, const QString &nomeComponente,
                               const QString &unidade, int linha);

    // Schema upgrades, run by ConectaBaseDeDados in this order.
    void AtualizaTabelaErgometrias();
    void AtualizaTabelaPacientes();
    void AtualizaTabelaExames();
    void AtualizaTabelaProtocolos();
    void AtualizaTabelaRegistros();
    void CriaTabelaTitulosDoRelatorio();
    void AtualizaTabelaResponsaveis();
    void AtualizaTabelaConfiguracoes();
    // Whether the column's stored length in bytes is `tamanho` (false when it is not there).
    bool ColunaTemTamanho(const QString &tabela, const QString &coluna, int tamanho);
    // ALTER TABLE tabela ALTER COLUMN coluna TYPE tipo(tamanho); a failure is raised.
    bool AlteraTamanhoColuna(const QString &tabela, const QString &coluna, const QString &tipo, int tamanho);

    // The datasets DesconectaBaseDeDados closes, in its order.
    std::vector<platform::db::TClientDataSet *> DataSetsFechadosAoDesconectar();

    // Tests: replaces the location dialog of a failed connection, which is given the reason the
    // connection failed; returns whether the user gave a new location (OK). Empty: the real
    // dialog.
    using DialogoConfiguracao = std::function<bool(const QString &motivo)>;
    void SetDialogoConfiguracao(DialogoConfiguracao dialogo) { dialogoConfiguracao_ = std::move(dialogo); }
    // Tests: runs after each change the upgrade commits (it may throw to stop the start-up there,
    // as a power cut would).
    void SetDepoisDeCadaMudanca(std::function<void()> gancho) { depoisDeCadaMudanca_ = std::move(gancho); }

private:
    void LigaRegras();
    void LigaRegrasDosProtocolos();
    // The shared apply: each post or delete written at once.
    void AplicaJa(platform::db::TClientDataSet &dataSet, int linha);
    void RegraExclusaoPaciente(platform::db::TClientDataSet &pacientes);
    void RegraExclusaoExame(platform::db::TClientDataSet &exames);
    void NovoErgometria(platform::db::TClientDataSet &ergometrias);
    void RegraFCDoRegistro(platform::db::TClientDataSet &registros);
    void AntesDeInserirFrase(platform::db::TClientDataSet &frases);
    void DepoisDeInserirFrase(platform::db::TClientDataSet &frases);
    void LigaCatalogoDeNomes(platform::db::TClientDataSet &dataSet, platform::db::TClientDataSet &verificado,
                             const QString &campo, platform::text::StrId mensagemVazio,
                             platform::text::StrId perguntaExclusao, platform::text::StrId mensagemDuplicado);
    void AntesDeInserirEstagio(platform::db::TClientDataSet &estagios);
    void AntesDeEditarEstagio(platform::db::TClientDataSet &estagios);
    void AntesDeGravarEstagio(platform::db::TClientDataSet &estagios);
    void AntesDeGravarProtocolo(platform::db::TClientDataSet &protocolos);
    void AntesDeExcluirProtocolo(platform::db::TClientDataSet &protocolos);
    void DefineTabelas();
    void DefineTabelasDoExame();
    void DefineCatalogos();
    void DataModuleCreate();
    void DataModuleDestroy();
    bool Conecta(const TConfiguracaoDBC &configuracao);
    // False only when the server of a network database took no connection within the
    // connection's time-out (a local database: true).
    static bool ServidorResponde(const QString &baseDeDados);
    bool PedeConfiguracao();
    void Abre(platform::db::TClientDataSet &dataSet, int linha);

    // The upgrade steps' building blocks. Each reports a database error through the error
    // window, naming the dataset (its table) and the column or object, and then throws
    // ArranqueInterrompido, which ends ConectaBaseDeDados.
    struct ArranqueInterrompido {};
    [[noreturn]] void FalhaArranque(const std::exception &erro, const QString &dataSet, const QString &coluna,
                                    int linha);
    enum class Sonda { Existe, Falta, Indefinida };
    // Falta only when the engine says the object is not there; Indefinida on a lost connection.
    Sonda SondaObjeto(const QString &sql, const QString &dataSet, const QString &coluna, int linha);
    std::vector<std::vector<platform::db::Value>> ConsultaArranque(
        const QString &sql, const QString &dataSet, const QString &coluna, int linha,
        const std::function<void(platform::db::Statement &)> &parametros = {});
    // One transaction of changes; the test hook runs after its commit.
    void Muda(const QString &dataSet, const QString &coluna, int linha,
              const std::function<void(platform::db::Transaction &)> &trabalho);
    // Each statement in a transaction of its own, in order.
    void ExecutaMudancas(std::initializer_list<QString> sqls, const QString &dataSet, const QString &coluna, int linha);
    // The statements in one transaction.
    void ExecutaJuntas(std::initializer_list<QString> sqls, const QString &dataSet, const QString &coluna, int linha);
    bool Pendente(const QString &sqlDescricao, const QString &dataSet, const QString &coluna, int linha);
    bool ColunaPendente(const QString &tabela, const QString &coluna, const QString &dataSet, int linha);
    void AdicionaColuna(const QString &tabela, const QString &coluna, const QString &tipo, const QString &dataSet,
                        int linha);
    void AdicionaColunaPreenchida(const QString &tabela, const QString &coluna, const QString &tipo,
                                  const QString &preenche, const QString &dataSet, int linha);
    void GaranteSequencia(const QString &sequencia, const QString &sqlMaximo, const QString &dataSet, int linha);
    void GaranteTamanho(const QString &tabela, const QString &coluna, const QString &tipo, int tamanho,
                        const QString &dataSet, int linha);
    void GaranteIndice(const QString &indice, const QString &criacao, const QString &dataSet, int linha);
    void GaranteOrdem(const QString &tabela, const QStringList &colunas, int primeira, const QString &dataSet,
                      int linha);
    // Runs once per connection, before the upgrade's first write: the copy of a local file
    // beside itself and the read-through of the tables the upgrades change.
    void AntesDaPrimeiraMudanca(const QString &dataSet, const QString &coluna, int linha);
    void CopiaAntesDaAtualizacao(const QString &dataSet, const QString &coluna, int linha);
    void VerificaTabelasDaAtualizacao(const QString &dataSet, const QString &coluna, int linha);

    DialogoConfiguracao dialogoConfiguracao_;
    std::function<void()> depoisDeCadaMudanca_;
    // The file of a local database (empty for one on a server), and whether this connection's
    // upgrade already made its copy and its check.
    QString arquivoLocal_;
    bool verificadaParaMudar_ = false;
    // Why the last connection attempt failed (the engine's message).
    QString motivoFalhaConexao_;
    // The last attempt found the local file held by another process (another copy of Kinvex).
    bool baseAbertaPorOutroProcesso_ = false;
    platform::ui::ExceptionHandler tratadorAnterior_;
    platform::ini::TIniFile *arquivoIni_ = nullptr;
    std::unique_ptr<QPrinter> DCImpressora;
    // FC of the Registros row when its edit began (the heart-rate propagation compares with it).
    platform::db::Value FCAntesDaEdicao_;
};

// The one data module of the run; null before it is made. Window thread only.
extern TpDataModuleKinvexFirebird *pDataModuleKinvexFirebird;
