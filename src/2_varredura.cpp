#include "2_varredura.h"

#include <cstring>

void iniciar_varredura(varredura *v, const nucleo *n) {
    std::memset(v, 0, sizeof *v);
    v->n = n;
}

void mover_marcas(varredura *v, const bloco_lido *b) {
    marcas_bloco &m = v->marcas;
    // Os grupos que vieram com a sobra levam suas marcas; as dos outros
    // serao escritas pela varredura dos bytes novos.
    const std::size_t grupos = (b->novos + BYTES_POR_MARCA - 1) / BYTES_POR_MARCA;
    const std::size_t de = b->deslocados / BYTES_POR_MARCA;
    if (de > 0) {
        std::memmove(m.de, m.de + de, grupos * sizeof(marcas));
        std::memmove(m.candidata, m.candidata + de, grupos);
    }
    m.com_nul = false;
    m.com_candidata = false;
    for (std::size_t k = 0; k < grupos; ++k) {
        m.com_nul |= m.de[k].nul != 0;
        m.com_candidata |= m.candidata[k] != 0;
    }
}
