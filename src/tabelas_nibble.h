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
    for (const separador &s : SEPARADORES) {
        const auto b = static_cast<unsigned char>(s.byte);
        t.baixo[b & 0xFU] = static_cast<char>(t.baixo[b & 0xFU] | (1 << ((b >> 4U) - 2)));
        t.alto[b >> 4U] = static_cast<char>(1 << ((b >> 4U) - 2));
    }
    return t;
}

inline constexpr tabelas_nibble NIBBLES = montar_nibbles();

consteval bool separadores_entre_20_e_3f() {
    for (const separador &s : SEPARADORES) { // NOLINT(readability-use-anyofallof)
        // cppcheck-suppress useStlAlgorithm
        if (s.byte < 0x20 || s.byte > 0x3F) {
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
