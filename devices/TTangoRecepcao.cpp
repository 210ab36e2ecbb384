/*
 * Cuts the received bytes into lines and turns a recognised four-line reply into callbacks. Recebe
 * takes the bytes, FimDeLinha files each finished line, and RespostaCompleta judges the four
 * together. The partial line, the line count and the pending skip are members, so a reply may
 * arrive split at any byte.
 */
#include "devices/TTangoRecepcao.h"

#include "components/TKinvex.h"
#include "platform/eventlog/EventLog.h"
#include "platform/text/Cp1252.h"

#include <optional>

namespace {

constexpr char LF = '\x0A';

// Characters 3 to 5 (counting from 1) of a value line as a whole number; none when they are
// missing or not all digits.
std::optional<int> Valor(const std::string &linha)
{
    // At most three digits are taken, so the result stays within 0 to 999: "00120" yields "120",
    // built up as 1, 12, 120.
    const std::string texto = linha.size() > 2 ? linha.substr(2, 3) : std::string();
    if (texto.empty())
        return std::nullopt;
    int valor = 0;
    for (char c : texto) {
        if (c < '0' || c > '9')
            return std::nullopt;
        valor = valor * 10 + (c - '0');
    }
    return valor;
}

void RegistraErro(const QString &mensagem)
{
    if (pKinvex)
        pKinvex->RegistraEvento(platform::text::toCp1252(mensagem), int(platform::eventlog::EntryType::Error));
    else
        platform::eventlog::Write(platform::eventlog::EntryType::Error, 0, mensagem);
}

} // namespace

void TTangoRecepcao::Recebe(const char *dados, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const char c = dados[i];
        if (PularProximo) {
            PularProximo = false;
            continue;
        }
        if (c == LF) {
            PularProximo = true;
            FimDeLinha();
        } else if (LinhaAtual_.size() < TamanhoMaximoLinha) {
            LinhaAtual_.push_back(c);
        }
    }
}

void TTangoRecepcao::FimDeLinha()
{
    Linhas[LinhasRecebidas_] = std::move(LinhaAtual_);
    // A moved-from string has an unspecified value, so it is emptied before the next line is
    // gathered.
    LinhaAtual_.clear();
    if (++LinhasRecebidas_ < 4)
        return;
    LinhasRecebidas_ = 0;
    RespostaCompleta();
}

void TTangoRecepcao::RespostaCompleta()
{
    if (Linhas[0] == "INITR" && Linhas[1] == "00000" && Linhas[2] == "00000" && Linhas[3] == "00000") {
        Define(TTangoStatus::Pronto, EtapaPronto);
        if (Pronto)
            Pronto();
        return;
    }
    if ((Etapa_ != EtapaAguardandoInitr && Etapa_ != EtapaMedindo) || Linhas[0] != "0000T")
        return;
    // A measurement that arrives while the start-of-test reply is still awaited also counts as the
    // sign of readiness.
    if (Etapa_ == EtapaAguardandoInitr && Pronto)
        Pronto();
    const auto pas = Valor(Linhas[1]);
    const auto pad = Valor(Linhas[2]);
    const auto fc = Valor(Linhas[3]);
    // One unreadable value discards all three, and the step is not advanced here.
    if (!pas || !pad || !fc) {
        RegistraErro(QStringLiteral("Medidor de pressão: resposta de medida com valor não numérico; medida descartada"));
        return;
    }
    // The values were read, so every line has at least three characters.
    if (Medida)
        Medida(*pas, *pad, *fc, Linhas[1][0], Linhas[2][0], Linhas[3][0]);
    Etapa_ = EtapaPronto;
}
