// Etapa 1, o leitor: le o arquivo em blocos grandes num buffer fixo.
//
// Consome: o arquivo aberto, pela leitura da plataforma (ou a de um teste).
// Produz: a cada encher, um bloco_lido: os bytes validos do buffer, onde
//   comecam os novos e quanto os antigos andaram para tras.
// Dono de: fluxo.
//
// O leitor nao sabe onde as linhas estao. Antes de cada leitura ele guarda,
// do que ja estava no buffer, os ultimos MAX_NAO_ENTREGUE bytes com o
// comeco do seu grupo de 64: a etapa das linhas entrega todo pedaco assim
// que ele fica completo, entao a linha ainda sem fim nunca passa disso. Os bytes
// ficam como chegaram do disco: nada e trocado, nem o CR de um CR LF.
//
// Sao tres buffers. Depois de uma leitura cheia, as duas seguintes ja
// comecam no fundo, cada uma no buffer seguinte, logo depois de onde a
// sobra vai ficar (que so depende de onde os bytes validos terminam, e
// depois de leituras cheias se sabe onde): enquanto a varredura e o eco
// trabalham neste, a leitura nao para entre um bloco e o outro esperando
// que eles acabem. A segunda so e feita se a primeira encheu o bloco; o
// proximo encher so copia a sobra para o buffer seguinte e espera a leitura
// dele. Uma leitura curta (o fim de um arquivo pequeno) nao adianta nada:
// assim um texto pequeno nunca cria a linha de execucao da leitura.
#pragma once

#include <cstddef>

#include "plataforma/plataforma.h"
#include "tamanhos.h"

constexpr unsigned NUM_BUFFERS_LEITURA = 3;
// O buffer atual e os que as leituras adiantadas enchem.
constexpr unsigned MAX_ADIANTADAS = NUM_BUFFERS_LEITURA - 1;
static_assert(MAX_ADIANTADAS <= MAX_LEITURAS_NA_FILA,
              "cada leitura adiantada e uma leitura de fundo na fila");

struct fluxo {
    int fd;
    funcao_leitura ler;
    int erro;         // errno da leitura que falhou; 0 enquanto nada falhou
    bool fim_arquivo; // a leitura ja devolveu 0
    std::size_t fim;  // fim dos bytes validos, no buffer atual
    unsigned atual;   // o buffer com o bloco atual
    // As leituras de fundo comecadas e nao esperadas: a k-esima enche o
    // buffer atual + k.
    unsigned adiantadas;
    unsigned zerados; // os buffers [0, zerados) ja foram zerados
    alignas(BYTES_POR_MARCA) char dados[NUM_BUFFERS_LEITURA][TAM_DADOS];
};

// O que encher deixou no buffer. Os bytes [0, novos) vieram do bloco
// anterior, deslocados bytes para tras (um multiplo de 64, para que as
// marcas andem junto); [novos, fim) sao os que a leitura trouxe agora.
struct bloco_lido {
    const char *dados;
    std::size_t novos;
    std::size_t fim;
    std::size_t deslocados;
    // Nada mais vira: o arquivo acabou, ou a leitura falhou (erro com o errno).
    bool acabou;
    int erro;
};

// ler nulo quer dizer ler_bloco.
void iniciar_fluxo(fluxo *f, int fd, funcao_leitura ler = nullptr);

// Guarda a sobra no inicio do buffer e le mais um bloco depois dela.
bloco_lido encher(fluxo *f);

// Espera as leituras de fundo, se houver: depois disso nada mais le o
// arquivo nem escreve nos buffers, e ele pode ser fechado.
void soltar_fluxo(fluxo *f);
