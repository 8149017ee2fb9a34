// Saida padrao com buffer proprio: os ecos das linhas sao juntados e escritos
// em blocos grandes, e cada erro de escrita e relatado uma vez so, na troca de
// buffer seguinte ou no fim.
//
// Sao dois buffers: enquanto um vai para a saida, pela escrita de fundo da
// plataforma, o eco enche o outro. Num pipe, escrever custa quase tanto
// quanto ler e contar o texto, e assim as duas coisas andam juntas.
#pragma once

#include <cstddef>

#include "plataforma/plataforma.h"
#include "tamanhos.h"

constexpr std::size_t TAM_SAIDA = std::size_t{256} * 1024;
static_assert(TAM_SAIDA > MAX_ECO, "um eco inteiro cabe no buffer vazio");

struct saida {
    int fd;
    int erro; // errno da escrita que falhou; 0 enquanto nada falhou
    bool escrevendo; // o outro buffer esta na escrita de fundo
    std::size_t usados;
    char *dados; // o buffer que o eco enche agora, um dos dois
    char buffers[2][TAM_SAIDA];
};

void iniciar_saida(saida *s, int fd);

// Manda o que esta no buffer para a saida e troca de buffer: o conteudo vai
// pela escrita de fundo, e o novo buffer fica vazio. Antes espera a escrita
// anterior, e devolve false se ela falhou (o erro ja relatado).
bool descarregar_saida(saida *s);

// Espera a escrita de fundo e escreve o que falta. Devolve false num erro,
// ja relatado.
bool terminar_saida(saida *s);

// Relata a falha de escrita na saida padrao em stderr.
void avisar_erro_escrita(int erro);
