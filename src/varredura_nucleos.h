// Os nucleos da varredura rapida. Todos fazem exatamente o que
// processar_linha_rapida promete; ela escolhe o melhor que a CPU roda.
// Ficam expostos para que os testes passem cada um pelos mesmos casos.
#pragma once

#include <cstddef>

#include "estatistica.h"

// Um byte por vez, em qualquer CPU.
std::size_t varrer_portatil(const char *linha, std::size_t n, estatistica *est);

#if defined(__x86_64__)
#define ESTATISTICA_X86 1
// 64 bytes por vez: com SSE2, que todo x86-64 tem, e com AVX2.
std::size_t varrer_sse2(const char *linha, std::size_t n, estatistica *est);
std::size_t varrer_avx2(const char *linha, std::size_t n, estatistica *est);
// AVX2 e as instrucoes de bits que o nucleo AVX2 usa.
bool cpu_tem_avx2();
#endif

// Acha, em linha[0, n) sem NUL, as palavras maiores que a maior ate aqui e
// guarda a primeira delas que for a mais longa. Os nucleos vetoriais so a
// chamam quando ja sabem que ha uma: no maximo uma vez por aumento do recorde.
void examinar_maior(const char *linha, std::size_t n, estatistica *est);
