#include "1_leitor.h"

#include <cerrno>
#include <cstring>

void iniciar_fluxo(fluxo *f, int fd, funcao_leitura ler) {
    f->fd = fd;
    f->ler = ler != nullptr ? ler : ler_bloco;
    f->erro = 0;
    f->fim_arquivo = false;
    f->fim = 0;
    // A folga depois dos dados nunca e lida como texto, mas e lida pela
    // varredura e pelo eco: que seja sempre memoria inicializada.
    std::memset(f->dados, 0, sizeof f->dados);
}

bloco_lido encher(fluxo *f) {
    const std::size_t sobra = f->fim < MAX_NAO_ENTREGUE ? f->fim : MAX_NAO_ENTREGUE;
    const std::size_t base = (f->fim - sobra) / BYTES_POR_MARCA * BYTES_POR_MARCA;
    std::memmove(f->dados, f->dados + base, f->fim - base);
    f->fim -= base;
    const std::size_t novos = f->fim;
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
    return {f->dados, novos, f->fim, base, f->fim_arquivo || f->erro != 0, f->erro};
}
