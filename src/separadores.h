// Os dez separadores de palavra, na ordem em que a varredura os testa e o
// relatorio os imprime: a unica fonte dos bytes e da ordem. Quem conta um
// separador (o registro, o relatorio, os nucleos) o pega pelo indice nesta
// lista, e o que depende da ordem diz isso num static_assert.
//
// Tudo static ou constexpr, sem templates da biblioteca: os nucleos usam
// isto, e uma copia compilada com AVX2 nao pode ser a que o resto do
// programa chama.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bits.h"

inline constexpr char SEPARADORES[] = {' ', '.', ',', ';', ':', '!', '?', '"', '(', ')'};

constexpr std::size_t NUM_SEPARADORES = sizeof SEPARADORES;

// A classe de cada byte: o indice do seu separador na lista, ou PALAVRA
// para um byte de palavra.
constexpr std::uint8_t PALAVRA = NUM_SEPARADORES;
constexpr std::uint8_t ESPACO = 0;
static_assert(SEPARADORES[ESPACO] == ' ');

struct tabela_classes {
    std::uint8_t de[256];
};

constexpr tabela_classes montar_classes() {
    tabela_classes c{};
    for (std::uint8_t &k : c.de) {
        // cppcheck-suppress useStlAlgorithm
        k = PALAVRA;
    }
    for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
        c.de[static_cast<unsigned char>(SEPARADORES[k])] = static_cast<std::uint8_t>(k);
    }
    return c;
}

inline constexpr tabela_classes CLASSES = montar_classes();

static constexpr std::uint8_t classe(char c) {
    return CLASSES.de[static_cast<unsigned char>(c)];
}

static constexpr bool e_separador(char c) {
    return classe(c) != PALAVRA;
}

// Uma tabela com um valor por separador, pelo indice dele na lista,
// montada de pares (byte, valor): pelo byte, e nao pela posicao, para que a
// ordem da lista possa mudar sem que um separador fique com o valor de outro.
// Um byte que nao e separador, um repetido ou um que falta param a
// compilacao.
template <typename T>
struct por_separador {
    T de[NUM_SEPARADORES];
};

template <typename T>
struct valor_do_byte {
    char byte;
    T valor;
};

template <typename T, std::size_t n>
consteval por_separador<T> montar_por_separador(const valor_do_byte<T> (&pares)[n]) {
    static_assert(n == NUM_SEPARADORES, "um valor por separador");
    por_separador<T> t{};
    bool posto[NUM_SEPARADORES] = {};
    for (const valor_do_byte<T> &p : pares) {
        const std::uint8_t k = classe(p.byte);
        if (k == PALAVRA || posto[k]) {
            throw "byte que nao e separador, ou repetido";
        }
        t.de[k] = p.valor;
        posto[k] = true;
    }
    return t;
}

// Somas por separador, na ordem da lista.
struct contagem_separadores {
    std::uint64_t de[NUM_SEPARADORES];
    friend bool operator==(const contagem_separadores &, const contagem_separadores &) = default;
};

// Quem soma sinais um a um pela classe usa jogos de contadores alternados,
// para que sinais seguidos iguais nao esperem um pelo outro; a posicao a
// mais, a da classe PALAVRA, recebe os zeros de quem soma sem desvio.
constexpr unsigned JOGOS_DE_SINAIS = 4;
using sinais_em_jogos = std::uint64_t[JOGOS_DE_SINAIS][NUM_SEPARADORES + 1];
static_assert(PALAVRA == NUM_SEPARADORES, "a posicao a mais e a da classe PALAVRA");

// Quantos sinais de cada grupo se somam sem desvio; um grupo de prosa tem
// quase sempre ate quatro.
constexpr unsigned SINAIS_SEM_DESVIO = 4;

// 1 se x nao e zero, por conta e nao por comparacao, que o compilador
// tornaria um desvio.
static inline std::uint64_t nao_zero(std::uint64_t x) {
    return (x | (0 - x)) >> 63U;
}

// Soma em sinais[j % jogos][classe] cada sinal do grupo de 64 bytes marcado
// em quais. Um laco com uma volta por sinal erraria a previsao do seu fim
// quase a cada grupo: os primeiros sinais vao sem desvio, e um sinal que
// falta soma zero (a posicao dele, o bit 63 posto a mais, e um byte valido
// de ler, e pode ser de palavra: dai a posicao a mais).
[[gnu::always_inline]] static inline void somar_sinais(const char *grupo, std::uint64_t quais,
                                                       sinais_em_jogos &sinais) {
    constexpr std::uint64_t bit_63 = std::uint64_t{1} << 63U;
    for (unsigned j = 0; j < SINAIS_SEM_DESVIO; ++j) {
        sinais[j % JOGOS_DE_SINAIS][classe(grupo[zeros_a_direita(quais | bit_63)])] +=
            nao_zero(quais);
        quais &= quais - 1;
    }
    for (unsigned j = 0; quais != 0; ++j, quais &= quais - 1) {
        ++sinais[j % JOGOS_DE_SINAIS][classe(grupo[zeros_a_direita(quais)])];
    }
}

// Junta em s os jogos de sinais de somar_sinais e os espacos, contados a
// parte.
[[gnu::always_inline]] static inline void juntar_sinais(const sinais_em_jogos &sinais,
                                                        std::uint64_t espacos,
                                                        contagem_separadores *s) {
    s->de[ESPACO] += espacos;
    for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
        for (unsigned j = 0; j < JOGOS_DE_SINAIS; ++j) {
            // cppcheck-suppress useStlAlgorithm
            s->de[k] += sinais[j][k];
        }
    }
}
