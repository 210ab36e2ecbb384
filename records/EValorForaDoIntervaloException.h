#pragma once
// Raised when a value read from an exam exchange file is out of range: an early end of the
// data, a table index that names no table. Any thread; the message is 8-bit (Windows-1252)
// text, owned by the exception.

#include <exception>
#include <string>
#include <utility>

class EValorForaDoIntervaloException : public std::exception {
public:
    EValorForaDoIntervaloException() = default;
    explicit EValorForaDoIntervaloException(std::string mensagem) : Mensagem(std::move(mensagem)) {}
    // The message, empty when there is none.
    const char *what() const noexcept override { return Mensagem.c_str(); }

private:
    std::string Mensagem;
};
