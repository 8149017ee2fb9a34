#include "saida.h"

#include <cstdio>
#include <cstring>

void iniciar_saida(saida *s, int fd) {
    // Um pipe maior deixa quem le a saida trabalhar junto com o programa.
    pedir_buffer_de_pipe(fd);
    s->fd = fd;
    s->erro = 0;
    s->usados = 0;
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
