#include "records/DataModuleKinvexFirebird.h"

#include "platform/db/DbError.h"
#include "platform/db/ServerProbe.h"
#include "platform/ini/TIniFile.h"
#include "platform/paths/Paths.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/TpFrmConfigurarBaseDeDados.h"
#include "records/TpFrmMensagemErro.h"
#include "records/TrabalhoForaDaJanela.h"
#include "records/TrataExcecao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>

#include <atomic>
#include <memory>

using namespace platform::db;
using platform::text::StrId;

TpDataModuleKinvexFirebird *pDataModuleKinvexFirebird = nullptr;

namespace {

const QString Unidade = QStringLiteral("DataModuleKinvexFirebird");

// DBC.INI: sections, keys and the defaults read when a key is missing.
const QString SecaoBase = QStringLiteral("DataBase");
const QString SecaoDlls = QStringLiteral("DLLS");

// The account the database was installed with, unless DBC.INI or the environment names another.
const QString UsuarioPadrao = QStringLiteral("sysdba");
const QString SenhaPadrao = QStringLiteral("quillpond");

} // namespace

bool TConfiguracaoDBC::ModoLocal() const
{
    return Tipo.toUpper() == QLatin1String("LOCAL");
}

QString TConfiguracaoDBC::BibliotecaCliente() const
{
    return ModoLocal() ? ClienteLocal : ClienteRede;
}

QString TConfiguracaoDBC::BaseDeDados() const
{
    if (ModoLocal())
        return platform::paths::FromWindowsPath(Local, platform::paths::ProductFolder());
    return Ip + u':' + Local;
}

TpDataModuleKinvexFirebird::TpDataModuleKinvexFirebird()
{
    DefineTabelas();
    LigaRegras();
    pFrmMensagemErro = new TpFrmMensagemErro();
    try {
        pFrmMensagemErro->AbreArquivoLog(GetPastaComum() + QStringLiteral("/Vestrano/Kinvex/WINKVX.LOG"));
    } catch (...) {
        delete pFrmMensagemErro;
        pFrmMensagemErro = nullptr;
        throw;
    }
    DataModuleCreate();
}

TpDataModuleKinvexFirebird::~TpDataModuleKinvexFirebird()
{
    DataModuleDestroy();
    // Details first, so no master is gone while a detail still follows it.
    for (TClientDataSet *dataSet : DataSetsFechadosAoDesconectar())
        dataSet->Close();
    pClientDataSetProtocolos.Close();
    pClientDataSetAndamento.Close();
    pClientDataSetExamesPaciente.Close();
    pDatabaseKinvex.Close();
    delete pFrmMensagemErro;
    pFrmMensagemErro = nullptr;
    if (pDataModuleKinvexFirebird == this)
        pDataModuleKinvexFirebird = nullptr;
}

void TpDataModuleKinvexFirebird::DataModuleCreate()
{
    tratadorAnterior_ = platform::ui::SetExceptionHandler([this](QObject *sender, std::exception_ptr excecao) {
        TrataExcecao(sender, excecao, TextoAnteriorEdicao);
    });
}

void TpDataModuleKinvexFirebird::DataModuleDestroy()
{
    LiberaDCImpressora();
    platform::ui::SetExceptionHandler(tratadorAnterior_);
}

QString TpDataModuleKinvexFirebird::GetPastaComum()
{
    return platform::paths::CommonDataFolder();
}

QString TpDataModuleKinvexFirebird::CaminhoDBC()
{
    return GetPastaComum() + QStringLiteral("/Vestrano/Kinvex/DBC.INI");
}

