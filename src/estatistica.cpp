#include "estatistica.h"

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
