#pragma once
// The exceptions of the single-instance rule: a single-instance object is created once by its
// static CriaInstancia and reached through its static Instancia. Any thread; plain values.

#include <exception>
#include <string>
#include <utility>

// A second instance of a single-instance object was requested; the first one is unchanged.
class TImpossivelCriarDuplicata : public std::exception {
public:
    // message: 8-bit (Windows-1252) text.
    explicit TImpossivelCriarDuplicata(std::string message) : Mensagem(std::move(message)) {}
    // The message, empty when there is none; owned by the exception.
    const char *what() const noexcept override { return Mensagem.c_str(); }

private:
    std::string Mensagem;
};

// A single-instance object was asked for before it was created.
class TObjetoNaoInstanciado : public std::exception {
public:
    // message: 8-bit (Windows-1252) text.
    explicit TObjetoNaoInstanciado(std::string message) : Mensagem(std::move(message)) {}
    // The message, empty when there is none; owned by the exception.
    const char *what() const noexcept override { return Mensagem.c_str(); }

private:
    std::string Mensagem;
};
