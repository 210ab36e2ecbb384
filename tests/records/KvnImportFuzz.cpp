// libFuzzer target: the exam import's check pass against arbitrary files, with the real
// tables' field lists (taken once from a data module that never connects). Whatever the check
// accepts must then read block by block exactly as the insert pass reads it, without an early
// end or a conversion error; whatever it refuses must be refused with the exchange file's own
// exceptions. Built only with clang (-DKINVEX_FUZZ=ON); tools/test.sh runs it for a bounded
// time.
#include "platform/text/Errors.h"
#include "platform/text/RegionalSettings.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/EValorForaDoIntervaloException.h"
#include "records/TSerializacaoDeExame.h"
#include "records/TVerificacaoDeExame.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

const TCamposDasTabelas *campos = nullptr;

// The insert pass's reading of one row block, without the database.
void LeBloco(TLeitorDeExame &l)
{
    l.PulaEspacos();
    const int tabela = platform::text::StrToInt(l.leAteSeparador().mid(6));
    if (tabela < 0 || tabela > 9)
        std::abort();
    const auto &lista = (*campos)[std::size_t(tabela)];
    l.PulaEspacos();
    const int contagem = platform::text::StrToInt(l.leAteSeparador());
    l.PulaEspacos();
    for (int i = 0; i < std::min(int(lista.size()), contagem); ++i) {
        const QString nome = l.leAteSeparador();
        const auto campo = std::find_if(lista.begin(), lista.end(), [&](const TCampoDoArquivo &c) {
            return c.Nome.compare(nome, Qt::CaseInsensitive) == 0;
        });
        if (campo == lista.end())
            std::abort(); // the check accepted a field the dataset lacks
        const qint64 tamanho = TVerificacaoDeExame::Tamanho(l.leAteSeparador());
        if (campo->Blob) {
            if (tamanho > 0) {
                l.leNumeroDeBytes(tamanho);
                if (tamanho % 2 != 0)
                    l.PulaNumeroDeBytes(1);
            }
        } else {
            l.leNumeroDeCaracteres(tamanho);
        }
        l.leNumeroDeCaracteres(1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv); // the data module owns its error window
    static QTemporaryDir comum;            // its log goes to a common folder of its own
    qputenv("PUBLIC", comum.path().toLocal8Bit());
    static TpDataModuleKinvexFirebird modulo;
    TSerializacaoDeExame serializacao(modulo, 1);
    static const TCamposDasTabelas lista = serializacao.CamposDasTabelas();
    campos = &lista;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TLeitorDeExame leitor(bytes);
    TVerificacaoDeExame verificacao(leitor, *campos);
    QString mensagem;
    bool aceito = false;
    try {
        aceito = verificacao.VerificaArquivo(mensagem);
    } catch (const EValorForaDoIntervaloException &) {
        return 0;
    } catch (const platform::EConvertError &) {
        return 0;
    }
    if (!aceito) {
        if (verificacao.ErroImediato != 0 ? !mensagem.isEmpty() : mensagem.isEmpty())
            std::abort(); // a refusal says why, in one way
        return 0;
    }
    const auto &r = verificacao.RegistrosPorTabela;
    if (r.size() != 10 || r[0] != 1 || r[1] != 1 || r[2] != 1 || r[3] < 0 || r[3] > 1)
        std::abort(); // one exam of one patient
    try {
        for (int n = 0; n < 10; ++n)
            for (int k = 0; k < r[std::size_t(n)]; ++k)
                LeBloco(leitor);
    } catch (...) {
        std::abort(); // the insert pass would stop half-way through a file the check accepted
    }
    return 0;
}
