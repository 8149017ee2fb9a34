// O nucleo vetorial do aarch64, com o NEON que todo aarch64 tem, sem desvio
// por byte.
//
// classificar da as mascaras de 64 bytes que a parte comum dos nucleos
// consome: comparacoes e a consulta por nibble (vqtbl1q_u8) em quatro
// vetores de 16 bytes; o NEON nao tem movemask, e cada comparacao vira um
// bit por byte pelos pesos 1, 2, ..., 128 somados em pares (vpaddq_u8).
// Nos grupos inteiros, os mesmos vetores somam em contadores de byte
// verticais quantas vezes cada um dos dez separadores aparece.
#include <arm_neon.h>
#include <bit>
#include <cstdint>

#include "nucleos/comum.h"
#include "nucleos/tabelas_nibble.h"

// Os bytes de um vetor lido como inteiros de 64 bits so dao o byte 0 no bit
// 0 no aarch64 little-endian; o CMake so compila este nucleo para ele.
static_assert(std::endian::native == std::endian::little,
              "as mascaras do NEON supoem o aarch64 little-endian");

namespace {

using vetor = uint8x16_t;

constexpr std::size_t LARGURA = sizeof(vetor);
constexpr std::size_t VETORES_POR_GRUPO = BYTES_POR_MARCA / LARGURA;
static_assert(VETORES_POR_GRUPO == 4, "as somas em pares juntam quatro vetores");

vetor carregar(const char *p) {
    return vld1q_u8(reinterpret_cast<const std::uint8_t *>(p));
}

vetor repetir(char c) {
    return vdupq_n_u8(static_cast<std::uint8_t>(c));
}

// O peso de cada byte na sua metade de 8: somados os de uma metade, cada
// byte comparado da um bit, na ordem.
struct pesos {
    std::uint8_t de[LARGURA];
};

consteval pesos montar_pesos() {
    pesos p{};
    for (std::size_t i = 0; i < LARGURA; ++i) {
        p.de[i] = static_cast<std::uint8_t>(1U << (i % 8));
    }
    return p;
}

constexpr pesos PESOS = montar_pesos();

// Os quatro vetores de comparacao (0xFF ou 0 por byte) de um grupo, com os
// pesos, somados em pares duas vezes: o byte i do resultado e o nibble de
// bits do vetor i / 4, bytes 4(i % 4) .. 4(i % 4) + 3.
vetor juntar(const vetor (&v)[VETORES_POR_GRUPO]) {
    const vetor peso = vld1q_u8(PESOS.de);
    const vetor v01 = vpaddq_u8(vandq_u8(v[0], peso), vandq_u8(v[1], peso));
    const vetor v23 = vpaddq_u8(vandq_u8(v[2], peso), vandq_u8(v[3], peso));
    return vpaddq_u8(v01, v23);
}

// A ultima soma em pares junta duas classes: os 8 primeiros bytes sao a
// mascara de a, o byte 0 no bit 0, e os 8 seguintes a de b.
void mascaras(const vetor (&a)[VETORES_POR_GRUPO], const vetor (&b)[VETORES_POR_GRUPO],
              std::uint64_t *ma, std::uint64_t *mb) {
    const uint64x2_t m = vreinterpretq_u64_u8(vpaddq_u8(juntar(a), juntar(b)));
    *ma = vgetq_lane_u64(m, 0);
    *mb = vgetq_lane_u64(m, 1);
}

[[gnu::always_inline]] inline classes_64 classificar(const char *p) {
    const vetor por_baixo = vld1q_u8(reinterpret_cast<const std::uint8_t *>(NIBBLES.baixo));
    const vetor por_alto = vld1q_u8(reinterpret_cast<const std::uint8_t *>(NIBBLES.alto));
    vetor nl[VETORES_POR_GRUPO];
    vetor nul[VETORES_POR_GRUPO];
    vetor espaco[VETORES_POR_GRUPO];
    vetor palavra[VETORES_POR_GRUPO];
    vetor cr[VETORES_POR_GRUPO];
    for (std::size_t k = 0; k < VETORES_POR_GRUPO; ++k) {
        const vetor x = carregar(p + LARGURA * k);
        nl[k] = vceqq_u8(x, repetir('\n'));
        cr[k] = vceqq_u8(x, repetir('\r'));
        nul[k] = vceqzq_u8(x);
        espaco[k] = vceqq_u8(x, repetir(SEPARADORES[ESPACO]));
        // Indice fora de 0..15 daria zero na consulta; os dois estao dentro.
        const vetor baixo = vqtbl1q_u8(por_baixo, vandq_u8(x, vdupq_n_u8(0x0F)));
        const vetor alto = vqtbl1q_u8(por_alto, vshrq_n_u8(x, 4));
        palavra[k] = vceqzq_u8(vandq_u8(baixo, alto));
    }
    classes_64 c{0, 0, 0, 0, 0};
    mascaras(nl, nul, &c.nl, &c.nul);
    mascaras(espaco, palavra, &c.espaco, &c.palavra);
    std::uint64_t repetido = 0;
    mascaras(cr, cr, &c.cr, &repetido);
    return c;
}

// Um contador de byte conta ate 255.
constexpr std::size_t MAX_BYTE = 255;

// As somas dos separadores, feitas enquanto os grupos sao classificados,
// com os vetores ja carregados: um vetor de contadores de byte por
// separador. Com os dez separadores repetidos sao vinte vetores, que cabem
// nos 32 registradores do NEON. Antes que um byte transborde, os contadores
// vao para as somas de 64 bits.
struct somador {
    vetor conta[NUM_SEPARADORES];
    unsigned vetores; // somados nos contadores desde a ultima descarga
    contagem_separadores *total;
};

void descarregar(somador *sm) {
    for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
        sm->total->de[k] += vaddlvq_u8(sm->conta[k]);
        sm->conta[k] = vdupq_n_u8(0);
    }
    sm->vetores = 0;
}

// Os grupos inteiros somam pelos vetores; um parcial, so com os bytes
// [lo, hi) validos, pela tabela.
[[gnu::always_inline]] inline classes_64 classificar_grupo(const char *p, unsigned lo,
                                                           unsigned hi, somador *sm) {
    if (lo != 0 || hi != BYTES_POR_MARCA) {
        contar_um_a_um(p + lo, hi - lo, sm->total);
        return classificar(p);
    }
    for (std::size_t j = 0; j < VETORES_POR_GRUPO; ++j) {
        const vetor x = carregar(p + LARGURA * j);
        for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
            // A comparacao da 0xFF onde bate: subtrair soma um.
            sm->conta[k] = vsubq_u8(sm->conta[k], vceqq_u8(x, repetir(SEPARADORES[k])));
        }
    }
    sm->vetores += VETORES_POR_GRUPO;
    if (sm->vetores + VETORES_POR_GRUPO > MAX_BYTE) {
        descarregar(sm);
    }
    return classificar(p);
}
static_assert(VETORES_POR_GRUPO <= MAX_BYTE, "um grupo inteiro cabe nos contadores");

} // namespace

void varrer_neon(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                 rastro_nucleo *r, somas_bloco *s, marcas_bloco *m) {
    somador sm{};
    sm.total = &s->separadores;
    varrer_grupos<somador, classificar_grupo>(dados, ini, fim, recorde, r, s, &sm, m);
    descarregar(&sm);
}

void contar_marcados_neon(const char *dados, const marcas_bloco *m, const grupo_marcado *lista,
                          std::size_t n, contagem_marcada *c) {
    contar_marcados_pelas_marcas(dados, m, lista, n, c);
}
