/*
 * Walks the exchange file from its header to the last field record and decides whether it may be
 * imported. The header's row counts drive the block loop, each block's field count drives the
 * field loop, and field names are looked up in an index built by the constructor. The checking
 * methods share the reader's position, so each must consume exactly its own part. A defect in a
 * block becomes text and the scan resumes at the next block, while an early end or a malformed
 * index or size leaves as an exception.
 */
#include "records/TVerificacaoDeExame.h"

#include "platform/text/Errors.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"

#include <algorithm>
#include <limits>

using platform::text::LoadStr;

namespace {

const QString LF = QStringLiteral("\n");

bool inteiro(const QString &texto, int &valor) { return platform::text::TryStrToInt(texto, valor); }

} // namespace

TVerificacaoDeExame::TVerificacaoDeExame(TLeitorDeExame &leitor, const TCamposDasTabelas &campos)
    : leitor_(leitor), campos_(campos)
{
    // QHash::insert replaces an existing key, so filling from the last field down leaves the
    // lowest index. With "Nome" at 1 and "NOME" at 4, the shared key first holds 4 and ends at 1.
    for (int t = 0; t < NumeroDeTabelas; ++t) {
        const auto &lista = campos_[std::size_t(t)];
        for (int i = int(lista.size()) - 1; i >= 0; --i) // the first of a name wins
            indices_[std::size_t(t)].insert(lista[std::size_t(i)].Nome.toCaseFolded(), i);
    }
}

QString TVerificacaoDeExame::NomeDaTabela(int tabela)
{
    static const char *const nomes[NumeroDeTabelas] = {"Pacientes",      "Exames", "Ergometrias",   "Escores",
                                                       "Registros",      "Pressao", "RegistrosRitmo", "Ritmo",
                                                       "Ventilometria", "ZonasErgometria"};
    return tabela >= 0 && tabela < NumeroDeTabelas ? QString::fromLatin1(nomes[tabela]) : QString();
}

// The difference is the table's field count minus the file's, so a file with more fields gives a
// negative number, which no branch accepts. Example: a version 2.0 Exames block of 35 fields
// against a table of 40 gives 5 and passes; marked 2.1 it is refused, because that version needs
// 4.
bool TVerificacaoDeExame::DiferencaAceita(const QString &versao, int tabela, int diferenca)
{
    if (diferenca == 0)
        return true;
    // Fields added by later versions: five of Exames by 2.1 to 2.4 (one each), one of
    // Ergometrias and one of Registros by 2.4.
    if (tabela == 1) {
        if (versao == QLatin1String("2.0"))
            return diferenca == 5;
        if (versao == QLatin1String("2.1"))
            return diferenca == 4;
        if (versao == QLatin1String("2.2"))
            return diferenca == 3;
        return false;
    }
    if (tabela == 2 || tabela == 4)
        return diferenca == 1 && (versao == QLatin1String("2.0") || versao == QLatin1String("2.1") ||
                                  versao == QLatin1String("2.2") || versao == QLatin1String("2.3"));
    return false;
}

qint64 TVerificacaoDeExame::Tamanho(const QString &texto)
{
    bool digitos = !texto.isEmpty();
    for (QChar c : texto)
        digitos = digitos && c >= u'0' && c <= u'9';
    if (!digitos)
        return platform::text::StrToInt(texto); // other integer forms, or the conversion error
    qint64 valor = 0;
    for (QChar c : texto) {
        // Tested before multiplying, since signed overflow is undefined. The bound is
        // 922337203685477579: times ten plus nine it gives 9223372036854775799, still below the
        // maximum of 9223372036854775807.
        if (valor > (std::numeric_limits<qint64>::max() - 9) / 10)
            return std::numeric_limits<qint64>::max();
        valor = valor * 10 + (c.unicode() - u'0');
    }
    return valor;
}

int TVerificacaoDeExame::IndiceDaTabela(const QString &texto) const
{
    // Text that is no integer raises here and ends the whole check instead of adding a defect.
    // Lanca throws, so the index returned can be used on campos_ and indices_ without another
    // test.
    const int indice = platform::text::StrToInt(texto);
    if (indice < 0 || indice >= NumeroDeTabelas)
        leitor_.Lanca(LoadStr(45101) + QString::number(indice) + LoadStr(45100));
    return indice;
}

