// Nucleos vetoriais do x86-64, sem desvio por byte.
//
// Este arquivo e compilado duas vezes: uma com -mavx2 (e as instrucoes de
// bits), que define varrer_avx2, e outra so com o SSE2 de todo x86-64, que
// define varrer_sse2. Tudo aqui, menos essa funcao, tem ligacao interna, para que nenhum codigo compilado com
// AVX2 seja usado fora dele.
//
// classificar da as mascaras de 64 bytes que a parte comum dos nucleos
// consome e, nos grupos inteiros, com os mesmos vetores, soma em contadores
// de byte verticais quantas vezes cada um dos dez separadores aparece.
#include <cstdint>
#include <immintrin.h>

#include "nucleos/comum.h"
#include "nucleos/tabelas_nibble.h"

#define JUNTAR_(nome, sufixo) nome##_##sufixo
#define JUNTAR(nome, sufixo) JUNTAR_(nome, sufixo)
#define NOME(nome) JUNTAR(nome, SUFIXO)

namespace {

// Os contadores dos separadores vao em pares de vetores, um separador em
// cada nibble de cada byte (o nibble conta ate 15): SINAL_DO_NIBBLE diz qual
// separador soma no nibble baixo e qual no alto de cada par.
static_assert(NUM_SEPARADORES % 2 == 0);
constexpr std::size_t PARES = NUM_SEPARADORES / 2;

struct pares_de_sinais {
    std::size_t de[PARES][2];
};

#if defined(__AVX2__)

using vetor = __m256i;

vetor carregar(const char *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}
vetor zero() {
    return _mm256_setzero_si256();
}
vetor repetir(char c) {
    return _mm256_set1_epi8(c);
}
vetor iguais(vetor a, vetor b) {
    return _mm256_cmpeq_epi8(a, b);
}
vetor subtrair(vetor a, vetor b) {
    return _mm256_sub_epi8(a, b);
}
std::uint64_t bits(vetor v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}
vetor somar(vetor a, vetor b) {
    return _mm256_add_epi8(a, b);
}
vetor mascarar(vetor a, vetor b) {
    return _mm256_and_si256(a, b);
}
vetor deslocar4(vetor a) {
    return _mm256_srli_epi16(a, 4);
}
// Soma cada grupo de 8 bytes num inteiro de 64 bits.
vetor somar_grupos(vetor v) {
    return _mm256_sad_epu8(v, zero());
}
vetor somar64(vetor a, vetor b) {
    return _mm256_add_epi64(a, b);
}
std::uint64_t somar_lanes(vetor s) {
    const __m128i m = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    return static_cast<std::uint64_t>(
        _mm_cvtsi128_si64(_mm_add_epi64(m, _mm_unpackhi_epi64(m, m))));
}

// Os sinais das tabelas UM_BIT somam nos primeiros pares sem comparacao
// nenhuma, dois a dois na ordem da lista; o espaco e o ultimo separador, que
// as comparacoes ja dao, no ultimo par. A lista tem de ser: o espaco, os
// sinais de UM_BIT, o ultimo; e palavras_e_sinais desloca o um_bit quatro
// vezes, uma por par.
constexpr std::size_t ULTIMO = NUM_SEPARADORES - 1;
static_assert(PRIMEIRO_UM_BIT == ESPACO + 1 && PRIMEIRO_UM_BIT + SINAIS_UM_BIT == ULTIMO);
static_assert(SINAIS_UM_BIT / 2 + 1 == PARES && SINAIS_UM_BIT / 2 == 4);

consteval pares_de_sinais montar_pares() {
    pares_de_sinais p{};
    for (std::size_t j = 0; j < SINAIS_UM_BIT / 2; ++j) {
        p.de[j][0] = PRIMEIRO_UM_BIT + 2 * j;
        p.de[j][1] = PRIMEIRO_UM_BIT + 2 * j + 1;
    }
    p.de[PARES - 1][0] = ESPACO;
    p.de[PARES - 1][1] = ULTIMO;
    return p;
}

constexpr pares_de_sinais SINAL_DO_NIBBLE = montar_pares();

vetor tabela(const char (&t)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t)));
}

