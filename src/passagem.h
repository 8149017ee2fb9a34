// A passagem pelo arquivo: cada linha do leitor e contada, varrida e ecoada.
#pragma once

#include "estatistica.h"
#include "leitor.h"

// Le nome_arq inteiro, ecoando cada linha na saida padrao precedida do
// resultado do leitor, e deixa em est as contagens e a media. Devolve 0, ou 1
// se o arquivo nao abriu, uma leitura falhou ou a escrita falhou (a mensagem
// ja saiu em stderr). ler so muda nos testes (veja iniciar_fluxo).
int analisar_texto(const char *nome_arq, estatistica *est, funcao_leitura ler = nullptr);