int TVerificacaoDeExame::IndiceDoCampo(int tabela, const QString &nome) const
{
    return indices_[std::size_t(tabela)].value(nome.toCaseFolded(), -1);
}

bool TVerificacaoDeExame::VerificaArquivo(QString &mensagem)
{
    ErroImediato = 0;
    RegistrosPorTabela.assign(NumeroDeTabelas, 0);
    // Here and at the version test only the string number is set and the message stays untouched,
    // so on false the caller must look at ErroImediato as well.
    if (leitor_.leAteSeparador() != QLatin1String("Kinvex")) {
        ErroImediato = 45145;
        return false;
    }
    Versao = leitor_.leAteSeparador();
    static const char *const versoes[] = {"2.0", "2.1", "2.2", "2.3", "2.4", "2.5"};
    if (std::none_of(std::begin(versoes), std::end(versoes), [&](const char *v) { return Versao == QLatin1String(v); })) {
        ErroImediato = 45144;
        return false;
    }

    const QString registrosPorTabela = QStringLiteral("Registros por tabela: ");
    leitor_.PulaEspacos();
    if (leitor_.leNumeroDeCaracteres(registrosPorTabela.size()) != registrosPorTabela) {
        mensagem += LoadStr(45143) + registrosPorTabela + LoadStr(45142);
        return false;
    }
    const QString registrosDaTabela = QStringLiteral("Registros da tabela ");
    bool defeito = false;
    for (int i = 0; i < NumeroDeTabelas; ++i) {
        if (leitor_.leNumeroDeCaracteres(registrosDaTabela.size()) != registrosDaTabela) {
            mensagem += LoadStr(45141) + registrosDaTabela + LoadStr(45140);
            return false;
        }
        // An entry reads "3:1" here: table 3 before the colon, one row after it. The index must
        // equal the loop counter, so a missing, repeated or misplaced table stops the check.
        const QString entrada = leitor_.leAteSeparador();
        const qsizetype doisPontos = entrada.indexOf(u':');
        if (doisPontos < 0) {
            mensagem += LoadStr(45139);
            return false;
        }
        const QString textoIndice = entrada.left(doisPontos);
        int indice = 0;
        if (!inteiro(textoIndice, indice)) {
            mensagem += LoadStr(45138) + QString::number(i) + LoadStr(45137) + textoIndice + QStringLiteral("'.");
            return false;
        }
        if (indice != i) {
            mensagem += LoadStr(45136) + textoIndice + LoadStr(45135) + QString::number(i) + QStringLiteral("'.");
            return false;
        }
        const QString textoContagem = entrada.mid(doisPontos + 1);
        int contagem = 0;
        if (!inteiro(textoContagem, contagem)) {
            mensagem += LoadStr(45131) + QString::number(i) + LoadStr(45137) + textoContagem + QStringLiteral("'.");
            return false;
        }
        // The message number falls as the table rises: 45134 for table 0, 45133 for 1, 45132 for
        // 2. A refused count does not end the loop, so the bad counts of several tables are
        // reported together.
        if (contagem <= 0 && i <= 2) {
            mensagem += LoadStr(45134 - i);
            defeito = true;
        } else if (contagem > 1 && i <= 3) {
            // One exam of one patient: a second patient, exam, ergometry or score row would
            // take every detail row as the last one's.
            mensagem += LoadStr(90000) + NomeDaTabela(i) + QStringLiteral(".");
            defeito = true;
        }
        RegistrosPorTabela[std::size_t(i)] = contagem;
    }
    // The counts decide how many blocks are read and which table each must belong to, so the data
    // is not scanned with refused ones.
    if (defeito)
        return false;

    const qint64 inicio = leitor_.Posicao();
    int falhas = 0;
    QString blocos;
    for (int n = 0; n < NumeroDeTabelas; ++n) {
        for (int k = 0; k < RegistrosPorTabela[std::size_t(n)]; ++k) {
            QString doBloco;
            if (!VerificaBloco(doBloco, n)) {
                ++falhas;
                // Collected apart from the message because the line with the number of failures
                // comes first and is known only after the last block.
                blocos += LoadStr(45130) + QString::number(n) + LoadStr(45129) + QString::number(n + 1) +
                          LoadStr(45128) + doBloco;
            }
        }
    }
    if (falhas > 0)
        mensagem += QString::number(falhas) + LoadStr(45127) + LF + blocos;
    leitor_.SetPosicao(inicio);
    return falhas == 0;
}

