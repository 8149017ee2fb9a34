// O relatorio final: 17 escritas, sempre na mesma ordem.
#pragma once

#include <cstddef>

#include "estatistica.h"

// Cabe o relatorio inteiro com a maior palavra possivel.
constexpr std::size_t TAM_RELATORIO = 2048;
// Quinze linhas de texto e numero de ate 80 bytes cada, a media e a maior
// palavra.
static_assert(TAM_RELATORIO >= 15 * 80 + 64 + TAM_PALAVRA);

// A media como o %f a imprime: seis casas, e "nan" sem sinal.
// buf precisa de 64 bytes; devolve o tamanho escrito.
std::size_t formatar_media(float media, char *buf);

// Monta o relatorio em buf (TAM_RELATORIO bytes); devolve o tamanho.
std::size_t formatar_relatorio(const estatistica *est, char *buf);

// Escreve o relatorio na saida padrao. Devolve 0, ou 1 num erro de escrita.
int imprimir_relatorio(const estatistica *est);