TConfiguracaoDBC TpDataModuleKinvexFirebird::LeConfiguracaoDBC()
{
    const platform::ini::TIniFile ini(CaminhoDBC());
    TConfiguracaoDBC c;
    c.Driver = ini.ReadString(SecaoDlls, QStringLiteral("DRIVER"), QStringLiteral("dbxfb4d12.dll"));
    c.Tipo = ini.ReadString(SecaoBase, QStringLiteral("TIPO"), QStringLiteral("Local"));
    c.Ip = ini.ReadString(SecaoBase, QStringLiteral("IP"), QStringLiteral("127.0.0.1"));
    c.Local = ini.ReadString(SecaoBase, QStringLiteral("LOCAL"), QStringLiteral("Kinvex13.FDB"));
    c.ClienteRede = ini.ReadString(SecaoDlls, QStringLiteral("SERVER"), QStringLiteral("fbclient.Dll"));
    c.ClienteLocal = ini.ReadString(SecaoDlls, QStringLiteral("LOCAL"), QStringLiteral("fbclient.Dll"));
    c.Usuario = qEnvironmentVariable("KINVEX_DB_USER");
    if (c.Usuario.isEmpty())
        c.Usuario = ini.ReadString(SecaoBase, QStringLiteral("USER"), UsuarioPadrao);
    if (qEnvironmentVariableIsSet("KINVEX_DB_PASSWORD"))
        c.Senha = qEnvironmentVariable("KINVEX_DB_PASSWORD");
    else
        c.Senha = ini.ReadString(SecaoBase, QStringLiteral("PASSWORD"), SenhaPadrao);
    return c;
}

void TpDataModuleKinvexFirebird::EscreveConfiguracaoPadrao() const
{
    platform::paths::CreateProductFolder();
    platform::ini::TIniFile ini(CaminhoDBC());
    ini.WriteString(SecaoBase, QStringLiteral("TIPO"), QStringLiteral("Local"));
    ini.WriteString(SecaoBase, QStringLiteral("IP"), QStringLiteral("127.0.0.1"));
    ini.WriteString(SecaoBase, QStringLiteral("LOCAL"), QStringLiteral("DB\\Kinvex13.FDB"));
    ini.WriteString(SecaoDlls, QStringLiteral("DRIVER"), QStringLiteral("dbxfb4d12.Dll"));
    ini.WriteString(SecaoDlls, QStringLiteral("SERVER"), QStringLiteral("fbclient.Dll"));
    ini.WriteString(SecaoDlls, QStringLiteral("LOCAL"), QStringLiteral("fbclient.Dll"));
}

QStringList TpDataModuleKinvexFirebird::ParametrosConexao(const TConfiguracaoDBC &c)
{
    return {
        QStringLiteral("BlobSize=-1"),
        QStringLiteral("CommitRetain=False"),
        QStringLiteral("Database=") + c.BaseDeDados(),
        QStringLiteral("ErrorResourceFile="),
        QStringLiteral("LocaleCode=0000"),
        QStringLiteral("Password=") + c.Senha,
        QStringLiteral("RoleName=RoleName"),
        QStringLiteral("ServerCharSet="),
        QStringLiteral("SQLDialect=3"),
        QStringLiteral("Interbase TransIsolation=ReadCommited"),
        QStringLiteral("User_Name=") + c.Usuario,
        QStringLiteral("WaitOnLocks=False"),
        QStringLiteral("Trim Char=False"),
    };
}

void TpDataModuleKinvexFirebird::PreparaConexao(TSQLConnection &conexao, const TConfiguracaoDBC &configuracao)
{
    conexao.Params.clear();
    conexao.DriverName = QStringLiteral("FirebirdConnection");
    conexao.GetDriverFunc = QStringLiteral("getSQLDriverFIREBIRD");
    conexao.LibraryName = configuracao.Driver;
    conexao.VendorLib = configuracao.BibliotecaCliente();
    conexao.Params = ParametrosConexao(configuracao);
    conexao.LoginPrompt = false;
    conexao.LoadParamsOnConnect = false;
    conexao.KeepConnection = false;
}

bool TpDataModuleKinvexFirebird::ServidorResponde(const QString &baseDeDados)
{
    // The wait for a silent server runs off the window thread, so the splash repaints and an end
    // request is read meanwhile.
    auto resposta = std::make_shared<std::atomic<int>>(int(ServerAnswer::Answered));
    constexpr int limiteMs = Connection::kConnectTimeoutSeconds * 1000;
    ExecutaForaDaJanela([resposta, baseDeDados] { resposta->store(int(ProbeServer(baseDeDados, limiteMs))); },
                        limiteMs + 5000);
    return ServerAnswer(resposta->load()) != ServerAnswer::NotAnswered;
}

