#include "records/TLeitorDeExame.h"

#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"
#include "records/EValorForaDoIntervaloException.h"

#include <algorithm>

using platform::text::LoadStr;

TLeitorDeExame::TLeitorDeExame(QByteArray dados, std::function<void()> antesDeLancar)
    : dados_(std::move(dados)), antesDeLancar_(std::move(antesDeLancar))
{
}

void TLeitorDeExame::SetPosicao(qint64 posicao)
{
    posicao_ = std::clamp<qint64>(posicao, 0, dados_.size());
}

void TLeitorDeExame::Lanca(const QString &mensagem) const
{
    if (antesDeLancar_)
        antesDeLancar_();
    throw EValorForaDoIntervaloException(platform::text::toCp1252(mensagem));
}

char16_t TLeitorDeExame::caractere(qint64 posicao) const
{
    const auto *p = reinterpret_cast<const unsigned char *>(dados_.constData()) + posicao;
    return char16_t(p[0] | (p[1] << 8));
}

QString TLeitorDeExame::leAteSeparador()
{
    QString texto;
    for (qint64 p = posicao_; p + 2 <= dados_.size(); p += 2) {
        const char16_t c = caractere(p);
        if (c == u';') {
            posicao_ = p + 2;
            return texto;
        }
        texto.append(QChar(c));
    }
    Lanca(LoadStr(45148));
}

QString TLeitorDeExame::leNumeroDeCaracteres(qint64 contagem)
{
    if (contagem < 0 || contagem > Restante() / 2)
        Lanca(LoadStr(45147));
    QString texto(qsizetype(contagem), Qt::Uninitialized);
    for (qint64 i = 0; i < contagem; ++i)
        texto[qsizetype(i)] = QChar(caractere(posicao_ + 2 * i));
    posicao_ += 2 * contagem;
    return texto;
}

QByteArray TLeitorDeExame::leNumeroDeBytes(qint64 contagem)
{
    if (contagem < 0 || contagem > Restante())
        Lanca(LoadStr(45146));
    QByteArray bytes = dados_.mid(qsizetype(posicao_), qsizetype(contagem));
    posicao_ += contagem;
    return bytes;
}

void TLeitorDeExame::PulaNumeroDeCaracteres(qint64 contagem)
{
    if (contagem < 0 || contagem > Restante() / 2)
        Lanca(LoadStr(45147));
    posicao_ += 2 * contagem;
}

void TLeitorDeExame::PulaNumeroDeBytes(qint64 contagem)
{
    if (contagem < 0 || contagem > Restante())
        Lanca(LoadStr(45146));
    posicao_ += contagem;
}

void TLeitorDeExame::PulaEspacos()
{
    while (!Fim()) {
        const char16_t c = caractere(posicao_);
        if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ')
            return;
        posicao_ += 2;
    }
}

void TLeitorDeExame::PulaBloco()
{
    int quebras = 0;
    while (!Fim() && quebras < 3) {
        if (caractere(posicao_) == u'\n')
            ++quebras;
        posicao_ += 2;
    }
}
