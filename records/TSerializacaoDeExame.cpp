#include "records/TSerializacaoDeExame.h"

#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/EValorForaDoIntervaloException.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSaveFile>
#include <QtEndian>
#include <stdexcept>

using platform::db::FieldType;
using platform::db::TClientDataSet;
using platform::db::TField;
using platform::text::LoadStr;
using platform::text::StrId;

QString VersaoDoArquivo;

namespace {

void anexaTexto(QByteArray &dados, QStringView texto)
{
    const qsizetype inicio = dados.size();
    dados.resize(inicio + 2 * texto.size());
    qToLittleEndian<char16_t>(texto.utf16(), texto.size(), dados.data() + inicio);
}

void anexaNumero(QByteArray &dados, qint64 numero) { anexaTexto(dados, QString::number(numero)); }

qint64 digitos(qint64 numero) { return QString::number(numero).size(); }

// Puts a dataset's order back when the export is done with it, whatever happens.
class GuardaIndice {
public:
    explicit GuardaIndice(TClientDataSet &dataSet)
        : dataSet_(dataSet), campos_(dataSet.IndexFieldNames()), nome_(dataSet.IndexName())
    {
    }
    ~GuardaIndice()
    {
        try {
            if (!nome_.isEmpty())
                dataSet_.SetIndexName(nome_);
            else
                dataSet_.SetIndexFieldNames(campos_);
        } catch (...) {
            // The same order was in use before; it cannot be refused now.
        }
    }
    GuardaIndice(const GuardaIndice &) = delete;
    GuardaIndice &operator=(const GuardaIndice &) = delete;

private:
    TClientDataSet &dataSet_;
    QString campos_, nome_;
};

class ControlesDesligados {
public:
    explicit ControlesDesligados(TClientDataSet &dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
    ~ControlesDesligados() { dataSet_.EnableControls(); }
    ControlesDesligados(const ControlesDesligados &) = delete;
    ControlesDesligados &operator=(const ControlesDesligados &) = delete;

private:
    TClientDataSet &dataSet_;
};

} // namespace

TSerializacaoDeExame::TSerializacaoDeExame(TpDataModuleKinvexFirebird &modulo, int modo) : Modo(modo), modulo_(modulo)
{
}

TSerializacaoDeExame::~TSerializacaoDeExame()
{
    RestauraCursor();
}

void TSerializacaoDeExame::MostraAmpulheta()
{
    if (ampulheta_ || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QCursor *atual = QGuiApplication::overrideCursor();
    CursorAnterior = atual ? atual->shape() : Qt::ArrowCursor;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ampulheta_ = true;
}

void TSerializacaoDeExame::RestauraCursor()
{
    if (!ampulheta_)
        return;
    ampulheta_ = false;
    QGuiApplication::restoreOverrideCursor();
}

void TSerializacaoDeExame::Executa(const QString &caminho)
{
    MostraAmpulheta();
    struct Restaura {
        TSerializacaoDeExame &s;
        ~Restaura() { s.RestauraCursor(); }
    } restaura{*this};
    if (Modo == 0)
        Exporta(caminho);
}

TClientDataSet &TSerializacaoDeExame::GetTabela(int indice)
{
    auto &m = modulo_;
    switch (indice) {
    case 0: return m.pClientDataSetPacientes;
    case 1: return m.pClientDataSetExames;
    case 2: return m.pClientDataSetErgometrias;
    case 3: return m.pClientDataSetEscores;
    case 4: return m.pClientDataSetRegistros;
    case 5: return m.pClientDataSetRegistrosPressao;
    case 6: return m.pClientDataSetRegRitmo;
    case 7: return m.pClientDataSetRitmo;
    case 8: return m.pClientDataSetVentilometria;
    case 9: return m.pClientDataSetZonasErgometria;
    default: break;
    }
    RestauraCursor();
    throw EValorForaDoIntervaloException(
        platform::text::toCp1252(LoadStr(45101) + QString::number(indice) + LoadStr(45100)));
}

TLeitorDeExame TSerializacaoDeExame::CriaLeitor(QByteArray dados)
{
    return TLeitorDeExame(std::move(dados), [this] { RestauraCursor(); });
}

QByteArray TSerializacaoDeExame::MontaCabecalho(const std::array<int, NumeroDeTabelas> &registros)
{
    QString texto = QStringLiteral("Kinvex;") + VersaoEscrita + QStringLiteral(";\nRegistros por tabela: ");
    for (int n = 0; n < NumeroDeTabelas; ++n)
        texto += QStringLiteral("Registros da tabela %1:%2;").arg(n).arg(registros[std::size_t(n)]);
    QByteArray cabecalho;
    anexaTexto(cabecalho, texto);
    return cabecalho;
}

void TSerializacaoDeExame::EscreveRegistro(int n, const TClientDataSet &dataSet, QByteArray &dados)
{
    anexaTexto(dados, u"\n\n\nTabela");
    anexaNumero(dados, n);
    anexaTexto(dados, u";");
    anexaNumero(dados, dataSet.FieldCount());
    anexaTexto(dados, u";\n\n");
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField &campo = dataSet.Fields(i);
        anexaTexto(dados, campo.FieldName());
        anexaTexto(dados, u";");
        if (campo.DataType() == FieldType::Blob) {
            const QByteArray bytes = campo.AsBytes();
            anexaNumero(dados, bytes.size());
            anexaTexto(dados, u";");
            dados.append(bytes);
            if (bytes.size() % 2 != 0)
                dados.append('\0'); // the text that follows starts on an even offset
        } else {
            const QString texto = campo.AsString();
            anexaNumero(dados, texto.size());
            anexaTexto(dados, u";");
            anexaTexto(dados, texto);
        }
        anexaTexto(dados, u";");
    }
}

qint64 TSerializacaoDeExame::TamanhoDoRegistro(int n, const TClientDataSet &dataSet)
{
    qint64 caracteres = 9 + digitos(n) + 1 + digitos(dataSet.FieldCount()) + 3;
    qint64 bytes = 0;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField &campo = dataSet.Fields(i);
        caracteres += campo.FieldName().size() + 1;
        qint64 tamanho;
        if (campo.DataType() == FieldType::Blob) {
            tamanho = campo.BlobSize();
            bytes += tamanho + tamanho % 2;
        } else {
            tamanho = campo.AsString().size();
            caracteres += tamanho;
        }
        caracteres += digitos(tamanho) + 2;
    }
    return 2 * caracteres + bytes;
}

