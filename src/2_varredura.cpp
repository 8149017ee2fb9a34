#include "2_varredura.h"

#include <cassert>
#include <cstring>

void iniciar_varredura(varredura *v, const nucleo *n,
                       const std::atomic<std::int64_t> *dica_recorde) {
    v->n = n;
    v->dica_recorde = dica_recorde;
    std::memset(v->somas, 0, sizeof v->somas);
    // As marcas e o rastro nao: cada bloco escreve os seus antes de alguem
    // le-los.
}

namespace {

// O rastro que o nucleo deixa depois de varrer os n bytes de p, os ultimos
// do arquivo ate ali (todos, se n e menor que MAX_PALAVRA). A corrida so
// importa comparada com o recorde, que e sempre menor que MAX_PALAVRA
// quando o nucleo a procura: contada ate MAX_PALAVRA, da as mesmas marcas.
rastro_nucleo rastro_antes(const char *p, std::size_t n) {
    rastro_nucleo r{};
    if (n == 0) {
        return r; // o comeco do arquivo
    }
    const char ultimo = p[n - 1];
    // Um byte de palavra que nao e '\n' continua a palavra no seguinte.
    r.anterior = !e_separador(ultimo) && ultimo != '\n' ? 1U : 0U;
    r.anterior_cr = ultimo == '\r' ? 1U : 0U;
    // A corrida e de bytes que podem estar numa palavra visivel: de
    // palavra, nem NUL nem '\n'.
    std::size_t corrida = 0;
    while (corrida < n && corrida < MAX_PALAVRA) {
        const char c = p[n - 1 - corrida];
        if (e_separador(c) || c == '\n' || c == '\0') {
            break;
        }
        ++corrida;
    }
    r.anterior_na_corrida = corrida > 0 ? 1U : 0U;
    r.corrida = static_cast<std::int64_t>(corrida);
    return r;
}

static_assert(MAX_NAO_ENTREGUE >= MAX_PALAVRA,
              "a sobra de um bloco cheio tem os bytes que a corrida conta");

// Os grupos que uma sobra toca, o ultimo talvez so em parte.
constexpr std::size_t MAX_GRUPOS_SOBRA = (MAX_SOBRA + BYTES_POR_MARCA - 1) / BYTES_POR_MARCA;

// Os que a sobra de b toca.
std::size_t grupos_da_sobra(const bloco_lido *b) {
    return (b->novos + BYTES_POR_MARCA - 1) / BYTES_POR_MARCA;
}

// As marcas dos grupos da sobra de b, das da fonte (o grupo 0 da fonte e o
// primeiro da sobra). Os grupos so dela vem inteiros; o grupo onde os novos
// comecam tem os dois, e dele vem so os bits dos bytes da sobra: os outros
// sao da varredura dos novos, e a candidata, que ela so pode ter posto, e
// somada. O que a sobra tem entra no bloco e em cada resumo de trecho dele.
void mover_marcas(const marcas *fonte, const std::uint8_t *candidata, marcas_bloco *para,
                  const bloco_lido *b) {
    const std::size_t inteiros = b->novos / BYTES_POR_MARCA;
    const std::size_t lo = b->novos % BYTES_POR_MARCA;
    const std::size_t grupos = grupos_da_sobra(b);
    assert(grupos <= MAX_GRUPOS_SOBRA);
    bool com_nul = false;
    bool com_candidata = false;
    for (std::size_t k = 0; k < grupos; ++k) {
        com_nul |= fonte[k].nul != 0;
        com_candidata |= candidata[k] != 0;
    }
    // A fonte e uma copia, ou o buffer anterior: nunca as marcas de para.
    std::memcpy(para->de, fonte, inteiros * sizeof(marcas));
    std::memcpy(para->candidata, candidata, inteiros);
    if (lo != 0) {
        const std::uint64_t da_sobra = ~bits_a_partir(lo);
        const marcas &f = fonte[inteiros];
        marcas &m = para->de[inteiros];
        const auto juntar = [da_sobra](std::uint64_t novos, std::uint64_t sobra) {
            return (novos & ~da_sobra) | (sobra & da_sobra);
        };
        m = {juntar(m.nl, f.nl),         juntar(m.crlf, f.crlf),
             juntar(m.nul, f.nul),       juntar(m.separador, f.separador),
             juntar(m.espaco, f.espaco), juntar(m.inicio, f.inicio)};
        para->candidata[inteiros] |= candidata[inteiros];
    }
    para->com_nul |= com_nul;
    para->com_candidata |= com_candidata;
    for (std::size_t t = 0; t * TAM_TRECHO < b->fim; ++t) {
        para->trechos[t].com_nul |= com_nul;
        para->trechos[t].com_candidata |= com_candidata;
    }
}

} // namespace

