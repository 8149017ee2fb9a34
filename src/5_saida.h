// Etapa 5, a saida: o unico lugar que escreve na saida padrao.
//
// Consome: os bytes que o eco e o relatorio poem no espaco que reservam.
// Produz: escritas grandes na saida padrao, pela plataforma; o primeiro
//   erro de escrita, relatado uma vez so.
// Dono de: saida.
//
// Quem escreve pede espaco (reservar), escreve nele e diz ate onde escreveu
// (confirmar); no fim, terminar_saida. Sao tres buffers: quando um enche,
// ele vai para a fila da escrita de fundo da plataforma enquanto o eco enche
// o seguinte (num pipe ou num arquivo, escrever custa quase tanto quanto ler
// e contar o texto, e assim as duas coisas andam juntas); o eco so espera a
// escrita de um buffer quando volta a ele, dois buffers depois, e uma
// escrita mais lenta que o eco por um buffer nao o para. Em /dev/null
// escrever nao custa nada: ali o buffer cheio sai na hora, desta linha de
// execucao, decidido uma vez em iniciar_saida. Uma saida de ate TAM_SAIDA
// bytes sai inteira numa escrita so, no fim.
#pragma once

#include <cassert>
#include <cstddef>

#include "plataforma/plataforma.h"
#include "tamanhos.h"

// Quanto um buffer guarda antes de ir para a saida: uma saida ate este
// tamanho sai numa escrita so.
constexpr std::size_t TAM_SAIDA = std::size_t{256} * 1024;

// O maior espaco que se reserva de uma vez: o eco das linhas de um grupo.
// Cada buffer tem esse tanto a mais, e reservar so descarrega um buffer que
// ja passou de TAM_SAIDA: cada escrita leva de TAM_SAIDA a TAM_SAIDA mais
// uma reserva.
constexpr std::size_t MAX_RESERVA = MAX_ECO_GRUPO;
constexpr std::size_t CAPACIDADE_SAIDA = TAM_SAIDA + MAX_RESERVA;
static_assert(MAX_RESERVA >= MAX_ECO && MAX_RESERVA < TAM_SAIDA / 8,
              "um eco cabe numa reserva, e a reserva e pequena perto do buffer");

// Os tres buffers podem estar na escrita de fundo ao mesmo tempo: um sendo
// escrito, os outros na fila, para que a escrita passe de um ao outro sem
// esperar o eco.
constexpr unsigned NUM_BUFFERS_SAIDA = 3;
static_assert(MAX_ESCRITAS_NA_FILA >= NUM_BUFFERS_SAIDA);

struct saida {
    int fd;
    int erro; // errno da escrita que falhou; 0 enquanto nada falhou
    bool de_fundo;     // os buffers cheios vao para a escrita de fundo
    unsigned na_fila;  // buffers entregues a escrita de fundo e nao esperados
    std::size_t usados;
    unsigned atual; // o buffer que se enche agora
    char *dados;    // buffers[atual], que reservar usa a cada eco
    char buffers[NUM_BUFFERS_SAIDA][CAPACIDADE_SAIDA];
};

// Os buffers cheios vao para a linha de execucao da escrita?
inline bool escreve_no_fundo(const saida *s) {
    return s->de_fundo;
}

// Como os buffers cheios saem: como vale para fd (escrita_de_fundo_vale),
// ou, para os testes, sempre de um jeito.
enum class jeito_de_escrever { pelo_destino, de_fundo, na_hora };

void iniciar_saida(saida *s, int fd, jeito_de_escrever j = jeito_de_escrever::pelo_destino);

// Um espaco livre: pode-se escrever de p ate fim.
struct espaco_saida {
    char *p;
    char *fim;
};

// Manda o buffer cheio para a saida e passa ao seguinte. Devolve false se uma
// escrita falhou (o erro ja relatado).
bool descarregar_saida(saida *s);

// Um espaco de pelo menos n bytes (n <= MAX_RESERVA), ou p nulo se, para
// abrir espaco, foi preciso descarregar e a escrita falhou.
inline espaco_saida reservar(saida *s, [[maybe_unused]] std::size_t n) {
    assert(n <= MAX_RESERVA);
    // Ate TAM_SAIDA usados, a reserva a mais do buffer ainda cabe.
    if (s->usados > TAM_SAIDA && !descarregar_saida(s)) {
        return {nullptr, nullptr};
    }
    const espaco_saida e{s->dados + s->usados, s->dados + CAPACIDADE_SAIDA};
    assert(e.fim - e.p >= static_cast<std::ptrdiff_t>(n));
    return e;
}

// O que foi escrito no ultimo espaco reservado, ate 'ate', vale.
inline void confirmar(saida *s, const char *ate) {
    s->usados = static_cast<std::size_t>(ate - s->dados);
}

// Espera a escrita de fundo e escreve o que falta. Devolve true se nenhuma
// escrita falhou; num erro, ele ja foi relatado.
bool terminar_saida(saida *s);
