// Os dez separadores de palavra, na ordem em que a varredura os testa e o
// relatorio os imprime. Tudo o que depende do conjunto sai desta tabela: a
// classificacao byte a byte, as constantes dos nucleos vetoriais e as
// linhas do relatorio.
#pragma once

#include <array>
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

constexpr std::size_t NUM_SEPARADORES = std::size(SEPARADORES);

// A classe de cada byte: o indice do seu separador na tabela, ou
// NUM_SEPARADORES para um byte de palavra.
constexpr std::uint8_t PALAVRA = NUM_SEPARADORES;

constexpr std::array<std::uint8_t, 256> montar_classes() {
    std::array<std::uint8_t, 256> c{};
    c.fill(PALAVRA);
    for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
        c[static_cast<unsigned char>(SEPARADORES[k].byte)] = static_cast<std::uint8_t>(k);
    }
    return c;
}

inline constexpr std::array<std::uint8_t, 256> CLASSES = montar_classes();

constexpr std::uint8_t classe(char c) {
    return CLASSES[static_cast<unsigned char>(c)];
}

constexpr bool e_separador(char c) {
    return classe(c) != PALAVRA;
}

// Somas por separador, na ordem da tabela.
using contagem_separadores = std::array<std::uint64_t, NUM_SEPARADORES>;
