#include "3_linhas.h"

#include <cstring>

#include "bits.h"

void examinar_maior(const char *linha, std::size_t n, estatistica *est) {
    std::size_t i = 0;
    while (i < n) {
        if (e_separador(linha[i])) {
            ++i;
            continue;
        }
        const std::size_t inicio = i;
        while (i < n && !e_separador(linha[i])) {
            ++i;
        }
        comparar_maior(linha + inicio, i - inicio, est);
    }
}

void fechar_contagens(const somas_bloco *s, const correcao_linhas *c, const escondidos *e,
                      estatistica *est) {
    est->num_linhas += static_cast<std::int64_t>(c->linhas);
    std::uint64_t separadores = 0;
    for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
        std::uint64_t vistos = s->separadores.de[k];
        for (unsigned j = 0; j < JOGOS_DE_SINAIS; ++j) {
            // cppcheck-suppress useStlAlgorithm
            vistos -= e->sinais[j][k];
        }
        est->*SEPARADORES[k].campo += static_cast<std::int64_t>(vistos);
        separadores += vistos;
    }
    const std::uint64_t palavras = s->inicios + c->inicios_de_corte - e->inicios;
    est->num_palavras += static_cast<std::int64_t>(palavras);
    // Um passo por separador e um por palavra; e todo byte visivel que nao e
    // separador e de alguma palavra.
    est->num_caracteres += static_cast<std::int64_t>(separadores + palavras);
    est->tam_total_palavras += static_cast<std::int64_t>(c->visiveis - separadores);
}
