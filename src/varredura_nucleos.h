// Os nucleos da varredura de bloco. Todos fazem exatamente o mesmo;
// varrer_bloco escolhe o melhor que a CPU roda. Ficam expostos para que os
// testes passem cada um pelos mesmos casos.
#pragma once

#include <cstddef>
#include <cstdint>

#include "varredura.h"

// contar_separadores_*: espacos e sinais de p[0, n), com seus passos,
// descontados do total de bytes de palavra (que fechar_linha soma).
// varrer_palavras_*: inicios de palavra e as janelas de NUL e de candidatas.

// Um byte por vez, em qualquer CPU.
void contar_separadores_portatil(const char *p, std::size_t n, estatistica *est);
void varrer_palavras_portatil(const char *p, std::size_t n, std::uint64_t posicao, continuacao *c,
                              estatistica *est);

#if defined(__x86_64__)
#define ESTATISTICA_X86 1
// Vetoriais: com SSE2, que todo x86-64 tem, e com AVX2.
void contar_separadores_sse2(const char *p, std::size_t n, estatistica *est);
void varrer_palavras_sse2(const char *p, std::size_t n, std::uint64_t posicao, continuacao *c,
                          estatistica *est);
void contar_separadores_avx2(const char *p, std::size_t n, estatistica *est);
void varrer_palavras_avx2(const char *p, std::size_t n, std::uint64_t posicao, continuacao *c,
                          estatistica *est);
// A posicao do primeiro '\n' de p[0, limite) (limite <= 320), ou limite.
// Le sempre 320 bytes a partir de p.
std::size_t achar_nl_sse2(const char *p, std::size_t limite);
std::size_t achar_nl_avx2(const char *p, std::size_t limite);
// AVX2 e as instrucoes de bits que o nucleo AVX2 usa.
bool cpu_tem_avx2() noexcept;
#endif

// Acrescenta [ini, fim) as janelas, juntando-a a ultima se elas se tocam (ou
// se nao ha mais lugar: examinar demais nao muda o resultado).
void abrir_janela(janelas *j, std::uint64_t ini, std::uint64_t fim);

// Uma palavra maior que a maior ate aqui cabe numa linha que passe por esta
// distancia de um bloco onde a varredura viu uma corrida longa.
constexpr std::uint64_t ALCANCE_CANDIDATA = 299;
