// A passagem pelo arquivo: roda as etapas em ordem, bloco a bloco. O
// leitor traz um bloco (1), que a varredura marca, trecho a trecho (2), na
// linha de execucao que o leu; depois, trecho a trecho, as linhas que cada
// um completa sao cortadas (3) e ecoadas (4) na saida (5); no fim, as
// contagens saem das somas e das correcoes. O relatorio (6) fica para main.
#pragma once

#include "1_leitor.h"
#include "5_saida.h"
#include "estatistica.h"
#include "nucleos/lista.h"

// Le nome_arq inteiro, ecoando cada linha em s precedida do tamanho menos
// um, e deixa em est as contagens e a media. Devolve 0, ou 1 se o arquivo
// nao abriu, uma leitura falhou ou a escrita falhou (a mensagem ja saiu em
// stderr, e o eco do que foi lido ja saiu). ler e n so mudam nos testes:
// nulos querem dizer ler_bloco e o nucleo escolhido para esta CPU.
int analisar_texto(const char *nome_arq, estatistica *est, saida *s,
                   funcao_leitura ler = nullptr, const nucleo *n = nullptr);

// A passagem sobre um fluxo ja aberto, ecoando em s com o nucleo n; nome_arq
// so entra nas mensagens. Para os testes e o fuzzer.
int percorrer(fluxo *f, saida *s, const nucleo *n, const char *nome_arq, estatistica *est);
