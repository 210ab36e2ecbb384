// The import's check pass over small files made by hand: each defect of the header and of the
// row blocks reported with the system's exact text, the errors that stop it at once, and
// hostile sizes and indexes.
#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"
#include "platform/text/StringTable.h"
#include "records/EValorForaDoIntervaloException.h"
#include "records/TVerificacaoDeExame.h"
#include "tests/support/PrintQString.h"

#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

using platform::text::LoadStr;

// The bytes come out little-endian and without a byte-order mark. The buffer may start
// uninitialized because the conversion fills it whole: n code units take 2 * n bytes.
QByteArray Utf16(QStringView texto)
{
    QByteArray b(2 * texto.size(), Qt::Uninitialized);
    qToLittleEndian<char16_t>(texto.utf16(), texto.size(), b.data());
    return b;
}

// Every table has the text fields Numero and Nome and the blob Dados; Exames also has the five
// fields that a file of version 2.0 lacks.
TCamposDasTabelas Campos()
{
    TCamposDasTabelas c;
    for (auto &t : c)
        t = {{QStringLiteral("Numero"), false}, {QStringLiteral("Nome"), false}, {QStringLiteral("Dados"), true}};
    // Table 1 ends with 8 fields and the other tables with 3. The difference of five is what the
    // version 2.0 case leans on.
    for (int i = 1; i <= 5; ++i)
        c[1].push_back({QStringLiteral("Novo%1").arg(i), false});
    return c;
}

// The text ends right after the ';' of table 9, so its size in bytes is also the offset of the
// first block. The acceptance check at the end of the first test uses it that way.
QByteArray Cabecalho(const QString &versao, const std::array<int, 10> &contagens)
{
    QString t = QStringLiteral("Kinvex;") + versao + QStringLiteral(";\nRegistros por tabela: ");
    for (int n = 0; n < 10; ++n)
        t += QStringLiteral("Registros da tabela %1:%2;").arg(n).arg(contagens[std::size_t(n)]);
    return Utf16(t);
}

// A row block of table n with the three common fields (Dados: 3 bytes and the pad), plus
// `extras` further Exames fields; `campos` overrides the declared field count.
QByteArray Bloco(int n, int extras = 0, int campos = -1, const QByteArray &dados = QByteArray("\x01\x02\x03", 3))
{
    // A negative `campos` means the count is derived: Bloco(1, 5) declares 8 fields, Bloco(0)
    // declares 3.
    const int declarados = campos >= 0 ? campos : 3 + extras;
    // Each field is written as name;size;value; with the size of a text in characters. The value
    // of Nome is the four characters a, ';', b and a line feed, so a reader that searched for the
    // next separator instead of going by the size would cut it short.
    QByteArray b = Utf16(QStringLiteral("\n\n\nTabela%1;%2;\n\nNumero;2;12;Nome;4;a;b\n;Dados;%3;")
                             .arg(n)
                             .arg(declarados)
                             .arg(dados.size()));
    b += dados;
    // The pad keeps the text after the blob on an even offset: 3 bytes of data take 4 in the file,
    // while the declared size stays 3.
    if (dados.size() % 2)
        b += '\0';
    b += Utf16(u";");
    for (int i = 1; i <= extras; ++i)
        b += Utf16(QStringLiteral("Novo%1;1;x;").arg(i));
    return b;
}

// A whole file: one row in tables 0, 1, 2 and 4, each block made by `bloco` (the default one
// unless it returns something).
QByteArray Arquivo(const QString &versao = QStringLiteral("2.4"),
                   const std::function<QByteArray(int)> &bloco = {}, std::array<int, 10> contagens = {1, 1, 1, 0, 1})
{
    QByteArray a = Cabecalho(versao, contagens);
    for (int n = 0; n < 10; ++n)
        for (int k = 0; k < contagens[std::size_t(n)]; ++k) {
            // `bloco` is called once for each declared row, so with the default counts it sees n =
            // 0, 1, 2 and 4. An empty result selects the default block, which lets a case replace
            // one table and leave the others sound.
            QByteArray b = bloco ? bloco(n) : QByteArray();
            a += b.isEmpty() ? Bloco(n, n == 1 ? 5 : 0) : b;
        }
    return a;
}

// What is left of one check after its reader and checker are gone; the fields are copied out
// before those are destroyed.
struct Resultado {
    bool aceito = false;
    int erroImediato = 0;
    QString mensagem;
    std::vector<int> registros;
    qint64 posicao = -1;
};