bool TpDataModuleKinvexFirebird::Conecta(const TConfiguracaoDBC &configuracao)
{
    baseAbertaPorOutroProcesso_ = false;
    try {
        if (pDatabaseKinvex.Connected())
            pDatabaseKinvex.Close();
        PreparaConexao(pDatabaseKinvex, configuracao);
        if (!ServidorResponde(configuracao.BaseDeDados())) {
            motivoFalhaConexao_ = ServerNotAnsweredMessage(configuracao.BaseDeDados());
            return false;
        }
        pDatabaseKinvex.Open();
        return true;
    } catch (const EFirebirdError &erro) {
        baseAbertaPorOutroProcesso_ = erro.isOpenInAnotherProcess();
        motivoFalhaConexao_ = platform::text::fromCp1252(erro.what());
        return false;
    } catch (const std::exception &erro) {
        // The engine's message names the reason (the password is never in it).
        motivoFalhaConexao_ = platform::text::fromCp1252(erro.what());
        return false;
    } catch (...) {
        motivoFalhaConexao_ = QStringLiteral("Erro desconhecido.");
        return false;
    }
}

bool TpDataModuleKinvexFirebird::PedeConfiguracao()
{
    if (dialogoConfiguracao_)
        return dialogoConfiguracao_(motivoFalhaConexao_);
    TpFrmConfigurarBaseDeDados dialogo;
    dialogo.SetConfiguracaoObrigatoria(true);
    dialogo.SetMotivoFalha(motivoFalhaConexao_);
    return dialogo.ShowModal() == platform::ui::mrOk;
}

void TpDataModuleKinvexFirebird::ConectaBaseDeDados()
{
    using platform::ui::MessageBox;
    using platform::ui::MessageIcon;

    // 1-3. Where the database is; without DBC.INI, write the defaults and end.
    if (!QFileInfo::exists(CaminhoDBC())) {
        EscreveConfiguracaoPadrao();
        MessageBox(StrId(49973), StrId(49972), MessageIcon::Warning);
        MessageBox(StrId(49971), QStringLiteral("Kinvex"), MessageIcon::Warning);
        platform::ui::EndProcess(CodigoSaidaConfiguracaoCriada);
        return;
    }
    const TConfiguracaoDBC configuracao = LeConfiguracaoDBC();

    // 4-5. Connect; when that fails, the reason to the log, the location dialog, and the end
    // either way.
    if (!Conecta(configuracao)) {
        if (pFrmMensagemErro)
            pFrmMensagemErro->RegistraNoLog(
                {QStringLiteral("Falha na conexão com a base de dados ") + configuracao.BaseDeDados(), motivoFalhaConexao_});
        if (baseAbertaPorOutroProcesso_) {
            // Another copy of the program has the file: no other location would help.
            MessageBox(StrId(90701), QStringLiteral("Kinvex"), MessageIcon::Warning);
            platform::ui::EndProcess(CodigoSaidaSemConexao);
        } else if (PedeConfiguracao()) {
            MessageBox(StrId(49955), StrId(49972), MessageIcon::Information);
            QCoreApplication::processEvents();
            platform::ui::EndProcess(CodigoSaidaNovaConfiguracao);
        } else {
            platform::ui::EndProcess(CodigoSaidaSemConexao);
        }
        return;
    }

    arquivoLocal_ = configuracao.ModoLocal() ? configuracao.BaseDeDados() : QString();
    verificadaParaMudar_ = false;

    // 6-10. Upgrades and the catalogue datasets, in their order. A database error of an upgrade
    // has been reported (the window ends the program) and stops the start-up there.
    try {
        AtualizaTabelaErgometrias();
        AtualizaTabelaPacientes();
        AtualizaTabelaExames();
        AtualizaTabelaProtocolos();
        AtualizaTabelaRegistros();
        CriaTabelaTitulosDoRelatorio();
        Abre(pClientDataSetProtocolos, __LINE__);
        Abre(pClientDataSetEstagios, __LINE__);
        Abre(pClientDataSetProtocolosDefault, __LINE__);
        Abre(pClientDataSetEstagiosDefault, __LINE__);
        Abre(pClientDataSetFrases, __LINE__);
        Abre(pClientDataSetUsuarios, __LINE__);
        AtualizaTabelaResponsaveis();
        Abre(pClientDataSetResponsaveis, __LINE__);
        Abre(pClientDataSetSolicitantes, __LINE__);
        Abre(pClientDataSetConvenios, __LINE__);
        Abre(pClientDataSetPadroesPrescricao, __LINE__);
        Abre(pClientDataSetZonas, __LINE__);
        Abre(pClientDataSetAndamento, __LINE__);
        Abre(pClientDataSetTitulosDoRelatorio, __LINE__);
        AtualizaTabelaConfiguracoes();
    } catch (const ArranqueInterrompido &) {
        return;
    }

    // 11.
    ConfirmaExclusao = true;
    ECGRepouso = false;
}

