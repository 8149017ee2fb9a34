// Os dez separadores de palavra, na ordem em que a varredura os testa e o
// relatorio os imprime. Tudo o que depende do conjunto sai desta tabela: a
// classificacao byte a byte, as constantes dos nucleos vetoriais e as
// linhas do relatorio.
#pragma once

#include <cstddef>
#include <cstdint>

#include "estatistica.h"

struct separador {
    char byte;
    const char *rotulo; // linha do relatorio, ate o numero
    std::int64_t estatistica::*campo;
};

inline constexpr separador SEPARADORES[] = {
    {' ', "Numero de espacos = ", &estatistica::num_espacos},
    {'.', "Numero de pontos = ", &estatistica::num_pontos_finais},
    {',', "Numero de virgulas = ", &estatistica::num_virgulas},
    {';', "Numero de pontos virgulas = ", &estatistica::num_ponto_virgulas},
    {':', "Numero de dois pontos = ", &estatistica::num_dois_pontos},
    {'!', "Numero de exclamacoes = ", &estatistica::num_exclamacoes},
    {'?', "Numero de interrogacoes = ", &estatistica::num_interrogacoes},
    {'"', "Numero de aspas = ", &estatistica::num_aspas},
    {'(', "Numero de abre parenteses = ", &estatistica::num_abr_paren},
    {')', "Numero de fecha parenteses = ", &estatistica::num_fecha_paren},
};

constexpr std::size_t NUM_SEPARADORES = sizeof SEPARADORES / sizeof SEPARADORES[0];

// A classe de cada byte: o indice do seu separador na tabela, ou
// NUM_SEPARADORES para um byte de palavra.
constexpr std::uint8_t PALAVRA = NUM_SEPARADORES;

// Arrays simples e funcoes static, sem templates da biblioteca: os nucleos
// usam isto, e uma copia compilada com AVX2 nao pode ser a que o resto do
// programa chama.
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
        c.de[static_cast<unsigned char>(SEPARADORES[k].byte)] = static_cast<std::uint8_t>(k);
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

// Somas por separador, na ordem da tabela.
struct contagem_separadores {
    std::uint64_t de[NUM_SEPARADORES];
    friend bool operator==(const contagem_separadores &, const contagem_separadores &) = default;
};