// Os bytes de palavra de x (0xFF onde x nao e separador) e, se contar, os
// separadores de x somados nos pares. espaco e a comparacao de x com o espaco.
[[gnu::always_inline]] inline vetor palavras_e_sinais(vetor x, vetor espaco, vetor (&par)[PARES],
                                                      bool contar) {
    const vetor nibble = repetir(0x0F);
    const vetor baixo = _mm256_shuffle_epi8(tabela(UM_BIT.baixo), mascarar(x, nibble));
    const vetor alto = _mm256_shuffle_epi8(tabela(UM_BIT.alto), mascarar(deslocar4(x), nibble));
    const vetor um_bit = mascarar(baixo, alto);
    const vetor ultimo = iguais(x, repetir(SEPARADORES[ULTIMO]));
    if (contar) {
        const vetor dois = repetir(0x11);
        par[0] = somar(par[0], mascarar(um_bit, dois));
        par[1] = somar(par[1], mascarar(_mm256_srli_epi16(um_bit, 1), dois));
        par[2] = somar(par[2], mascarar(_mm256_srli_epi16(um_bit, 2), dois));
        par[3] = somar(par[3], mascarar(_mm256_srli_epi16(um_bit, 3), dois));
        // A comparacao da -1 onde bate: subtrair soma um no nibble baixo.
        par[PARES - 1] = subtrair(par[PARES - 1], espaco);
        par[PARES - 1] = somar(par[PARES - 1], mascarar(ultimo, repetir(0x10)));
    }
    return iguais(_mm256_or_si256(_mm256_or_si256(um_bit, espaco), ultimo), zero());
}

#else

using vetor = __m128i;

vetor carregar(const char *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
vetor zero() {
    return _mm_setzero_si128();
}
vetor repetir(char c) {
    return _mm_set1_epi8(c);
}
vetor iguais(vetor a, vetor b) {
    return _mm_cmpeq_epi8(a, b);
}
vetor subtrair(vetor a, vetor b) {
    return _mm_sub_epi8(a, b);
}
std::uint64_t bits(vetor v) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
}
vetor somar(vetor a, vetor b) {
    return _mm_add_epi8(a, b);
}
vetor mascarar(vetor a, vetor b) {
    return _mm_and_si128(a, b);
}
vetor deslocar4(vetor a) {
    return _mm_srli_epi16(a, 4);
}
vetor somar_grupos(vetor v) {
    return _mm_sad_epu8(v, zero());
}
vetor somar64(vetor a, vetor b) {
    return _mm_add_epi64(a, b);
}
std::uint64_t somar_lanes(vetor s) {
    return static_cast<std::uint64_t>(
        _mm_cvtsi128_si64(_mm_add_epi64(s, _mm_unpackhi_epi64(s, s))));
}

// Os separadores na ordem da lista, dois a dois.
consteval pares_de_sinais montar_pares() {
    pares_de_sinais p{};
    for (std::size_t j = 0; j < PARES; ++j) {
        p.de[j][0] = 2 * j;
        p.de[j][1] = 2 * j + 1;
    }
    return p;
}

constexpr pares_de_sinais SINAL_DO_NIBBLE = montar_pares();

// SSE2 nao tem consulta a tabela por byte: compara com cada separador, e as
// mesmas comparacoes somam nos pares.
[[gnu::always_inline]] inline vetor palavras_e_sinais(vetor x, vetor /*espaco*/,
                                                      vetor (&par)[PARES], bool contar) {
    const vetor alto = repetir(0x10);
    vetor s = zero();
    for (std::size_t j = 0; j < PARES; ++j) {
        const vetor a = iguais(x, repetir(SEPARADORES[SINAL_DO_NIBBLE.de[j][0]]));
        const vetor b = iguais(x, repetir(SEPARADORES[SINAL_DO_NIBBLE.de[j][1]]));
        s = _mm_or_si128(s, _mm_or_si128(a, b));
        if (contar) {
            // A comparacao da -1 onde bate: subtrair soma um no nibble baixo.
            par[j] = somar(subtrair(par[j], a), mascarar(b, alto));
        }
    }
    return iguais(s, zero());
}

