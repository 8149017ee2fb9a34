// O registro de uma execucao: todos os numeros do relatorio vivem aqui,
// do momento em que main o zera ate o relatorio ser impresso.
#pragma once

#include <cstdint>

#include "separadores.h"
#include "tamanhos.h"

struct estatistica_texto {
    // Contadores de 64 bits: arquivos grandes nao dao a volta.
    std::int64_t num_espacos;
    std::int64_t num_pontos_finais;
    std::int64_t num_virgulas;
    std::int64_t num_ponto_virgulas;
    std::int64_t num_dois_pontos;
    std::int64_t num_exclamacoes;
    std::int64_t num_interrogacoes;
    std::int64_t num_abr_paren;
    std::int64_t num_fecha_paren;
    std::int64_t num_aspas;
    std::int64_t num_caracteres; // passos da varredura, nao bytes: uma palavra conta 1
    std::int64_t num_palavras;
    std::int64_t num_linhas;
    // Soma exata dos tamanhos das palavras; a media so e calculada no fim.
    std::int64_t tam_total_palavras;
    float tam_medio_palavras;
    // Tamanho de maior_palavra, guardado para nao medi-la a cada palavra.
    std::int64_t tam_maior_palavra;
    char maior_palavra[TAM_PALAVRA];
};

using estatistica = estatistica_texto;

// O campo que conta cada separador, pelo indice dele em SEPARADORES.
inline constexpr valor_do_byte<std::int64_t estatistica::*> CAMPOS_DOS_SEPARADORES[] = {
    {' ', &estatistica::num_espacos},       {'.', &estatistica::num_pontos_finais},
    {',', &estatistica::num_virgulas},      {';', &estatistica::num_ponto_virgulas},
    {':', &estatistica::num_dois_pontos},   {'!', &estatistica::num_exclamacoes},
    {'?', &estatistica::num_interrogacoes}, {'"', &estatistica::num_aspas},
    {'(', &estatistica::num_abr_paren},     {')', &estatistica::num_fecha_paren},
};

inline constexpr por_separador<std::int64_t estatistica::*> CAMPO_DO_SEPARADOR =
    montar_por_separador(CAMPOS_DOS_SEPARADORES);

void zerar_estatistica(estatistica *est);

// Troca o total pela media, em precisao simples; sem palavras, NaN.
void calcular_media(estatistica *est);

// Guarda a palavra se for estritamente maior que a maior: no empate fica a
// primeira.
void comparar_maior(const char *palavra, std::size_t tam, estatistica *est);
