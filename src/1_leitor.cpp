#include "1_leitor.h"

#include <cassert>
#include <cerrno>
#include <cstring>

void iniciar_fluxo(fluxo *f, int fd, funcao_leitura ler) {
    f->fd = fd;
    f->ler = ler != nullptr ? ler : ler_bloco;
    f->erro = 0;
    f->fim_arquivo = false;
    f->ini = 0;
    f->novos = 0;
    f->fim = 0;
    // A folga depois dos dados nunca e lida como texto, mas e lida pela
    // varredura e pelo eco: que seja sempre memoria inicializada.
    std::memset(f->dados, 0, sizeof f->dados);
}

std::size_t encher(fluxo *f) {
    const std::size_t base = f->ini / BYTES_POR_MARCA * BYTES_POR_MARCA;
    std::memmove(f->dados, f->dados + base, f->fim - base);
    f->ini -= base;
    f->fim -= base;
    f->novos = f->fim;
    // ler_resto ja entregou todo pedaco cheio: a sobra cabe num pedaco, e
    // com o comeco do seu grupo, em MAX_SOBRA.
    assert(f->fim <= MAX_SOBRA);
    ssize_t lidos = 0;
    do {
        lidos = f->ler(f->fd, f->dados + f->fim, TAM_BLOCO);
    } while (lidos < 0 && errno == EINTR);
    if (lidos < 0) {
        f->erro = errno;
    } else if (lidos == 0) {
        f->fim_arquivo = true;
    } else {
        f->fim += static_cast<std::size_t>(lidos);
    }
    return base;
}

cursor_nl iniciar_cursor(const fluxo *f, const marcas_bloco *m, std::size_t varridos) {
    cursor_nl c{f->ini, f->ini / BYTES_POR_MARCA, f->ini / BYTES_POR_MARCA, 0, SEM_PENDENTE};
    if (varridos > f->ini) {
        c.resto = m->de[c.grupo].nl & (~std::uint64_t{0} << (f->ini % BYTES_POR_MARCA));
    }
    estender_cursor(&c, varridos);
    return c;
}

pedaco ler_resto(fluxo *f) {
    const std::size_t n = f->fim - f->ini;
    if (n == 0) {
        return {0, 0, 0, false};
    }
    const bool acabou = f->fim_arquivo || f->erro != 0;
    const bool cheio =
        n >= TAM_LINHA || (n == MAX_PEDACO && f->dados[f->ini + MAX_PEDACO - 1] != '\r');
    if (!cheio && !acabou) {
        return {0, 0, 0, false};
    }
    const std::size_t tam = n < MAX_PEDACO ? n : MAX_PEDACO;
    const pedaco p{f->ini, tam, 0, false};
    f->ini += tam;
    return p;
}