void TpDataModuleKinvexFirebird::Abre(TClientDataSet &dataSet, int linha)
{
    try {
        dataSet.Open();
    } catch (const std::exception &erro) {
        // Also a stored value the field cannot take ("'abc' is not a valid integer value").
        MostraErroBaseDeDados(erro, dataSet, Unidade, linha);
    }
}

void TpDataModuleKinvexFirebird::AbreTabelasDoExame()
{
    Abre(pClientDataSetRegistros, __LINE__);
    Abre(pClientDataSetRegistrosPressao, __LINE__);
    Abre(pClientDataSetRitmo, __LINE__);
    Abre(pClientDataSetRegRitmo, __LINE__);
    Abre(pClientDataSetErgometrias, __LINE__);
    Abre(pClientDataSetEscores, __LINE__);
    Abre(pClientDataSetVentilometria, __LINE__);
    Abre(pClientDataSetZonasErgometria, __LINE__);
    Abre(pClientDataSetResponsaveis, __LINE__);
}

std::vector<TClientDataSet *> TpDataModuleKinvexFirebird::DataSetsFechadosAoDesconectar()
{
    return {&pClientDataSetZonasErgometria, &pClientDataSetPadroesPrescricao, &pClientDataSetZonas,
            &pClientDataSetVentilometria,   &pClientDataSetRitmo,             &pClientDataSetEscores,
            &pClientDataSetErgometrias,     &pClientDataSetConvenios,         &pClientDataSetSolicitantes,
            &pClientDataSetResponsaveis,    &pClientDataSetUsuarios,          &pClientDataSetFrases,
            &pClientDataSetEstagiosDefault, &pClientDataSetProtocolosDefault, &pClientDataSetEstagios,
            &pClientDataSetRegRitmo,        &pClientDataSetRegistrosPressao,  &pClientDataSetRegistros,
            &pClientDataSetExames,          &pClientDataSetPacientes,         &pClientDataSetTitulosDoRelatorio};
}

void TpDataModuleKinvexFirebird::DesconectaBaseDeDados()
{
    for (TClientDataSet *dataSet : DataSetsFechadosAoDesconectar()) {
        if (!dataSet->Active())
            continue;
        try {
            dataSet->Close();
        } catch (const EDatabaseError &erro) {
            MostraErroBaseDeDados(erro, *dataSet, Unidade, __LINE__);
        }
    }
    if (pDatabaseKinvex.Connected())
        pDatabaseKinvex.Close();
}

void TpDataModuleKinvexFirebird::MostraErroBaseDeDados(const std::exception &erro, const TClientDataSet &componente,
                                                       const QString &unidade, int linha)
{
    MostraErroBaseDeDados(erro, componente.Name(), unidade, linha);
}

void TpDataModuleKinvexFirebird::MostraErroBaseDeDados(const std::exception &erro, const QString &nomeComponente,
                                                       const QString &unidade, int linha)
{
    pFrmMensagemErro->MostraErro(erro, nomeComponente, unidade, linha);
}
