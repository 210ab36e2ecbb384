#pragma once
// Raised when a protocol is posted without its name, type or speed unit; the settings dialog
// shows its text. Any thread; the message is 8-bit (Windows-1252) text.

#include <exception>
#include <string>

class EChaveNaoEncontrada : public std::exception {
public:
    explicit EChaveNaoEncontrada(std::string mensagem) : mensagem_(std::move(mensagem)) {}
    EChaveNaoEncontrada(const EChaveNaoEncontrada &) = default;
    ~EChaveNaoEncontrada() override = default;
    const char *what() const noexcept override { return mensagem_.c_str(); }

private:
    std::string mensagem_;
};
