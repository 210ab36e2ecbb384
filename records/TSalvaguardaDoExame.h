#pragma once
// The safeguard of a live exam against a crash. While an exam runs and is not saved, its rows
// (the patient's row, to name it, then the exam, its ergometry, scores, strip, pressure, rhythm
// strip and gas-exchange records and training zones; not the rhythm blocks, which the rhythm
// store's file RITKVX.TMP already holds) are kept in ExameNaoSalvo.kvn in the product folder.
// The file has the exchange file's layout (header, row blocks, field records), so the import's
// check pass reads it; its values are written exactly (numbers in full precision, times with
// milliseconds, '.' as decimal point), not in the regional formats of an exported exam.
//
// At the next start the file and the rhythm file are stored as a saved exam (RestauraExame),
// or kept aside under time-stamped names (GuardaDeLado).

#include "platform/db/Value.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class TpDataModuleKinvexFirebird;

namespace salvaguarda {

// The safeguard's file name in the product folder.
inline constexpr const char *NomeArquivo = "ExameNaoSalvo.kvn";

// Window thread. The open exam's rows from the data module's datasets, as the file holds them.
// No dataset's current row, order or state changes. Empty when no exam row is there.
QByteArray Monta(TpDataModuleKinvexFirebird &modulo);

// One row of the file: its table and its fields' values, converted to the fields' types.
struct TLinha {
    int Tabela = 0;
    std::vector<std::pair<QString, platform::db::Value>> Campos;
};
// What reading a safeguard found.
struct TConteudo {
    bool Valido = false;
    QString Defeitos;           // why it is not valid (the check's own texts)
    std::vector<TLinha> Linhas; // in the file's order
    int NumeroExame = 0;        // the exam's and the patient's numbers as stored in it
    int NumeroPaciente = 0;
    QString NomePaciente;       // the patient's name and the exam's date, as texts
    QString DataExame;
};
// Window thread (the fields' types are the datasets'). Reads a whole file held in memory
// without changing anything: its layout by the import's check pass, then every value against
// its field's type, and the exam's numbers. Nothing is ever half read: a defect anywhere makes
// the whole content not valid.
TConteudo Le(const QByteArray &dados, TpDataModuleKinvexFirebird &modulo);

// Window thread. Stores a valid safeguard as a saved exam, with the rhythm blocks of the
// rhythm file open at `handleRitmo` (its complete blocks; -1: none): the patient located, the
// exam's rows appended with their own numbers, the rhythm turned into RITMO rows, and
// everything applied in one transaction, as a save does. Any failure (the patient missing, the
// exam number already stored, the database refusing) takes every row it added out of the
// datasets again and reaches the caller; nothing is then stored. On success the exam is the
// exams dataset's current row.
void RestauraExame(TpDataModuleKinvexFirebird &modulo, const TConteudo &conteudo, int handleRitmo);

// The complete rhythm blocks in a rhythm file of that size (the last one may be cut short by a
// crash). Any thread.
int BlocosCompletos(qint64 tamanhoArquivo);
// The exam number a rhythm file starts with; -1 when it cannot be read. Any thread.
int NumeroExameDoRitmo(const QString &caminho);

// Renames the file to "<name>-<yyyyMMdd-hhmmss>[-n].<ext>" in its folder and returns the new
// path; empty when that failed (or there was no file). Any thread.
QString GuardaDeLado(const QString &caminho);

} // namespace salvaguarda

// Writes the safeguard off the window thread: Grava hands over the newest content, and a
// thread of its own writes it to a temporary file beside the path (0600), flushes it to the
// disk and renames it over the path, so that the file is always one whole content. A content
// handed over while another is being written replaces any one still waiting. Apaga removes the
// file after whatever was handed over before. A failed write is logged and counted; the file
// keeps its last whole content.
//
// Grava, Apaga, Espera: any one thread (the window thread). The writer owns its thread, which
// its destructor ends after the work handed over is done.
class TGravadorDeSalvaguarda {
public:
    explicit TGravadorDeSalvaguarda(QString caminho);
    ~TGravadorDeSalvaguarda();
    TGravadorDeSalvaguarda(const TGravadorDeSalvaguarda &) = delete;
    TGravadorDeSalvaguarda &operator=(const TGravadorDeSalvaguarda &) = delete;

    void Grava(QByteArray conteudo);
    void Apaga();
    // Waits until everything handed over is done (at most `ms` milliseconds); true when done.
    bool Espera(int ms);

    const QString &Caminho() const { return caminho_; }
    int Falhas() const;

private:
    void Executa();
    bool Escreve(const QByteArray &conteudo);
    void Remove();

    QString caminho_;
    mutable std::mutex mutex_;
    std::condition_variable pedido_, feito_;
    enum class Pedido { Nenhum, Grava, Apaga };
    Pedido pendente_ = Pedido::Nenhum;
    QByteArray conteudo_;
    bool ocupado_ = false, fim_ = false;
    int falhas_ = 0;
    std::thread thread_;
};
