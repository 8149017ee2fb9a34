// Saida padrao com buffer proprio: os ecos das linhas sao juntados e escritos
// em blocos grandes, e cada erro de escrita e relatado na hora.
#pragma once

#include <cstddef>

#include "plataforma.h"

constexpr std::size_t TAM_SAIDA = std::size_t{256} * 1024;

struct saida {
    int fd;
    int erro; // errno da escrita que falhou; 0 enquanto nada falhou
    std::size_t usados;
    char dados[TAM_SAIDA];
};

void iniciar_saida(saida *s, int fd);

// Escreve tudo o que esta no buffer. Devolve false num erro, ja relatado.
bool descarregar_saida(saida *s);

// Garante n bytes livres (n <= TAM_SAIDA) e devolve onde escreve-los, ou
// nullptr se a escrita falhou. Quem escreve soma o que usou a s->usados.
inline char *reservar_saida(saida *s, std::size_t n) {
    if (TAM_SAIDA - s->usados < n && !descarregar_saida(s)) {
        return nullptr;
    }
    return s->dados + s->usados;
}

// Relata a falha de escrita na saida padrao em stderr.
void avisar_erro_escrita(int erro);
