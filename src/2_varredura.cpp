#include "2_varredura.h"

#include <cassert>
#include <cstring>

void iniciar_varredura(varredura *v, const nucleo *n,
                       const std::atomic<std::int64_t> *dica_recorde) {
    v->n = n;
    v->dica_recorde = dica_recorde;
    std::memset(&v->rastro, 0, sizeof v->rastro);
    std::memset(&v->somas, 0, sizeof v->somas);
    // As marcas nao: cada bloco escreve as suas antes de alguem le-las.
}

namespace {

// Os grupos que vieram com a sobra levam suas marcas; as dos outros serao
// escritas pela varredura dos bytes novos.
void mover_marcas(const marcas_bloco *de, marcas_bloco *para, const bloco_lido *b) {
    const std::size_t grupos = (b->novos + BYTES_POR_MARCA - 1) / BYTES_POR_MARCA;
    const std::size_t primeiro = b->deslocados / BYTES_POR_MARCA;
    std::memmove(para->de, de->de + primeiro, grupos * sizeof(marcas));
    std::memmove(para->candidata, de->candidata + primeiro, grupos);
    para->com_nul = false;
    para->com_candidata = false;
    for (std::size_t k = 0; k < grupos; ++k) {
        para->com_nul |= para->de[k].nul != 0;
        para->com_candidata |= para->candidata[k] != 0;
    }
}

} // namespace

void receber_sobra(varredura *v, const bloco_lido *b) {
    mover_marcas(&v->marcas[b->anterior], &v->marcas[b->buffer], b);
}

std::size_t varrer_trecho(varredura *v, const bloco_lido *b, std::size_t ini) {
    assert(ini < b->fim);
    marcas_bloco *m = &v->marcas[b->buffer];
    const std::size_t fim = fim_do_trecho(ini, b->fim);
    const std::int64_t recorde = v->dica_recorde->load(std::memory_order_relaxed);
    v->n->varrer(b->dados, ini, fim, recorde, &v->rastro, &v->somas, m);
    m->trechos[ini / TAM_TRECHO] = {m->nl_no_trecho, m->com_nul, m->com_candidata};
    return fim;
}

std::size_t varrer_bloco(varredura *v, const bloco_lido *b, std::size_t desde,
                         const std::atomic<bool> *pare) {
    if (desde == b->novos) {
        receber_sobra(v, b);
    }
    std::size_t ini = desde;
    while (ini < b->fim && (pare == nullptr || !pare->load(std::memory_order_relaxed))) {
        ini = varrer_trecho(v, b, ini);
    }
    return ini;
}
