#pragma once
// The exam exchange file: the patient, the exam and every detail row of the exam, blobs
// included, as UTF-16LE text with ";" separators. Export writes the exam open in the data
// module's datasets; import (mode 1) reads a file back as a new exam of a new or existing
// patient, all of it or nothing.
//
// File layout: a header "Kinvex;<version>;\nRegistros por tabela: " followed by
// "Registros da tabela <n>:<rows>;" for the tables 0 to 9, then one row block per row written:
// "\n\n\nTabela<n>;<fields>;\n\n" and one field record per field in the dataset's order,
// "<name>;<length>;<text>;" or, for blobs, "<name>;<bytes>;<raw bytes>[0x00 when odd];".
//
// Window thread only (it reads the data module's datasets and shows message boxes).

#include "platform/db/TClientDataSet.h"
#include "records/TLeitorDeExame.h"
#include "records/TVerificacaoDeExame.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class TpDataModuleKinvexFirebird;

// The version text of the file being imported; empty outside an import. Window thread.
extern QString VersaoDoArquivo;

class TSerializacaoDeExame {
public:
    static constexpr int NumeroDeTabelas = 10;
    // The version every export writes.
    static inline const QString VersaoEscrita = QStringLiteral("2.4");

    // modo: 0 export, 1 import.
    TSerializacaoDeExame(TpDataModuleKinvexFirebird &modulo, int modo);
    ~TSerializacaoDeExame();
    TSerializacaoDeExame(const TSerializacaoDeExame &) = delete;
    TSerializacaoDeExame &operator=(const TSerializacaoDeExame &) = delete;

    int Modo;
    // During an import, the row counts the header declares (ten); empty otherwise.
    std::vector<int> RegistrosPorTabela;
    int NovoNumeroPaciente = -1;
    int NovoNumeroExame = -1;
    bool Resultado = false;
    // The override cursor shown before the operation (Qt::ArrowCursor when there was none).
    Qt::CursorShape CursorAnterior = Qt::ArrowCursor;

    // Runs the operation of the mode on the file under the hourglass cursor, which is put back
    // on every path. Every outcome is shown to the user by the operation itself; exceptions
    // (a write error, a database error) reach the caller after the cursor is put back.
    void Executa(const QString &caminho);

    // The client dataset of table 0 to 9 (owned by the data module). Any other index:
    // EValorForaDoIntervaloException (45101 index 45100), after the screen cursor is put back.
    platform::db::TClientDataSet &GetTabela(int indice);

    // Export: builds the header and the data in memory and writes them to the path through a
    // temporary file in the same folder, renamed over the path when complete. A folder where
    // nothing can be created: message 45157 (caption 45156), nothing written. A write error
    // afterwards: the temporary file goes, an existing file at the path is left as it was, and
    // std::runtime_error reaches the caller.
    void Exporta(const QString &caminho);

    // Builds the exported file in memory: the header and the data, each table's rows counted
    // into `registros`. Asks whether to export the rhythm when there is one.
    void MontaArquivo(QByteArray &cabecalho, QByteArray &dados, std::array<int, NumeroDeTabelas> &registros);
    // The header for these row counts.
    static QByteArray MontaCabecalho(const std::array<int, NumeroDeTabelas> &registros);
    // Appends the row block of the dataset's current row, as table n, to `dados`.
    static void EscreveRegistro(int n, const platform::db::TClientDataSet &dataSet, QByteArray &dados);
    // The bytes that EscreveRegistro appends for the current row.
    static qint64 TamanhoDoRegistro(int n, const platform::db::TClientDataSet &dataSet);
    // Writes header then data (not joined) to the path as Exporta says. Returns false, having
    // written nothing, when the file cannot be created; raises std::runtime_error (8-bit
    // message) when a write fails afterwards.
    static bool GravaArquivo(const QString &caminho, const QByteArray &cabecalho, const QByteArray &dados);

    // Import: checks the whole file (every defect in one box 45151, nothing written), then
    // appends and posts its rows table by table, a new patient and exam numbered from the
    // database's sequences, and applies them all in one transaction in table order. A patient
    // of the same name and birth date already in the database is resolved with the user
    // (ResolveConflitoPaciente). Any failure rolls back and takes the import's own rows out of
    // the ten datasets, so the database and every change cached before are as they were:
    // 45104 for a key violation, 45102 for another database error (caption 45103); the
    // conversion error of a text a field cannot take, an early end of the data and a table
    // index that names no table go on to the caller. 45150 only after the commit.
    void Importa(const QString &caminho);
    // The check pass on the datasets' field lists (see TVerificacaoDeExame); sets
    // VersaoDoArquivo and RegistrosPorTabela. An immediate error (45145, 45144) returns false
    // with its string number in ErroImediato and nothing in `mensagem`.
    bool VerificaArquivo(TLeitorDeExame &leitor, QString &mensagem);
    int ErroImediato = 0;
    // The insert pass: one row block appended and posted (tables 0 to 9). False when the import
    // must stop (Resultado cleared); database errors go on to the caller.
    bool ImportaBloco(TLeitorDeExame &leitor);
    // One field record read into the new row of table t; false for a field the dataset lacks.
    bool ImportaCampo(TLeitorDeExame &leitor, platform::db::TClientDataSet &dataSet, int tabela);
    // The imported patient row (in Insert) clashes with the patient `numeroExistente`: asks the
    // user until it is resolved. True: go on, with the row either cancelled and
    // NovoNumeroPaciente = numeroExistente (integrate) or renamed and posted; false: cancelled
    // (its message shown, the row cancelled, Resultado cleared).
    bool ResolveConflitoPaciente(platform::db::TClientDataSet &pacientes, int numeroExistente);
    // Numero of the patient of that name and birth date in the database, when there is one.
    std::optional<int> PacienteNaBase(const platform::db::Value &nome, const platform::db::Value &nascimento);
    // The ten tables' fields as the check pass reads them.
    TCamposDasTabelas CamposDasTabelas();

    // A reader over an exchange file's bytes that puts the screen cursor back before it throws.
    TLeitorDeExame CriaLeitor(QByteArray dados);

    // The hourglass: MostraAmpulheta remembers the cursor in CursorAnterior and shows the
    // hourglass; RestauraCursor puts the cursor back (once: it does nothing when the hourglass
    // is not shown).
    void MostraAmpulheta();
    void RestauraCursor();

private:
    // The rows table n writes: the current one (tables 0 to 3) or every row.
    bool TabelaDeUmRegistro(int n) const { return n <= 3; }

    TpDataModuleKinvexFirebird &modulo_;
    bool ampulheta_ = false;
};
