#include "saida.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

void iniciar_saida(saida *s, int fd) {
    s->fd = fd;
    s->erro = 0;
    s->usados = 0;
}

int escrever_tudo(int fd, const char *p, std::size_t n) {
    while (n > 0) {
        const ssize_t escritos = write(fd, p, n);
        if (escritos < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Saida nao bloqueante herdada: espera caber, em vez de falhar.
                pollfd pfd{fd, POLLOUT, 0};
                poll(&pfd, 1, -1);
                continue;
            }
            return errno;
        }
        p += escritos;
        n -= static_cast<std::size_t>(escritos);
    }
    return 0;
}

void avisar_erro_escrita(int erro) {
    std::fprintf(stderr, "estatistica: erro ao escrever na saida padrao: %s\n",
                 std::strerror(erro));
}

bool descarregar_saida(saida *s) {
    if (s->erro != 0) {
        return false;
    }
    const int erro = escrever_tudo(s->fd, s->dados, s->usados);
    s->usados = 0;
    if (erro != 0) {
        s->erro = erro;
        avisar_erro_escrita(erro);
        return false;
    }
    return true;
}
