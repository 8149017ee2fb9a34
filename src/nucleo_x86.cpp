// Nucleos vetoriais do x86-64, sem desvio por byte.
//
// Este arquivo e compilado duas vezes: uma com -mavx2 (e as instrucoes de
// bits), que define varrer_avx2, e outra so com o SSE2 de todo x86-64, que
// define varrer_sse2. Tudo aqui, menos essas funcoes, tem ligacao interna,
// para que nenhum codigo compilado com AVX2 seja usado fora dele.
//
// classificar da as mascaras de 64 bytes que a parte comum dos nucleos
// consome e, com os mesmos vetores, soma em contadores de byte verticais
// quantas vezes cada um dos dez separadores aparece.
#include <cstdint>
#include <immintrin.h>

#include "nucleo_comum.h"
#include "tabelas_nibble.h"

#define JUNTAR_(nome, sufixo) nome##_##sufixo
#define JUNTAR(nome, sufixo) JUNTAR_(nome, sufixo)
#define NOME(nome) JUNTAR(nome, SUFIXO)

namespace {

// Os contadores vao em pares, um separador em cada nibble.
static_assert(NUM_SEPARADORES % 2 == 0);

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

vetor nao_separador(vetor x) {
    const vetor por_baixo = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(NIBBLES.baixo)));
    const vetor por_alto = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(NIBBLES.alto)));
    const vetor nibble = repetir(0x0F);
    const vetor baixo = _mm256_shuffle_epi8(por_baixo, mascarar(x, nibble));
    const vetor alto = _mm256_shuffle_epi8(por_alto, mascarar(deslocar4(x), nibble));
    return iguais(mascarar(baixo, alto), zero());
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

// SSE2 nao tem consulta a tabela por byte: compara com cada separador.
vetor nao_separador(vetor x) {
    vetor s = zero();
    for (const separador &sep : SEPARADORES) {
        s = _mm_or_si128(s, iguais(x, repetir(sep.byte)));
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
// com os vetores ja carregados. Dois separadores por vetor de contadores: o
// primeiro no nibble baixo de cada byte, o segundo no alto. Cinco vetores
// cabem nos registradores (dez nao cabiam), e antes que um nibble
// transborde os nibbles vao para as somas de 64 bits.
struct somador {
    vetor par[NUM_SEPARADORES / 2];
    unsigned vetores; // somados nos pares desde a ultima descarga
    vetor somas[NUM_SEPARADORES];
    contagem_separadores *total; // onde vao os bytes de grupos parciais
};

void descarregar(somador *sm) {
    const vetor nibble = repetir(0x0F);
    for (std::size_t k = 0; k < NUM_SEPARADORES / 2; ++k) {
        sm->somas[2 * k] = somar64(sm->somas[2 * k], somar_grupos(mascarar(sm->par[k], nibble)));
        sm->somas[2 * k + 1] = somar64(sm->somas[2 * k + 1],
                                       somar_grupos(mascarar(deslocar4(sm->par[k]), nibble)));
        sm->par[k] = zero();
    }
    sm->vetores = 0;
}

// Os grupos inteiros somam pelos vetores; um parcial, so com os bytes
// [lo, hi) validos, pela tabela.
[[gnu::always_inline]] inline classes_64 classificar(const char *p, unsigned lo, unsigned hi,
                                                     somador *sm) {
    classes_64 m{0, 0, 0, 0, 0};
    const bool inteiro = lo == 0 && hi == BYTES_POR_MARCA;
    const vetor alto = repetir(0x10);
    for (std::size_t k = 0; k < VETORES_POR_GRUPO; ++k) {
        const vetor x = carregar(p + LARGURA * k);
        m.nul |= bits(iguais(x, zero())) << (LARGURA * k);
        m.nl |= bits(iguais(x, repetir('\n'))) << (LARGURA * k);
        m.espaco |= bits(iguais(x, repetir(' '))) << (LARGURA * k);
        m.cr |= bits(iguais(x, repetir('\r'))) << (LARGURA * k);
        m.palavra |= bits(nao_separador(x)) << (LARGURA * k);
        if (inteiro) {
            for (std::size_t j = 0; j < NUM_SEPARADORES / 2; ++j) {
                // A comparacao da -1 onde bate: subtrair soma um no nibble baixo.
                sm->par[j] = subtrair(sm->par[j], iguais(x, repetir(SEPARADORES[2 * j].byte)));
                sm->par[j] = somar(
                    sm->par[j], mascarar(iguais(x, repetir(SEPARADORES[2 * j + 1].byte)), alto));
            }
        }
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