void comecar_bloco(varredura *v, const bloco_lido *b) {
    v->rastro[b->buffer] = rastro_antes(b->sobra, b->novos);
    marcas_bloco *m = &v->marcas[b->buffer];
    m->com_nul = false;
    m->com_candidata = false;
    const std::size_t k = b->novos / BYTES_POR_MARCA;
    if (b->anterior != b->buffer) {
        // As marcas da sobra vem no fecho; ate la, a candidata do grupo onde
        // os novos comecam e so a que a varredura deles puser.
        m->candidata[k] = 0;
        return;
    }
    // A sobra veio do proprio buffer, de um bloco ja varrido: as marcas dela
    // andam ja, antes que a varredura dos novos escreva por cima da fonte.
    marcas copia[MAX_GRUPOS_SOBRA];
    std::uint8_t candidata[MAX_GRUPOS_SOBRA];
    const std::size_t primeiro = b->deslocados / BYTES_POR_MARCA;
    const std::size_t grupos = grupos_da_sobra(b);
    std::memcpy(copia, m->de + primeiro, grupos * sizeof(marcas));
    std::memcpy(candidata, m->candidata + primeiro, grupos);
    m->candidata[k] = 0;
    mover_marcas(copia, candidata, m, b);
}

void receber_sobra(varredura *v, const bloco_lido *b) {
    if (b->anterior != b->buffer) {
        const marcas_bloco *de = &v->marcas[b->anterior];
        const std::size_t primeiro = b->deslocados / BYTES_POR_MARCA;
        mover_marcas(de->de + primeiro, de->candidata + primeiro, &v->marcas[b->buffer], b);
    }
}

std::size_t varrer_trecho(varredura *v, const bloco_lido *b, std::size_t ini) {
    assert(ini < b->fim);
    marcas_bloco *m = &v->marcas[b->buffer];
    const std::size_t fim = fim_do_trecho(ini, b->fim);
    const std::int64_t recorde = v->dica_recorde->load(std::memory_order_relaxed);
    v->n->varrer(b->dados, ini, fim, recorde, &v->rastro[b->buffer], &v->somas[b->buffer], m);
    m->trechos[ini / TAM_TRECHO] = {m->nl_no_trecho, m->com_nul, m->com_candidata};
    return fim;
}

std::size_t varrer_bloco(varredura *v, const bloco_lido *b, std::size_t desde,
                         const std::atomic<bool> *pare) {
    if (desde == b->novos) {
        comecar_bloco(v, b);
    }
    std::size_t ini = desde;
    while (ini < b->fim && (pare == nullptr || !pare->load(std::memory_order_relaxed))) {
        ini = varrer_trecho(v, b, ini);
    }
    return ini;
}

somas_bloco somas_da_varredura(const varredura *v) {
    somas_bloco total{};
    for (const somas_bloco &s : v->somas) {
        for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
            total.separadores.de[k] += s.separadores.de[k];
        }
        total.inicios += s.inicios;
    }
    return total;
}
