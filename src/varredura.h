// Varredura de uma linha: conta espacos e pontuacao, corta o resto em
// palavras e atualiza o registro no lugar.
#pragma once

#include <cstddef>

#include "estatistica.h"

// 1 para os nove sinais de pontuacao contados, 0 para qualquer outro byte.
int pontuacao(char c);

// A varredura de referencia, um byte por vez, ate o NUL da linha. Ela define
// o comportamento; a rapida tem de dar sempre o mesmo resultado.
void processar_linha(const char *linha, estatistica *est);

// A varredura rapida faz o mesmo em duas partes, para que a primeira possa
// correr sobre um bloco inteiro do arquivo de uma vez, e nao linha a linha.
//
// contar_separadores conta os espacos e os sinais de p[0, n), com passos e
// descontando-os do total de bytes de palavra; varrer_palavras conta as
// palavras de uma linha, soma seus bytes ao total e acha a maior. Se a
// linha tem um NUL, varrer_palavras para nele e desconta os separadores que
// contar_separadores achou depois dele. Devolve onde parou: a posicao do
// primeiro NUL, ou n. Pode ler ate FOLGA_VARREDURA bytes alem de linha + n
// (o leitor garante essa folga), sem que eles mudem o resultado.
//
// Passar cada byte das linhas uma vez pela primeira e cada linha pela
// segunda da o mesmo registro que processar_linha em cada linha; so os
// valores no meio do caminho diferem.
void contar_separadores(const char *p, std::size_t n, estatistica *est);
std::size_t varrer_palavras(const char *linha, std::size_t n, estatistica *est);

// As duas partes sobre uma linha so: a varredura rapida de linha[0, n).
std::size_t processar_linha_rapida(const char *linha, std::size_t n, estatistica *est);

constexpr std::size_t FOLGA_VARREDURA = 64;
