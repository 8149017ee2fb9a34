#include "linhas.h"

#include <cstring>

#include "bits.h"

namespace {

// Os bits do grupo k que caem em [a, b), com a < 64(k + 1) e b > 64k.
std::uint64_t bits_no_grupo(std::size_t k, std::size_t a, std::size_t b) {
    const std::size_t base = k * BYTES_POR_MARCA;
    return bits_entre(a > base ? a - base : 0, b - base < 64 ? b - base : 64);
}

} // namespace

std::size_t descontar_escondidos(const char *dados, const marcas_bloco *m, std::size_t ini,
                                 std::size_t fim_texto, std::size_t fim, escondidos *e) {
    std::size_t nul = fim_texto;
    for (std::size_t k = ini / BYTES_POR_MARCA; k * BYTES_POR_MARCA < fim_texto; ++k) {
        const std::uint64_t achados = m->de[k].nul & bits_no_grupo(k, ini, fim_texto);
        if (achados != 0) {
            nul = k * BYTES_POR_MARCA + zeros_a_direita(achados);
            break;
        }
    }
    if (nul == fim_texto) {
        return fim_texto;
    }
    // Do NUL ate o fim dos bytes crus: inicios e espacos pela contagem das
    // marcas, e cada outro separador pela sua classe.
    static_assert(SEPARADORES[0].byte == ' ');
    for (std::size_t k = nul / BYTES_POR_MARCA; k * BYTES_POR_MARCA < fim; ++k) {
        const std::uint64_t trecho = bits_no_grupo(k, nul, fim);
        e->inicios += contar_bits(m->de[k].inicio & trecho);
        const std::uint64_t espacos = m->de[k].espaco & trecho;
        e->separadores.de[0] += contar_bits(espacos);
        for (std::uint64_t sep = m->de[k].separador & trecho & ~espacos; sep != 0; sep &= sep - 1) {
            ++e->separadores.de[classe(dados[k * BYTES_POR_MARCA + zeros_a_direita(sep)])];
        }
    }
    return nul;
}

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
        const std::uint64_t vistos = s->separadores.de[k] - e->separadores.de[k];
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
