// Saida padrao com buffer proprio: os ecos das linhas sao juntados e escritos
// em blocos grandes, e cada erro de escrita e relatado na hora.
#pragma once

#include <cstddef>

#include "plataforma.h"
#include "tamanhos.h"

constexpr std::size_t TAM_SAIDA = std::size_t{256} * 1024;
static_assert(TAM_SAIDA > MAX_ECO, "um eco inteiro cabe no buffer vazio");

struct saida {
    int fd;
    int erro; // errno da escrita que falhou; 0 enquanto nada falhou
    std::size_t usados;
    char dados[TAM_SAIDA];
};

void iniciar_saida(saida *s, int fd);

// Escreve tudo o que esta no buffer. Devolve false num erro, ja relatado.
bool descarregar_saida(saida *s);

// Relata a falha de escrita na saida padrao em stderr.
void avisar_erro_escrita(int erro);
