#include "tools/ecg/Wfdb.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace replay {

namespace {

std::vector<std::uint8_t> LeBytes(const std::string &caminho)
{
    std::ifstream f(caminho, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot open " + caminho);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Palavras(const std::string &linha)
{
    std::istringstream s(linha);
    std::vector<std::string> r;
    for (std::string p; s >> p;)
        r.push_back(p);
    return r;
}

// Decodes every sample of the signals stored in one file, interleaved, into ADC values.
std::vector<std::vector<int>> DecodificaArquivo(const std::vector<std::uint8_t> &bytes, int formato, std::size_t nSinais,
                                                const std::string &caminho)
{
    std::vector<std::vector<int>> r(nSinais);
    if (formato == 16) {
        const std::size_t quadros = bytes.size() / (2 * nSinais);
        for (std::size_t q = 0; q < quadros; ++q)
            for (std::size_t s = 0; s < nSinais; ++s) {
                const std::size_t i = 2 * (q * nSinais + s);
                r[s].push_back(std::int16_t(bytes[i] | (bytes[i + 1] << 8)));
            }
    } else if (formato == 212) {
        // Two 12-bit samples in three bytes; samples run across signals frame by frame.
        std::vector<int> todas;
        for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
            int a = bytes[i] | ((bytes[i + 1] & 0x0F) << 8);
            int b = bytes[i + 2] | ((bytes[i + 1] & 0xF0) << 4);
            todas.push_back(a >= 2048 ? a - 4096 : a);
            todas.push_back(b >= 2048 ? b - 4096 : b);
        }
        for (std::size_t k = 0; k + nSinais <= todas.size(); k += nSinais)
            for (std::size_t s = 0; s < nSinais; ++s)
                r[s].push_back(todas[k + s]);
    } else {
        throw std::runtime_error(caminho + ": format " + std::to_string(formato) + " is not supported (212 or 16)");
    }
    return r;
}

RegistroWfdb LeRegistroSemVerificar(const std::string &caminhoHea)
{
    std::ifstream f(caminhoHea);
    if (!f)
        throw std::runtime_error("cannot open " + caminhoHea);
    RegistroWfdb reg;
    std::vector<std::string> linhas;
    for (std::string linha; std::getline(f, linha);) {
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        const auto p = linha.find_first_not_of(" \t");
        if (p == std::string::npos || linha[p] == '#')
            continue;
        linhas.push_back(linha);
    }
    if (linhas.empty())
        throw std::runtime_error(caminhoHea + ": empty header");
    const auto cabeca = Palavras(linhas[0]);
    if (cabeca.size() < 2)
        throw std::runtime_error(caminhoHea + ": bad record line");
    reg.nome = cabeca[0];
    const int nSinais = std::stoi(cabeca[1]);
    if (cabeca.size() > 2)
        reg.frequencia = std::stod(cabeca[2].substr(0, cabeca[2].find_first_of("/(")));
    if (cabeca.size() > 3)
        reg.amostras = std::stol(cabeca[3]);
    if (nSinais <= 0 || int(linhas.size()) < 1 + nSinais || reg.frequencia <= 0)
        throw std::runtime_error(caminhoHea + ": bad signal count or frequency");

    for (int s = 0; s < nSinais; ++s) {
        const auto p = Palavras(linhas[std::size_t(1 + s)]);
        if (p.size() < 2)
            throw std::runtime_error(caminhoHea + ": bad signal line");
        SinalWfdb sinal;
        sinal.arquivo = p[0];
        sinal.formato = std::stoi(p[1].substr(0, p[1].find_first_of("x:+")));
        int zeroAdc = 0;
        bool temBase = false;
        if (p.size() > 2) {
            const std::string &g = p[2];
            sinal.ganho = std::stod(g.substr(0, g.find_first_of("(/")));
            if (const auto a = g.find('('); a != std::string::npos) {
                sinal.linhaDeBase = std::stoi(g.substr(a + 1));
                temBase = true;
            }
            if (sinal.ganho == 0)
                sinal.ganho = 200;
        }
        if (p.size() > 4)
            zeroAdc = std::stoi(p[4]);
        if (!temBase)
            sinal.linhaDeBase = zeroAdc;
        if (p.size() > 8) {
            std::string nome;
            for (std::size_t k = 8; k < p.size(); ++k)
                nome += (k > 8 ? " " : "") + p[k];
            sinal.nome = nome;
        }
        reg.sinais.push_back(sinal);
    }

    // Signals that share a file are interleaved in it, in header order.
    const auto pasta = std::filesystem::path(caminhoHea).parent_path();
    reg.milivolts.resize(reg.sinais.size());
    std::map<std::string, std::vector<std::size_t>> porArquivo;
    std::vector<std::string> ordem;
    for (std::size_t s = 0; s < reg.sinais.size(); ++s) {
        if (!porArquivo.count(reg.sinais[s].arquivo))
            ordem.push_back(reg.sinais[s].arquivo);
        porArquivo[reg.sinais[s].arquivo].push_back(s);
    }
    for (const std::string &arquivo : ordem) {
        const auto &indices = porArquivo[arquivo];
        const std::string caminho = (pasta / arquivo).string();
        const int formato = reg.sinais[indices[0]].formato;
        const auto adc = DecodificaArquivo(LeBytes(caminho), formato, indices.size(), caminho);
        for (std::size_t k = 0; k < indices.size(); ++k) {
            const SinalWfdb &sinal = reg.sinais[indices[k]];
            auto &mv = reg.milivolts[indices[k]];
            std::size_t n = adc[k].size();
            if (reg.amostras > 0)
                n = std::min<std::size_t>(n, std::size_t(reg.amostras));
            mv.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                mv[i] = float((adc[k][i] - sinal.linhaDeBase) / sinal.ganho);
        }
    }
    return reg;
}

} // namespace

RegistroWfdb LeRegistro(const std::string &caminhoHea)
{
    try {
        return LeRegistroSemVerificar(caminhoHea);
    } catch (const std::logic_error &) { // a number that does not parse
        throw std::runtime_error(caminhoHea + ": malformed header");
    }
}

std::vector<long> LeBatimentosAnotados(const std::string &caminhoAtr)
{
    std::vector<long> r;
    for (const BatimentoAnotado &b : LeBatimentosComCodigo(caminhoAtr))
        r.push_back(b.amostra);
    return r;
}

std::vector<BatimentoAnotado> LeBatimentosComCodigo(const std::string &caminhoAtr)
{
    // Beat codes: N L R a V F J A S E j / Q, B, ?, e, n, f, r.
    static const std::set<int> batimentos = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 25, 30, 34, 35, 38, 41};
    const auto bytes = LeBytes(caminhoAtr);
    std::vector<BatimentoAnotado> r;
    long tempo = 0;
    std::size_t i = 0;
    auto palavra = [&](std::size_t k) { return unsigned(bytes[k] | (bytes[k + 1] << 8)); };
    while (i + 1 < bytes.size()) {
        const unsigned w = palavra(i);
        i += 2;
        const int codigo = int(w >> 10);
        const unsigned valor = w & 0x3FF;
        if (codigo == 0 && valor == 0)
            break;
        switch (codigo) {
        case 59: // SKIP: a 32-bit interval follows, high word first
            if (i + 3 >= bytes.size())
                throw std::runtime_error(caminhoAtr + ": truncated");
            tempo += long(std::int32_t((palavra(i) << 16) | palavra(i + 2)));
            i += 4;
            break;
        case 63: // AUX: text of `valor` bytes, padded to an even length
            i += (valor + 1) & ~1u;
            break;
        case 60:
        case 61:
        case 62: // NUM, SUB, CHN: no time
            break;
        default:
            tempo += long(valor);
            if (batimentos.count(codigo))
                r.push_back({tempo, codigo});
            break;
        }
    }
    return r;
}

} // namespace replay