void TSerializacaoDeExame::MontaArquivo(QByteArray &cabecalho, QByteArray &dados,
                                        std::array<int, NumeroDeTabelas> &registros)
{
    // The rhythm is by far the largest table: the question comes before anything is built, so
    // that the data can be sized once and never copied while it grows.
    bool comRitmo = true;
    if (!GetTabela(7).IsEmpty())
        comRitmo = platform::ui::MessageBox(StrId(45154), StrId(45153), platform::ui::MessageIcon::None,
                                            platform::ui::MessageButtons::YesNo) == platform::ui::mrYes;

    // Table 4 goes in the order of its exam and record numbers; its order is put back after.
    TClientDataSet &registrosEcg = GetTabela(4);
    GuardaIndice indice(registrosEcg);
    if (registrosEcg.Active())
        registrosEcg.SetIndexFieldNames(QStringLiteral("NumeroExame;NumeroRegistro"));

    auto cadaRegistro = [&](int n, auto &&faz) {
        TClientDataSet &d = GetTabela(n);
        if (d.IsEmpty() || (n == 7 && !comRitmo))
            return;
        if (TabelaDeUmRegistro(n)) {
            faz(d);
            return;
        }
        ControlesDesligados desligados(d);
        for (d.First(); !d.Eof(); d.Next())
            faz(d);
    };

    qint64 tamanho = 0;
    for (int n = 0; n < NumeroDeTabelas; ++n)
        cadaRegistro(n, [&](const TClientDataSet &d) { tamanho += TamanhoDoRegistro(n, d); });
    dados.clear();
    dados.reserve(qsizetype(tamanho));

    registros.fill(0);
    for (int n = 0; n < NumeroDeTabelas; ++n)
        cadaRegistro(n, [&](const TClientDataSet &d) {
            EscreveRegistro(n, d, dados);
            ++registros[std::size_t(n)];
        });
    cabecalho = MontaCabecalho(registros);
}

bool TSerializacaoDeExame::GravaArquivo(const QString &caminho, const QByteArray &cabecalho, const QByteArray &dados)
{
    // A temporary file beside the target, renamed over it only when everything is on disk: a
    // failed write never leaves a truncated file under the name, nor loses an older one.
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        return false;
    if (arquivo.write(cabecalho) == cabecalho.size() && arquivo.write(dados) == dados.size() && arquivo.commit())
        return true;
    const QString erro = arquivo.errorString();
    arquivo.cancelWriting();
    throw std::runtime_error(platform::text::toCp1252(caminho + QStringLiteral(": ") + erro));
}

void TSerializacaoDeExame::Exporta(const QString &caminho)
{
    QByteArray cabecalho, dados;
    std::array<int, NumeroDeTabelas> registros{};
    MontaArquivo(cabecalho, dados, registros);
    if (!GravaArquivo(caminho, cabecalho, dados))
        platform::ui::MessageBox(StrId(45157), StrId(45156), platform::ui::MessageIcon::None,
                                 platform::ui::MessageButtons::Ok);
}
