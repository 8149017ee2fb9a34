// Etapa 2, a varredura do bloco: cada bloco que o leitor traz passa uma
// vez, trecho a trecho, pelo nucleo escolhido.
//
// Consome: os bytes novos de cada bloco_lido; e o recorde, o tamanho da
//   maior palavra ate aqui, que o registro guarda. E a unica volta para tras
//   no fluxo: com ele o nucleo aponta so os grupos onde pode haver uma
//   palavra maior, e o eco so examina as linhas que tocam um deles.
// Produz: as marcas do buffer (por grupo de 64 bytes) e as somas cruas da
//   regra do bloco, que as etapas seguintes so leem.
// Dono de: varredura.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "1_leitor.h"
#include "nucleos/lista.h"

struct varredura {
    const nucleo *n;
    rastro_nucleo rastro;
    somas_bloco somas;
    marcas_bloco marcas;
};

void iniciar_varredura(varredura *v, const nucleo *n);

// Depois de encher: as marcas dos grupos que ficaram andam junto com eles.
void mover_marcas(varredura *v, const bloco_lido *b);

// Varre dados[ini, fim), o trecho seguinte aos ja varridos. Nunca vazio: a
// passagem so pede trechos com bytes novos.
inline void varrer_trecho(varredura *v, const char *dados, std::size_t ini, std::size_t fim,
                          std::int64_t recorde) {
    assert(ini < fim);
    v->n->varrer(dados, ini, fim, recorde, &v->rastro, &v->somas, &v->marcas);
}
