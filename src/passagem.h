// A passagem pelo arquivo: cada bloco lido e varrido, cada linha cortada
// dele e corrigida, ecoada e contada, e no fim as contagens saem das somas.
#pragma once

#include "estatistica.h"
#include "1_leitor.h"
#include "nucleos/nucleos.h"
#include "5_saida.h"

// Le nome_arq inteiro, ecoando cada linha na saida padrao precedida do
// tamanho menos um, e deixa em est as contagens e a media. Devolve 0, ou 1
// se o arquivo nao abriu, uma leitura falhou ou a escrita falhou (a mensagem
// ja saiu em stderr). ler e n so mudam nos testes: nulos querem dizer ler_bloco
// e o nucleo escolhido para esta CPU.
int analisar_texto(const char *nome_arq, estatistica *est, funcao_leitura ler = nullptr,
                   const nucleo *n = nullptr);

// A passagem sobre um fluxo ja aberto, ecoando em s com o nucleo n; nome_arq
// so entra nas mensagens. Para os testes e o fuzzer.
int percorrer(fluxo *f, saida *s, const nucleo *n, const char *nome_arq, estatistica *est);
