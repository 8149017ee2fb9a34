// Etapa 4, o eco e o registro: cada pedaco sai como "%d %s", o tamanho
// menos um e os bytes que a varredura viu, sem '\n' a mais; e os pedacos
// que tocam um grupo candidato sao examinados atras de uma palavra maior.
//
// Consome: os pedacos da etapa das linhas, os bytes do bloco_lido e, das
//   marcas da varredura, os grupos candidatos e os '\n' (o tamanho tipico
//   das linhas de um trecho).
// Produz: o eco, no espaco que reserva na saida; a maior palavra, no
//   registro.
// Dono de: nada; escreve no registro so a maior palavra.
#pragma once

#include <cassert>
#include <cstring>

#include "1_leitor.h"
#include "3_linhas.h"
#include "5_saida.h"
#include "estatistica.h"
#include "nucleos/nucleos.h"
#include "tamanhos.h"

// O numero do eco (o tamanho menos um) e o espaco, ja prontos para cada
// tamanho de pedaco. Oito bytes cada: o indice vira um deslocamento, sem
// multiplicar por cinco a cada linha.
struct alignas(8) prefixo {
    char texto[TAM_PREFIXO];
    unsigned char tam;
};

struct tabela_prefixos {
    prefixo de[MAX_PEDACO + 1]; // pelo tamanho entregue, de 1 a MAX_PEDACO
};

constexpr tabela_prefixos montar_prefixos() {
    tabela_prefixos t{};
    for (std::size_t tam = 1; tam <= MAX_PEDACO; ++tam) {
        const std::size_t n = tam - 1;
        prefixo &p = t.de[tam];
        std::size_t i = 0;
        if (n >= 100) {
            p.texto[i++] = static_cast<char>('0' + n / 100);
        }
        if (n >= 10) {
            p.texto[i++] = static_cast<char>('0' + n / 10 % 10);
        }
        p.texto[i++] = static_cast<char>('0' + n % 10);
        p.texto[i++] = ' ';
        p.tam = static_cast<unsigned char>(i);
    }
    return t;
}

inline constexpr tabela_prefixos PREFIXOS = montar_prefixos();

// Ecoa em destino os bytes visiveis do pedaco e devolve o fim do eco. O
// ultimo byte de um pedaco com '\n' e escrito como '\n': no buffer ali pode
// estar o CR de um CR LF. A copia vai em pedacos de LARGURA_ECO bytes,
// arredondada para cima dentro da folga dos dois buffers: destino precisa de
// MAX_ECO bytes livres, mas so o que vale fica antes do fim devolvido. Os
// primeiros 'fixos' bytes sao copiados sempre, sem desvio: quando quase toda
// linha cabe neles, o tamanho de cada uma nao custa um desvio mal previsto.
template <std::size_t fixos = LARGURA_ECO>
inline char *ecoar(char *destino, const char *dados, pedaco p) {
    static_assert(fixos % LARGURA_ECO == 0 && fixos <= MAX_COPIA_FIXA);
    const prefixo &pre = PREFIXOS.de[p.tam];
    std::memcpy(destino, pre.texto, TAM_PREFIXO);
    char *eco = destino + pre.tam;
    const char *origem = dados + p.ini;
    // Cada copia fica no buffer do leitor, na folga no maximo.
    for (std::size_t i = 0; i < fixos; i += LARGURA_ECO) {
        assert(p.ini + i + LARGURA_ECO <= TAM_DADOS);
        std::memcpy(eco + i, origem + i, LARGURA_ECO);
    }
    for (std::size_t i = fixos; i < p.visiveis; i += LARGURA_ECO) {
        assert(p.ini + i + LARGURA_ECO <= TAM_DADOS);
        std::memcpy(eco + i, origem + i, LARGURA_ECO);
    }
    if (p.com_nl && p.visiveis == p.tam) {
        eco[p.tam - 1] = '\n';
    }
    return eco + p.visiveis;
}

// "0 \n" sessenta e quatro vezes, e folga para a copia arredondada.
struct padrao_vazias {
    char texto[3 * BYTES_POR_MARCA + LARGURA_ECO];
};

constexpr padrao_vazias montar_vazias() {
    padrao_vazias v{};
    for (std::size_t i = 0; i < 3 * BYTES_POR_MARCA; i += 3) {
        v.texto[i] = '0';
        v.texto[i + 1] = ' ';
        v.texto[i + 2] = '\n';
    }
    return v;
}

inline constexpr padrao_vazias VAZIAS = montar_vazias();
// Logo depois do eco de uma linha vazia ("0 \n"), dentro do mesmo MAX_ECO.
static_assert(3 + 3 * BYTES_POR_MARCA + LARGURA_ECO <= MAX_ECO, "as vazias de um grupo cabem num eco");

// O eco de n linhas vazias seguidas (n < 64), de uma vez.
inline char *ecoar_vazias(char *destino, std::size_t n) {
    for (std::size_t i = 0; i < 3 * n; i += LARGURA_ECO) {
        assert(i + LARGURA_ECO <= sizeof VAZIAS.texto);
        std::memcpy(destino + i, VAZIAS.texto + i, LARGURA_ECO);
    }
    return destino + 3 * n;
}

// O pedaco toca algum grupo candidato a ter uma palavra maior?
inline bool precisa_examinar(pedaco p, const marcas_bloco *m) {
    for (std::size_t k = p.ini / BYTES_POR_MARCA; k * BYTES_POR_MARCA < fim_bruto(p); ++k) {
        assert(k < NUM_MARCAS);
        if (m->candidata[k] != 0) {
            return true;
        }
    }
    return false;
}

// Acha, em linha[0, n), as palavras maiores que a maior ate aqui e guarda a
// primeira delas que for a mais longa.
void examinar_maior(const char *linha, std::size_t n, estatistica *est);

// Ecoa, e examina, os pedacos que a etapa das linhas tem depois que o
// trecho [ini, fim) do bloco foi varrido. Devolve false se a escrita falhou.
bool ecoar_trecho(linhas *estado, const bloco_lido *b, const marcas_bloco *m, std::size_t ini,
                  std::size_t fim, saida *s, estatistica *est);

// Depois do ultimo trecho: o que sobrou sem '\n' e ja pode ser entregue.
bool ecoar_resto(linhas *l, const bloco_lido *b, const marcas_bloco *m, saida *s,
                 estatistica *est);
