// As tabelas de nibble dos nucleos vetoriais (x86 e NEON), tiradas da lista
// dos separadores e conferidas contra a tabela de classes na compilacao.
//
// Todos os separadores estao entre 0x20 e 0x3F: o nibble alto diz a linha
// da tabela ASCII (bit 1 para 0x2_, bit 2 para 0x3_) e o baixo diz quais
// colunas dela sao separadores. Um byte e separador quando
// baixo[b & 0xF] & alto[b >> 4] nao e zero.
#pragma once

#include "separadores.h"

struct tabelas_nibble {
    char baixo[16];
    char alto[16];
};

// consteval: so a compilacao roda estas funcoes, e nada delas vai para o
// codigo de um nucleo.
consteval tabelas_nibble montar_nibbles() {
    tabelas_nibble t{};
    for (const char s : SEPARADORES) {
        const auto b = static_cast<unsigned char>(s);
        t.baixo[b & 0xFU] = static_cast<char>(t.baixo[b & 0xFU] | (1 << ((b >> 4U) - 2)));
        t.alto[b >> 4U] = static_cast<char>(1 << ((b >> 4U) - 2));
    }
    return t;
}

inline constexpr tabelas_nibble NIBBLES = montar_nibbles();

consteval bool separadores_entre_20_e_3f() {
    for (const char s : SEPARADORES) { // NOLINT(readability-use-anyofallof)
        // cppcheck-suppress useStlAlgorithm
        if (s < 0x20 || s > 0x3F) {
            return false;
        }
    }
    return true;
}
static_assert(separadores_entre_20_e_3f(), "a consulta por nibble so ve as linhas 0x2_ e 0x3_");

consteval bool nibbles_dao_as_classes() {
    for (unsigned b = 0; b < 256; ++b) {
        const bool pela_tabela = (NIBBLES.baixo[b & 0xFU] & NIBBLES.alto[b >> 4U]) != 0;
        if (pela_tabela != e_separador(static_cast<char>(b))) {
            return false;
        }
    }
    return true;
}
static_assert(nibbles_dao_as_classes(), "as tabelas de nibble tem de dar as classes da lista");

// Para somar os separadores com os vetores: as tabelas UM_BIT dao, a cada
// um dos oito sinais SEPARADORES[1] a SEPARADORES[8], um bit so, e nada aos
// outros bytes. Os sinais vao em pares, no mesmo bit dos dois nibbles:
// SEPARADORES[1 + 2j] no bit j e SEPARADORES[2 + 2j] no bit j + 4, para que
// (m >> j) & 0x11 some um no nibble baixo ou no alto de um contador.
constexpr std::size_t PRIMEIRO_UM_BIT = 1;
constexpr std::size_t SINAIS_UM_BIT = 8;
static_assert(PRIMEIRO_UM_BIT + SINAIS_UM_BIT <= NUM_SEPARADORES);

consteval unsigned bit_do_sinal(std::size_t i) {
    const std::size_t j = (i - PRIMEIRO_UM_BIT) / 2;
    return static_cast<unsigned>(j + 4 * ((i - PRIMEIRO_UM_BIT) % 2));
}

consteval tabelas_nibble montar_um_bit() {
    tabelas_nibble t{};
    for (std::size_t i = PRIMEIRO_UM_BIT; i < PRIMEIRO_UM_BIT + SINAIS_UM_BIT; ++i) {
        const auto b = static_cast<unsigned char>(SEPARADORES[i]);
        const auto bit = static_cast<unsigned char>(1U << bit_do_sinal(i));
        t.baixo[b & 0xFU] = static_cast<char>(static_cast<unsigned char>(t.baixo[b & 0xFU]) | bit);
        t.alto[b >> 4U] = static_cast<char>(static_cast<unsigned char>(t.alto[b >> 4U]) | bit);
    }
    return t;
}

inline constexpr tabelas_nibble UM_BIT = montar_um_bit();

consteval bool um_bit_confere() {
    for (unsigned b = 0; b < 256; ++b) {
        const auto m = static_cast<unsigned char>(UM_BIT.baixo[b & 0xFU] & UM_BIT.alto[b >> 4U]);
        unsigned esperado = 0;
        for (std::size_t i = PRIMEIRO_UM_BIT; i < PRIMEIRO_UM_BIT + SINAIS_UM_BIT; ++i) {
            if (static_cast<unsigned char>(SEPARADORES[i]) == b) {
                esperado = 1U << bit_do_sinal(i);
            }
        }
        if (m != esperado) {
            return false;
        }
    }
    return true;
}
static_assert(um_bit_confere(), "as tabelas UM_BIT tem de dar um bit a cada sinal, e so a eles");