// Each call builds its own reader and checker, so no case sees state from the one before. The
// field lists and the reader are declared first and therefore outlive the checker.
Resultado Verifica(const QByteArray &arquivo)
{
    const TCamposDasTabelas campos = Campos();
    TLeitorDeExame leitor(arquivo);
    TVerificacaoDeExame v(leitor, campos);
    Resultado r;
    r.aceito = v.VerificaArquivo(r.mensagem);
    r.erroImediato = v.ErroImediato;
    r.registros = v.RegistrosPorTabela;
    r.posicao = leitor.Posicao();
    return r;
}

TEST(VerificacaoDeExame, DefectsOfTheHeaderAndOfTheBlocksInTheSystemsWords)
{
    const QString LF = QStringLiteral("\n");
    // Filled with the table's name, the count found and the count expected, in that order; the
    // single quotes belong to the text.
    const QString campos = QString::fromUtf8("\n\nNumero de campos para a tabela '%1' está incorreto. Encontrados "
                                             "'%2' campos quando se esperava '%3' campos.");
    // Where `erroImediato` is not 0 the expected message is empty: such a refusal is told by its
    // number alone.
    struct Caso {
        const char *descricao;
        QByteArray arquivo;
        bool aceito;
        int erroImediato;
        QString mensagem;
    };
    // The length is given because these are raw bytes: FF FE, the little-endian mark, in front of
    // a file that is otherwise good.
    QByteArray bom = QByteArray("\xff\xfe", 2) + Arquivo();
    QByteArray semPrimeiro = Arquivo();
    semPrimeiro.replace(Utf16(u"Registros por tabela: "), Utf16(u"Registros da tabela: "));
    QByteArray terceiro = Arquivo();
    // The searched text occurs once, in the header: the blocks write 'Tabela' with a capital and
    // have no ':' after the index. The same holds for the replacements below.
    terceiro.replace(Utf16(u"tabela 2:1;"), Utf16(u"tabela 3:1;"));
    QByteArray indiceTexto = Arquivo();
    indiceTexto.replace(Utf16(u"tabela 1:1;"), Utf16(u"tabela x:1;"));
    QByteArray contagemTexto = Arquivo();
    contagemTexto.replace(Utf16(u"tabela 4:1;"), Utf16(u"tabela 4:um;"));
    QByteArray semDoisPontos = Arquivo();
    semDoisPontos.replace(Utf16(u"tabela 4:1;"), Utf16(u"tabela 41;"));

    // Defects of the header are reported by themselves. Defects of the blocks come under a first
    // line that counts the defective tables, so the two kinds can be told apart by how the message
    // begins.
    const Caso casos[] = {
        {"a byte-order mark", bom, false, 45145, {}},
        {"version 1.9", Arquivo(QStringLiteral("1.9")), false, 45144, {}},
        {"version 2.6", Arquivo(QStringLiteral("2.6")), false, 45144, {}},
        {"no 'Registros por tabela: '", semPrimeiro, false, 0,
         QString::fromUtf8("\nCabeçalho incorreto. Não encontrado 'Registros por tabela: ' no começo do arquivo.")},
        {"the third entry for table 3", terceiro, false, 0,
         QString::fromUtf8("\nCabeçalho incorreto. Índice '3' encontrado ao invés de '2'.")},
        {"an index that is no number", indiceTexto, false, 0,
         QString::fromUtf8("\nCabeçalho incorreto. Onde se esperava um índice para a tabela '1' encontrou-se o "
                           "símbolo 'x'.")},
        {"a count that is no number", contagemTexto, false, 0,
         QString::fromUtf8("\nCabeçalho incorreto. Onde se esperava um número de registros para a tabela '4' "
                           "encontrou-se o símbolo 'um'.")},
        {"no ':'", semDoisPontos, false, 0, QString::fromUtf8("\nCabeçalho incorreto. ':' não encontrado quando esperado.")},
        // The header is read to its end: both defects are reported, and no block is read.
        {"no ergometry and two patients", Arquivo(QStringLiteral("2.4"), {}, {2, 1, 0, 0, 1}), false, 0,
         QString::fromUtf8("\nArquivo inválido. Um exame exportado deve possuir no máximo 1 registro para a tabela "
                           "Pacientes.\nArquivo inválido. Um exame exportado deve possuir ao menos 1 registro para "
                           "a tabela Ergometrias.")},
        {"two scores", Arquivo(QStringLiteral("2.4"), {}, {1, 1, 1, 2, 1}), false, 0,
         QString::fromUtf8("\nArquivo inválido. Um exame exportado deve possuir no máximo 1 registro para a tabela "
                           "Escores.")},
        {"version 2.0: five exam fields fewer", Arquivo(QStringLiteral("2.0"), [](int n) {
             // Bloco(1) declares 3 fields where table 1 has 8, and version 2.0 makes that
             // acceptable.
             return n == 1 ? Bloco(1) : QByteArray();
         }),
         true, 0, {}},
        {"version 2.3: one ergometry field fewer (Dados left out)", Arquivo(QStringLiteral("2.3"), [](int n) {
             // Two fields are declared where table 2 has three. Nome has size 0, and its empty
             // value is still followed by a separator, hence the two ';' at the end.
             return n == 2 ? Utf16(u"\n\n\nTabela2;2;\n\nNumero;1;1;Nome;0;;") : QByteArray();
         }),
         true, 0, {}},
        {"version 2.4: one ergometry field fewer", Arquivo(QStringLiteral("2.4"), [](int n) {
             // The same bytes as in the case before; only the version in the header differs, and
             // now the missing field is a defect. The ordinal in the message is the table's index
             // plus one.
             return n == 2 ? Utf16(u"\n\n\nTabela2;2;\n\nNumero;1;1;Nome;0;;") : QByteArray();
         }),
         false, 0,
         QString::fromUtf8("1 tabelas com defeito:\n\nErro encontrado na tabela 'Tabela2' (a 3a do arquivo).") +
             campos.arg("Ergometrias", "2", "3")},
        {"two defective blocks", Arquivo(QStringLiteral("2.4"), [](int n) {
             // A defective block does not end the check: the defect of table 4 must be reported
             // after this one. Tables 1 and 2 between them are sound and add nothing.
             if (n == 0)
                 return Utf16(u"\n\n\nTabela0;3;\n\nNumero;1;1;Idade;1;2;Dados;0;;");
             // A size of 'x' becomes a line of the report, whereas '12x' in the other test ends
             // the check with EConvertError. The ordinal expected is 5a although this is the
             // fourth block in the file, because table 3 has no rows.
             if (n == 4)
                 return Utf16(u"\n\n\nTabela4;3;\n\nNumero;x;1;Nome;0;;Dados;0;;");
             return QByteArray();
         }),
         false, 0,
         QString::fromUtf8("2 tabelas com defeito:\n"
                           "\nErro encontrado na tabela 'Tabela0' (a 1a do arquivo).\n\nTabela Pacientes: O campo de "
                           "tabela 'Idade' não corresponde a nenhum campo da tabela na base de dados."
                           "\nErro encontrado na tabela 'Tabela4' (a 5a do arquivo).\n\nTabela Registros: O campo 'Numero' "
                           "não apresenta tamanho no formato esperado. O valor 'x' foi encontrado no lugar de um número.")},
        {"a patient block where the records' block is due", Arquivo(QStringLiteral("2.4"), [](int n) {
             // The heading names the table that the header's counts call for, and the text below
             // it names the one found. Index 0 is valid, so this is a reported defect and not the
             // exception that an index of 12 raises.
             return n == 4 ? Utf16(u"\n\n\nTabela0;3;\n\nNumero;1;1;Nome;0;;Dados;0;;") : QByteArray();
         }),
         false, 0,
         QString::fromUtf8("1 tabelas com defeito:\n"
                           "\nErro encontrado na tabela 'Tabela4' (a 5a do arquivo).\n\nBloco da tabela 'Tabela0' "
                           "fora da ordem do cabeçalho. O bloco será rejeitado.")},
        {"a block without 'Tabela', a missing separator after a value, no line feeds after the head",
         Arquivo(QStringLiteral("2.4"), [](int n) {
             // With no index to read, the heading can only take the table's name from the order of
             // the header.
             if (n == 0)
                 return Utf16(u"\n\n\nTabua0;3;\n\n");
             // Size 1 makes the value '1', which leaves '2' where the separator is due. The 8
             // declared fields match table 1, so a wrong count does not get in the way of this
             // message.
             if (n == 1)
                 return Utf16(u"\n\n\nTabela1;8;\n\nNumero;1;12;Nome;0;;Dados;0;;");
             // The head is followed by one line feed and a '-', where a sound block has two line
             // feeds.
             if (n == 2)
                 return Utf16(u"\n\n\nTabela2;3;\n-");
             return QByteArray();
         }),
         false, 0,
         QString::fromUtf8("3 tabelas com defeito:\n"
                           "\nErro encontrado na tabela 'Tabela0' (a 1a do arquivo).\n\nBloco de tabela não começa com "
                           "'Tabela'. O bloco será rejeitado."
                           "\nErro encontrado na tabela 'Tabela1' (a 2a do arquivo).\n\nTabela Exames: Separador de "
                           "campos ';' não encontrado após o valor do campo. O restante da tabela será ignorado."
                           "\nErro encontrado na tabela 'Tabela2' (a 3a do arquivo).\n\nTabela Ergometrias: Separador de "
                           "cabecalho de tabela não encontrado. O restante da tabela será ignorado.")},
    };
    // The comparisons are EXPECTs, so one failing case does not hide the others; the trace names
    // the case.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        const Resultado r = Verifica(c.arquivo);
        EXPECT_EQ(r.aceito, c.aceito);
        EXPECT_EQ(r.erroImediato, c.erroImediato);
        EXPECT_EQ(r.mensagem, c.mensagem);
    }

    // Accepted: the counts as declared and the reader back at the first block.
    const QByteArray bom2 = Arquivo();
    // Unlike `bom`, `bom2` carries no byte-order mark; it is the plain default file.
    const Resultado r = Verifica(bom2);
    ASSERT_TRUE(r.aceito);
    EXPECT_EQ(r.registros, (std::vector<int>{1, 1, 1, 0, 1, 0, 0, 0, 0, 0}));
    // The check reads through the blocks and must then go back, so that whoever reads next with
    // the same reader starts at the first row.
    EXPECT_EQ(r.posicao, Cabecalho(QStringLiteral("2.4"), {1, 1, 1, 0, 1}).size());
}

