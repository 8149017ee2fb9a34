// A lista dos nucleos e a escolha de um deles. Fica fora de nucleos.h, que
// os proprios nucleos incluem: nada de template da biblioteca (std::span)
// entra num objeto compilado com as instrucoes de um nucleo.
#pragma once

#include <span>

#include "nucleos/nucleos.h"

struct nucleo {
    const char *nome;
    bool (*roda_nesta_cpu)();
    funcao_varrer varrer;
    funcao_contar_marcados contar_marcados;
};

// Todos os nucleos compilados para esta arquitetura, do melhor para o pior;
// o ultimo, o portatil, roda em qualquer CPU.
std::span<const nucleo> nucleos();

// O nucleo que a passagem usa, escolhido uma vez: o primeiro da lista que
// esta CPU roda, ou o que o build forcou.
const nucleo *nucleo_escolhido();
