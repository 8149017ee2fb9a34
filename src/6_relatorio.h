// Etapa 6, o relatorio: uma linha vazia, as contagens, a media, a maior
// palavra e outra linha vazia, sempre nessa ordem, pela saida.
//
// Consome: o registro, depois da passagem.
// Produz: o texto do relatorio, no espaco que reserva na saida.
// Dono de: nada; o registro e de main.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "5_saida.h"
#include "estatistica.h"

// A linha do relatorio de cada separador, ate o numero, pelo indice dele em
// SEPARADORES (a ordem da lista e a do relatorio, nao a do registro).
inline constexpr valor_do_byte<const char *> ROTULOS_DOS_SEPARADORES[] = {
    {' ', "Numero de espacos = "},         {'.', "Numero de pontos = "},
    {',', "Numero de virgulas = "},        {';', "Numero de pontos virgulas = "},
    {':', "Numero de dois pontos = "},     {'!', "Numero de exclamacoes = "},
    {'?', "Numero de interrogacoes = "},   {'"', "Numero de aspas = "},
    {'(', "Numero de abre parenteses = "}, {')', "Numero de fecha parenteses = "},
};

inline constexpr por_separador<const char *> ROTULO_DO_SEPARADOR =
    montar_por_separador(ROTULOS_DOS_SEPARADORES);

// Uma linha "rotulo = numero" do relatorio.
struct linha_de_contagem {
    const char *rotulo;
    std::int64_t estatistica::*campo;
};

// As contagens, na ordem do relatorio: as linhas, os separadores (na ordem
// de SEPARADORES, nao na do registro), os passos e as palavras.
struct contagens_do_relatorio {
    linha_de_contagem de[1 + NUM_SEPARADORES + 2];
};

consteval contagens_do_relatorio montar_contagens() {
    contagens_do_relatorio c{};
    std::size_t i = 0;
    c.de[i++] = {"Numero de linhas = ", &estatistica::num_linhas};
    for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
        c.de[i++] = {ROTULO_DO_SEPARADOR.de[k], CAMPO_DO_SEPARADOR.de[k]};
    }
    c.de[i++] = {"Numero de caracteres = ", &estatistica::num_caracteres};
    c.de[i++] = {"Numero de palavras = ", &estatistica::num_palavras};
    return c;
}

inline constexpr contagens_do_relatorio CONTAGENS = montar_contagens();

// Cabe o relatorio inteiro com a maior palavra possivel: as duas linhas
// vazias, cada contagem, a media e a maior palavra, cada uma com o seu
// rotulo e o seu '\n'.
constexpr std::size_t MAX_LINHA_DE_CONTAGEM = 80; // rotulo, ate 20 digitos e o '\n'
constexpr std::size_t TAM_ROTULO = 32;            // o rotulo da media e o da palavra
constexpr std::size_t TAM_MEDIA = 64;             // o %f de um float, ate 39 digitos e 6 casas
constexpr std::size_t TAM_RELATORIO = 2048;
static_assert(TAM_RELATORIO >= 2 + std::size(CONTAGENS.de) * MAX_LINHA_DE_CONTAGEM + TAM_ROTULO +
                                   TAM_MEDIA + 1 + TAM_ROTULO + TAM_PALAVRA + 1);
static_assert(TAM_RELATORIO <= MAX_RESERVA, "o relatorio cabe numa reserva da saida");

// A media como o %f a imprime: seis casas, e "nan" sem sinal.
// buf precisa de TAM_MEDIA bytes; devolve o tamanho escrito.
std::size_t formatar_media(float media, char *buf);

// Monta o relatorio em buf (TAM_RELATORIO bytes); devolve o tamanho.
std::size_t formatar_relatorio(const estatistica *est, char *buf);

// Poe o relatorio na saida, depois do eco. Um erro de escrita fica com a
// saida, que o relata e o devolve em terminar_saida.
void imprimir_relatorio(const estatistica *est, saida *s);