#endif

constexpr std::size_t LARGURA = sizeof(vetor);
constexpr std::size_t VETORES_POR_GRUPO = BYTES_POR_MARCA / LARGURA;
static_assert(VETORES_POR_GRUPO * LARGURA == BYTES_POR_MARCA);

// Um nibble conta ate 15.
constexpr std::size_t MAX_NIBBLE = 15;

// As somas dos separadores, feitas enquanto os grupos sao classificados,
// com os vetores ja carregados, nos pares de contadores de nibble; cinco
// vetores cabem nos registradores (dez nao cabiam). Antes que um nibble
// transborde, os nibbles vao para as somas de 64 bits.
struct somador {
    vetor par[PARES];
    unsigned vetores; // somados nos pares desde a ultima descarga
    vetor somas[NUM_SEPARADORES];
    contagem_separadores *total; // onde vao os bytes de grupos parciais
};

void descarregar(somador *sm) {
    const vetor nibble = repetir(0x0F);
    for (std::size_t j = 0; j < PARES; ++j) {
        vetor &baixo = sm->somas[SINAL_DO_NIBBLE.de[j][0]];
        vetor &alto = sm->somas[SINAL_DO_NIBBLE.de[j][1]];
        baixo = somar64(baixo, somar_grupos(mascarar(sm->par[j], nibble)));
        alto = somar64(alto, somar_grupos(mascarar(deslocar4(sm->par[j]), nibble)));
        sm->par[j] = zero();
    }
    sm->vetores = 0;
}

// Os grupos inteiros somam pelos vetores; um parcial, so com os bytes
// [lo, hi) validos, pela tabela.
[[gnu::always_inline]] inline classes_64 classificar(const char *p, unsigned lo, unsigned hi,
                                                     somador *sm) {
    classes_64 m{0, 0, 0, 0, 0};
    const bool inteiro = lo == 0 && hi == BYTES_POR_MARCA;
    for (std::size_t k = 0; k < VETORES_POR_GRUPO; ++k) {
        const vetor x = carregar(p + LARGURA * k);
        const vetor espaco = iguais(x, repetir(SEPARADORES[ESPACO]));
        m.nul |= bits(iguais(x, zero())) << (LARGURA * k);
        m.nl |= bits(iguais(x, repetir('\n'))) << (LARGURA * k);
        m.espaco |= bits(espaco) << (LARGURA * k);
        m.cr |= bits(iguais(x, repetir('\r'))) << (LARGURA * k);
        m.palavra |= bits(palavras_e_sinais(x, espaco, sm->par, inteiro)) << (LARGURA * k);
    }
    if (inteiro) {
        sm->vetores += VETORES_POR_GRUPO;
        if (sm->vetores + VETORES_POR_GRUPO > MAX_NIBBLE) {
            descarregar(sm);
        }
    } else {
        contar_um_a_um(p + lo, hi - lo, sm->total);
    }
    return m;
}
static_assert(VETORES_POR_GRUPO <= MAX_NIBBLE, "um grupo inteiro cabe nos nibbles");

} // namespace

void NOME(varrer)(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                  rastro_nucleo *r, somas_bloco *s, marcas_bloco *m) {
    somador sm{};
    sm.total = &s->separadores;
    varrer_grupos<somador, classificar>(dados, ini, fim, recorde, r, s, &sm, m);
    descarregar(&sm);
    for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
        s->separadores.de[k] += somar_lanes(sm.somas[k]);
    }
}

void NOME(contar_marcados)(const char *dados, const marcas_bloco *m, const grupo_marcado *lista,
                           std::size_t n, contagem_marcada *c) {
    contar_marcados_pelas_marcas(dados, m, lista, n, c);
}
