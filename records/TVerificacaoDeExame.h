#pragma once
// The check pass of the exam import: reads a whole exchange file without changing anything and
// collects every defect of its header and of its row blocks into one message (the system's own
// texts, line feeds included). It works on the ten tables' field lists only, so it needs no
// window and no database; the import takes the lists from its datasets.
//
// Any one thread at a time; the caller owns the reader and the field lists, which must outlive
// the object.

#include "records/TLeitorDeExame.h"

#include <QHash>
#include <QString>
#include <array>
#include <vector>

// One field of a table as the check sees it.
struct TCampoDoArquivo {
    QString Nome;
    bool Blob = false;
};
// The fields of tables 0 to 9, in the datasets' order.
using TCamposDasTabelas = std::array<std::vector<TCampoDoArquivo>, 10>;

class TVerificacaoDeExame {
public:
    static constexpr int NumeroDeTabelas = 10;

    TVerificacaoDeExame(TLeitorDeExame &leitor, const TCamposDasTabelas &campos);

    // The whole check from the reader's position. Returns true when the file may be imported;
    // the reader is then back at the start of the data. False with ErroImediato set (45145: no
    // exam file, 45144: a version not accepted) and nothing collected, or false with the
    // defects appended to `mensagem`.
    // Raises EValorForaDoIntervaloException for an early end of the data or a table index that
    // names no table, and platform::EConvertError for a table index or a size that begins as a
    // number but is none.
    bool VerificaArquivo(QString &mensagem);
    // One row block; its defects are appended to `mensagem` and the rest of the block skipped.
    // `esperada`: the table whose rows are being read, in the header's order.
    bool VerificaBloco(QString &mensagem, int esperada);
    // One field record of table `tabela`; its defect replaces `mensagem`.
    bool VerificaCampo(QString &mensagem, int tabela);

    // The version read from the header ("2.0" ... "2.5").
    QString Versao;
    // The row counts the header declares; ten entries once the header has been read.
    std::vector<int> RegistrosPorTabela;
    // The string number of an error that stopped the check at once; 0 when there was none.
    int ErroImediato = 0;

    // The table's name in the import's messages.
    static QString NomeDaTabela(int tabela);
    // Whether a file of this version may carry `diferenca` fields fewer than the table has.
    static bool DiferencaAceita(const QString &versao, int tabela, int diferenca);
    // A size as the file writes it: decimal digits (a value too large for any file is kept
    // as the largest, so that it reads as an early end), or any other integer text; anything
    // else raises platform::EConvertError.
    static qint64 Tamanho(const QString &texto);
    // The table index written after "Tabela": platform::EConvertError when it is no integer,
    // EValorForaDoIntervaloException (45101 index 45100) when it names no table.
    int IndiceDaTabela(const QString &texto) const;
    // Index of the field of that name (any letter case) in table `tabela`; -1 when none.
    int IndiceDoCampo(int tabela, const QString &nome) const;

private:
    TLeitorDeExame &leitor_;
    const TCamposDasTabelas &campos_;
    std::array<QHash<QString, int>, NumeroDeTabelas> indices_; // by case-folded name
};
