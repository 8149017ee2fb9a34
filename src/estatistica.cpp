#include "estatistica.h"

#include <cstring>
#include <limits>

void zerar_estatistica(estatistica *est) {
    *est = estatistica{};
}

void calcular_media(estatistica *est) {
    if (est->num_palavras == 0) {
        // 0/0: o NaN que a divisao daria, sem depender de a FPU estar em modo IEEE.
        est->tam_medio_palavras = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    est->tam_medio_palavras =
        static_cast<float>(est->tam_total_palavras) / static_cast<float>(est->num_palavras);
}

void comparar_maior(const char *palavra, std::size_t tam, estatistica *est) {
    if (est->tam_maior_palavra < static_cast<std::int64_t>(tam)) {
        // Pedacos nunca passam de MAX_PALAVRA bytes; o limite so protege o
        // buffer de quem chamar com uma linha maior.
        const std::size_t copia = tam < TAM_PALAVRA - 1 ? tam : TAM_PALAVRA - 1;
        std::memcpy(est->maior_palavra, palavra, copia);
        est->maior_palavra[copia] = '\0';
        est->tam_maior_palavra = static_cast<std::int64_t>(tam);
    }
}
