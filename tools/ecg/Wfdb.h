#pragma once
// Reading recorded ECG in the WFDB format: the text header (.hea), the samples (.dat, formats
// 212 and 16) and the reference annotations (.atr, MIT format). For the replay of real ECG
// through the acquisition pipeline. Any thread; results are owned by the caller. Bad files
// raise std::runtime_error with a message naming the file.

#include <string>
#include <vector>

namespace replay {

struct SinalWfdb {
    std::string arquivo;   // .dat file, relative to the header's folder
    int formato = 16;      // 212 or 16
    double ganho = 200;    // ADC units per physical unit (mV)
    int linhaDeBase = 0;   // ADC value of 0 mV
    std::string nome;      // lead name, e.g. "MLII", "V1", "i"
};

struct RegistroWfdb {
    std::string nome;
    double frequencia = 250; // samples per second per signal
    long amostras = 0;       // samples per signal (0: as many as the files hold)
    std::vector<SinalWfdb> sinais;
    // Millivolts, one vector per signal, at `frequencia`.
    std::vector<std::vector<float>> milivolts;
};

// Reads the header `caminhoHea` and every signal it lists.
RegistroWfdb LeRegistro(const std::string &caminhoHea);

// Sample numbers of the beat annotations of an .atr file, in file order.
std::vector<long> LeBatimentosAnotados(const std::string &caminhoAtr);

// The beat annotations with their codes (1 N, 5 V, 8 A, ... as the MIT format numbers them).
struct BatimentoAnotado {
    long amostra = 0;
    int codigo = 0;
};
std::vector<BatimentoAnotado> LeBatimentosComCodigo(const std::string &caminhoAtr);

} // namespace replay
