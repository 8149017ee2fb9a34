// O nucleo portatil: um byte por vez, pela tabela de classes, em qualquer
// CPU, de qualquer ordem de bytes e com char de qualquer sinal.
#include "nucleo_comum.h"

namespace {

[[gnu::always_inline]] inline classes_64 classificar_portatil(const char *p) {
    classes_64 c{0, 0, 0, 0, 0};
    for (unsigned i = 0; i < BYTES_POR_MARCA; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        c.nl |= std::uint64_t{b == '\n'} << i;
        c.nul |= std::uint64_t{b == 0} << i;
        c.espaco |= std::uint64_t{b == ' '} << i;
        c.cr |= std::uint64_t{b == '\r'} << i;
        c.palavra |= std::uint64_t{CLASSES[b] == PALAVRA} << i;
    }
    return c;
}

void contar_separadores(const char *p, std::size_t n, contagem_separadores *total) {
    // Quatro jogos de contadores, para que somas seguidas no mesmo contador
    // nao esperem umas pelas outras.
    std::uint64_t conta[4][NUM_SEPARADORES + 1] = {};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        for (std::size_t j = 0; j < 4; ++j) {
            ++conta[j][classe(p[i + j])];
        }
    }
    for (; i < n; ++i) {
        ++conta[0][classe(p[i])];
    }
    for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
        (*total)[k] += conta[0][k] + conta[1][k] + conta[2][k] + conta[3][k];
    }
}

} // namespace

void varrer_portatil(const char *dados, std::size_t ini, std::size_t fim, std::int64_t recorde,
                     rastro_nucleo *r, somas_bloco *s, marcas_bloco *m) {
    if (ini < fim) {
        contar_separadores(dados + ini, fim - ini, &s->separadores);
    }
    varrer_grupos<classificar_portatil>(dados, ini, fim, recorde, r, s, m);
}
