// A correcao por linha: o que a regra do bloco nao pode saber porque
// depende de onde o leitor cortou as linhas. Quase toda linha so soma seus
// bytes visiveis; o resto acontece raramente:
// - um NUL esconde o resto do pedaco, e o que a regra do bloco contou ali e
//   descontado, a partir das marcas;
// - o corte aos 299 bytes faz do byte seguinte o inicio de uma palavra nova,
//   que a regra do bloco viu como continuacao;
// - a maior palavra so e procurada nas linhas que tocam um grupo candidato.
#pragma once

#include <cstddef>
#include <cstdint>

#include "estatistica.h"
#include "1_leitor.h"
#include "nucleos/nucleos.h"
#include "separadores.h"

// O que a correcao soma e leva de uma linha a outra. A passagem a guarda
// numa variavel local enquanto corta um bloco, para que fique nos
// registradores.
struct correcao_linhas {
    std::uint64_t linhas;
    std::uint64_t visiveis; // bytes que a varredura e o eco veem, '\n' incluido
    std::uint64_t inicios_de_corte;
    bool depois_de_corte; // o pedaco anterior foi cortado aos 299 bytes
    char ultimo;          // e este foi seu ultimo byte
};

// Corrige as contas para o pedaco p, conta a linha e devolve quantos bytes
// dele a varredura e o eco veem: ate o primeiro NUL, ou todos. com_nul diz
// se ha algum NUL nos dados; descontar e a do nucleo que os varreu.
inline std::size_t corrigir_linha(pedaco p, const char *dados, const marcas_bloco *m,
                                  bool com_nul, correcao_linhas *c, escondidos *e,
                                  funcao_descontar descontar) {
    ++c->linhas;
    std::size_t visiveis = p.tam;
    if (com_nul || c->depois_de_corte || !p.com_nl) {
        if (com_nul) {
            // O NUL so pode estar no texto: o '\n' e o CR de um CR LF nao sao NUL.
            const std::size_t fim_texto = p.ini + p.tam - (p.com_nl ? 1 : 0);
            const std::size_t nul =
                descontar(dados, m, p.ini, fim_texto, fim_bruto(p), e);
            visiveis = nul < fim_texto ? nul - p.ini : p.tam;
        }
        if (c->depois_de_corte) {
            const char primeiro = dados[p.ini];
            const bool continuava = !e_separador(c->ultimo) && c->ultimo != '\n';
            c->inicios_de_corte +=
                static_cast<std::uint64_t>(continuava && visiveis > 0 && !e_separador(primeiro));
        }
        c->depois_de_corte = !p.com_nl;
        c->ultimo = dados[p.ini + p.tam - 1];
    }
    c->visiveis += visiveis;
    return visiveis;
}

// n linhas comuns seguidas (terminadas em '\n', menores que um pedaco, sem
// NUL e fora de qualquer corte), de uma vez: os bytes visiveis sao os 'crus'
// que elas ocupam no arquivo, menos os CRs dos seus CR LF.
inline void corrigir_comuns(correcao_linhas *c, std::size_t n, std::size_t crus, std::size_t crs) {
    c->linhas += n;
    c->visiveis += crus - crs;
}

// O pedaco toca algum grupo candidato a ter uma palavra maior?
inline bool precisa_examinar(pedaco p, const marcas_bloco *m) {
    for (std::size_t k = p.ini / BYTES_POR_MARCA; k * BYTES_POR_MARCA < fim_bruto(p); ++k) {
        if (m->candidata[k] != 0) {
            return true;
        }
    }
    return false;
}

// Acha, em linha[0, n), as palavras maiores que a maior ate aqui e guarda a
// primeira delas que for a mais longa.
void examinar_maior(const char *linha, std::size_t n, estatistica *est);

// No fim da passagem: as contagens do registro saem, uma vez, das somas da
// regra do bloco e das correcoes.
void fechar_contagens(const somas_bloco *s, const correcao_linhas *c, const escondidos *e,
                      estatistica *est);
