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

// A mesma varredura sobre linha[0, n), parando antes se achar um NUL.
// Devolve onde parou: a posicao do primeiro NUL, ou n. Pode ler ate
// FOLGA_VARREDURA bytes depois de linha + n (o leitor garante essa folga),
// sem que eles mudem o resultado.
std::size_t processar_linha_rapida(const char *linha, std::size_t n, estatistica *est);

constexpr std::size_t FOLGA_VARREDURA = 64;
