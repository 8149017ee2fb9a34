/*
 * Adds one NUL-terminated line to the running totals, taking either a single separator or a whole
 * word on each turn.
 */
#include "referencia.h"

int pontuacao(char c) {
    return e_separador(c) && c != ' ' ? 1 : 0;
}

void processar_linha(const char *linha, estatistica *est) {
    std::size_t i = 0;
    while (linha[i] != '\0') {
        // Runs once per separator or word, not per byte: "ab, c" adds 4.
        ++est->num_caracteres;
        const std::uint8_t k = classe(linha[i]);
        if (k != PALAVRA) {
            ++(est->*CAMPO_DO_SEPARADOR.de[k]);
            ++i;
            continue;
        }
        // A palavra e lida no lugar; so e copiada quando vira a maior.
        const std::size_t inicio = i;
        // Stops on the separator without consuming it, so the next turn counts it.
        while (linha[i] != '\0' && linha[i] != ' ' && pontuacao(linha[i]) == 0) {
            ++i;
        }
        est->tam_total_palavras += static_cast<std::int64_t>(i - inicio);
        ++est->num_palavras;
        comparar_maior(linha + inicio, i - inicio, est);
    }
}
