// Leitor de linhas: le o arquivo em blocos e entrega uma linha por vez,
// cortada em pedacos de no maximo 299 bytes, com o '\n' guardado.
#pragma once

#include <cstddef>
#include <sys/types.h>

#include "estatistica.h"

// Maior pedaco que o leitor entrega, sem o NUL.
constexpr int MAX_PEDACO = TAM_LINHA - 1;

// Bytes legiveis garantidos depois do fim de cada pedaco entregue, para que
// a varredura vetorial possa ler blocos inteiros sem sair do buffer.
constexpr std::size_t FOLGA_LEITURA = 64;

constexpr std::size_t TAM_BLOCO = std::size_t{128} * 1024;

// Como o fluxo pede bytes ao sistema: read, a nao ser que um teste troque
// por uma que falha no meio do arquivo.
using funcao_leitura = ssize_t (*)(int fd, void *buf, std::size_t n);

struct fluxo {
    int fd;
    funcao_leitura ler;
    int erro;         // errno da leitura que falhou; 0 enquanto nada falhou
    bool fim_arquivo; // read ja devolveu 0
    bool cr_pendente; // o bloco terminou em CR: so o proximo byte diz se ele fica
    std::size_t ini;  // proximo byte ainda nao entregue
    std::size_t fim;  // fim dos bytes validos em dados
    // Sobra de uma linha incompleta + um bloco novo + folga.
    char dados[MAX_PEDACO + 1 + TAM_BLOCO + FOLGA_LEITURA];
};

// ler nulo quer dizer read.
void iniciar_fluxo(fluxo *f, int fd, funcao_leitura ler = nullptr);

// Entrega o proximo pedaco sem copia-lo: *linha aponta para dentro do bloco e
// vale ate a proxima chamada. Devolve o tamanho menos um, ou -1 no fim do
// arquivo ou num erro de leitura (f->erro diz qual).
int proxima_linha(fluxo *f, const char **linha);

// Como proxima_linha, mas copia o pedaco para linha (TAM_LINHA bytes) e o
// termina com NUL.
int ler_linha(fluxo *f, char *linha);

// Tira, no lugar, cada CR seguido de '\n'; devolve o novo tamanho.
std::size_t remover_cr(char *p, std::size_t n);
