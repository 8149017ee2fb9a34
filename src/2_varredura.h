// A varredura do bloco como etapa da passagem: cada bloco que o leitor traz
// passa uma vez pelo nucleo escolhido, e as marcas acompanham os dados
// quando o leitor os move.
#pragma once

#include <cstddef>

#include "1_leitor.h"
#include "nucleos/nucleos.h"

struct varredura {
    const nucleo *n;
    rastro_nucleo rastro;
    somas_bloco somas;
    marcas_bloco marcas;
};

void iniciar_varredura(varredura *v, const nucleo *n);

// Depois de encher: move as marcas como os dados andaram.
void mover_marcas(varredura *v, const fluxo *f, std::size_t deslocados);

// Varre dados[ini, fim), o trecho seguinte aos ja varridos. recorde e o
// tamanho da maior palavra ate aqui.
inline void varrer_trecho(varredura *v, const char *dados, std::size_t ini, std::size_t fim,
                          std::int64_t recorde) {
    v->n->varrer(dados, ini, fim, recorde, &v->rastro, &v->somas, &v->marcas);
}
