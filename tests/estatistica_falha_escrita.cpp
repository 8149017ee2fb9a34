// Com o main do programa, o programa inteiro com uma saida padrao que falha
// uma vez so: a primeira escrita nela da EIO sem escrever nada, e as
// seguintes dao certo, como num disco cheio que logo volta a ter espaco.
// Mostra, de ponta a ponta, que nada sai depois do que faltou, mesmo quando o
// destino voltaria a aceitar.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> falhou{false};

} // namespace

// Esta definicao, no executavel, vem antes da da libc para as chamadas dele
// (as da escrita de fundo tambem); a escrita de verdade vai direto ao sistema.
extern "C" ssize_t write(int fd, const void *buf, std::size_t n) {
    if (fd == STDOUT_FILENO && !falhou.exchange(true)) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(syscall(SYS_write, fd, buf, n));
}