bool TVerificacaoDeExame::VerificaBloco(QString &mensagem, int esperada)
{
    leitor_.PulaEspacos();
    const QString cabeca = leitor_.leAteSeparador();
    if (!cabeca.startsWith(QLatin1String("Tabela"))) {
        mensagem += LoadStr(45126);
        // Skipping the rest of the block puts the reader where the next call expects a block, so
        // one defect does not spoil the check of those after it.
        leitor_.PulaBloco();
        return false;
    }
    const int tabela = IndiceDaTabela(cabeca.mid(6));
    // The blocks come in the header's order; a block of another table would put its rows there
    // (a second patient under the records' count, say).
    if (tabela != esperada) {
        mensagem += LoadStr(90001) + QString::number(tabela) + LoadStr(90002);
        leitor_.PulaBloco();
        return false;
    }
    const QString nome = NomeDaTabela(tabela);
    const int F = int(campos_[std::size_t(tabela)].size());
    const QString textoContagem = leitor_.leAteSeparador();
    int contagem = -1;
    if (!inteiro(textoContagem, contagem) || (contagem != F && !DiferencaAceita(Versao, tabela, F - contagem))) {
        mensagem += LoadStr(45118) + nome + LoadStr(45117) + textoContagem + LoadStr(45116) + QString::number(F) +
                    LoadStr(45115);
        leitor_.PulaBloco();
        return false;
    }
    if (leitor_.leNumeroDeCaracteres(2) != QLatin1String("\n\n")) {
        mensagem += LoadStr(45114) + nome + LoadStr(45113);
        leitor_.PulaBloco();
        return false;
    }
    // Runs to the file's own count, not F, because an older file has fewer records. Fields are
    // found by name, so their order is not checked.
    for (int i = 0; i < contagem; ++i) {
        QString doCampo;
        if (!VerificaCampo(doCampo, tabela)) {
            mensagem += LoadStr(45114) + nome + QStringLiteral(": ") + doCampo;
            leitor_.PulaBloco();
            return false;
        }
    }
    return true;
}

bool TVerificacaoDeExame::VerificaCampo(QString &mensagem, int tabela)
{
    const QString nome = leitor_.leAteSeparador();
    const int campo = IndiceDoCampo(tabela, nome);
    if (campo < 0) {
        mensagem = LoadStr(45112) + nome + LoadStr(45111);
        return false;
    }
    const QString textoTamanho = leitor_.leAteSeparador();
    // Refuses an empty text or one such as "-4" with a message; "12x" gets past this test and
    // raises in Tamanho.
    if (textoTamanho.isEmpty() || textoTamanho[0] < u'0' || textoTamanho[0] > u'9') {
        mensagem = LoadStr(45110) + nome + LoadStr(45109) + textoTamanho + LoadStr(45108);
        return false;
    }
    const qint64 tamanho = Tamanho(textoTamanho);
    if (campos_[std::size_t(tabela)][std::size_t(campo)].Blob) {
        // The pad byte of an odd size is counted with the value (no overflow: a size past
        // the data is refused before it is added to).
        if (tamanho < 0 || tamanho > leitor_.Restante())
            leitor_.PulaNumeroDeBytes(tamanho);
        // A blob of 5 bytes takes 5 + 5 % 2 = 6 in the file, one of 4 takes 4.
        leitor_.PulaNumeroDeBytes(tamanho + tamanho % 2);
    } else {
        leitor_.PulaNumeroDeCaracteres(tamanho);
    }
    // A wrong size leaves the reader on some other character, so this separator also checks the
    // size just used.
    if (leitor_.leNumeroDeCaracteres(1) != QLatin1String(";")) {
        mensagem = LoadStr(45107) + QStringLiteral(";") + LoadStr(45106);
        return false;
    }
    return true;
}