// Sizes and indexes that would make a careless reader allocate, overflow or wander: each ends
// the check with an exception before anything else is read.
TEST(VerificacaoDeExame, HostileSizesAndIndexesEndTheCheckAtOnce)
{
    // Table 4 has the last block of the default file, so everything before it is sound and the
    // exception must come from the block given here.
    auto comBloco4 = [](const QByteArray &bloco) {
        return Arquivo(QStringLiteral("2.4"), [bloco](int n) { return n == 4 ? bloco : QByteArray(); });
    };
    struct Caso {
        const char *descricao;
        QByteArray arquivo;
        QString mensagemFaixa; // EValorForaDoIntervaloException; empty: EConvertError
    };
    // 4000000000 is past a signed 32-bit integer but fits in 64 bits; the row of nines fits in
    // neither, and both must end in the same message. 2147483647 characters would be 4294967294
    // bytes, which overflows a 32-bit signed size when doubled.
    const Caso casos[] = {
        {"a blob of 4000000000 bytes", comBloco4(Utf16(u"\n\n\nTabela4;3;\n\nNumero;0;;Nome;0;;Dados;4000000000;")),
         LoadStr(45146)},
        {"a blob size past any integer",
         comBloco4(Utf16(u"\n\n\nTabela4;3;\n\nNumero;0;;Nome;0;;Dados;99999999999999999999999;")), LoadStr(45146)},
        {"a text longer than the file", comBloco4(Utf16(u"\n\n\nTabela4;3;\n\nNumero;2147483647;")), LoadStr(45147)},
        {"fewer blocks than declared", Arquivo().replace(Utf16(u"tabela 4:1;"), Utf16(u"tabela 4:2;")), LoadStr(45148)},
        {"a table index of 12", comBloco4(Utf16(u"\n\n\nTabela12;3;\n\n")),
         QString::fromUtf8("Valor '12' não corresponde a nenhum indice de tabela.")},
        {"a table index of -1", comBloco4(Utf16(u"\n\n\nTabela-1;3;\n\n")),
         QString::fromUtf8("Valor '-1' não corresponde a nenhum indice de tabela.")},
        {"a table index that is no number", comBloco4(Utf16(u"\n\n\nTabela4x;3;\n\n")), {}},
        {"a size of 12x", comBloco4(Utf16(u"\n\n\nTabela4;3;\n\nNumero;12x;")), {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        bool restaurado = false;
        const TCamposDasTabelas campos = Campos();
        // The callback only sets the flag. The reader is still alive in the handlers below, so a
        // flag found set there was not set by its destructor.
        TLeitorDeExame leitor(c.arquivo, [&] { restaurado = true; });
        TVerificacaoDeExame v(leitor, campos);
        QString mensagem;
        try {
            v.VerificaArquivo(mensagem);
            // A non-fatal failure, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const EValorForaDoIntervaloException &e) {
            // The exception carries 8-bit text in code page 1252, which has to be decoded before
            // the accented letters can compare equal. A case that expected EConvertError has an
            // empty text here and fails.
            EXPECT_EQ(platform::text::fromCp1252(e.what()), c.mensagemFaixa);
            EXPECT_TRUE(restaurado);
        } catch (const platform::EConvertError &e) {
            // Only the type is checked here; the text of the exception is printed if the case
            // expected a range error instead.
            EXPECT_TRUE(c.mensagemFaixa.isEmpty()) << e.what();
        }
    }
}

} // namespace
