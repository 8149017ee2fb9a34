// Etapa 6, o relatorio: 17 escritas, sempre na mesma ordem, pela saida.
//
// Consome: o registro, depois da passagem.
// Produz: o texto do relatorio, no espaco que reserva na saida.
// Dono de: nada; o registro e de main.
#pragma once

#include <cstddef>
#include <iterator>

#include "5_saida.h"
#include "estatistica.h"

// A linha do relatorio de cada separador, ate o numero, na ordem de
// SEPARADORES, que e a do relatorio e nao a do registro.
inline constexpr const char *ROTULO_DO_SEPARADOR[] = {
    "Numero de espacos = ",           "Numero de pontos = ",
    "Numero de virgulas = ",          "Numero de pontos virgulas = ",
    "Numero de dois pontos = ",       "Numero de exclamacoes = ",
    "Numero de interrogacoes = ",     "Numero de aspas = ",
    "Numero de abre parenteses = ",   "Numero de fecha parenteses = ",
};
static_assert(std::size(ROTULO_DO_SEPARADOR) == NUM_SEPARADORES, "uma linha por separador");

// Cabe o relatorio inteiro com a maior palavra possivel.
constexpr std::size_t TAM_RELATORIO = 2048;
// Quinze linhas de texto e numero de ate 80 bytes cada, a media e a maior
// palavra.
static_assert(TAM_RELATORIO >= 15 * 80 + 64 + TAM_PALAVRA);
static_assert(TAM_RELATORIO <= TAM_SAIDA, "o relatorio cabe num buffer de saida");

// A media como o %f a imprime: seis casas, e "nan" sem sinal.
// buf precisa de 64 bytes; devolve o tamanho escrito.
std::size_t formatar_media(float media, char *buf);

// Monta o relatorio em buf (TAM_RELATORIO bytes); devolve o tamanho.
std::size_t formatar_relatorio(const estatistica *est, char *buf);

// Poe o relatorio na saida, depois do eco. Um erro de escrita fica com a
// saida, que o relata e o devolve em terminar_saida.
void imprimir_relatorio(const estatistica *est, saida *s);
