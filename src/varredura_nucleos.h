// Os nucleos da varredura rapida. Todos fazem exatamente o que
// contar_separadores e varrer_palavras prometem; elas escolhem o melhor que
// a CPU roda. Ficam expostos para que os testes passem cada um pelos mesmos
// casos.
#pragma once

#include <cstddef>

#include "estatistica.h"

// Um byte por vez, em qualquer CPU.
void contar_separadores_portatil(const char *p, std::size_t n, estatistica *est);
std::size_t varrer_palavras_portatil(const char *linha, std::size_t n, estatistica *est);

#if defined(__x86_64__)
#define ESTATISTICA_X86 1
// Vetoriais: com SSE2, que todo x86-64 tem, e com AVX2.
void contar_separadores_sse2(const char *p, std::size_t n, estatistica *est);
std::size_t varrer_palavras_sse2(const char *linha, std::size_t n, estatistica *est);
void contar_separadores_avx2(const char *p, std::size_t n, estatistica *est);
std::size_t varrer_palavras_avx2(const char *linha, std::size_t n, estatistica *est);
// AVX2 e as instrucoes de bits que o nucleo AVX2 usa.
bool cpu_tem_avx2();
#endif

// Soma (sinal 1) ou tira (sinal -1) os separadores de p[0, n), um byte por
// vez, com os mesmos efeitos no registro que contar_separadores.
void somar_separadores(const char *p, std::size_t n, int sinal, estatistica *est);

// Acha, em linha[0, n) sem NUL, as palavras maiores que a maior ate aqui e
// guarda a primeira delas que for a mais longa. Os nucleos vetoriais so a
// chamam quando ja sabem que ha uma: no maximo uma vez por aumento do recorde.
void examinar_maior(const char *linha, std::size_t n, estatistica *est);
