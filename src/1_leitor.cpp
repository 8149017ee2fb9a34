#include "1_leitor.h"

#include <cerrno>
#include <cstring>

void iniciar_fluxo(fluxo *f, int fd, funcao_leitura ler) {
    f->fd = fd;
    f->ler = ler != nullptr ? ler : ler_bloco;
    f->erro = 0;
    f->fim_arquivo = false;
    f->fim = 0;
    f->atual = 0;
    f->lendo = false;
    // A folga depois dos dados nunca e lida como texto, mas e lida pela
    // varredura e pelo eco: que seja sempre memoria inicializada.
    std::memset(f->dados, 0, sizeof f->dados);
}

namespace {

// Onde a sobra comeca quando os bytes validos vao ate fim: os ultimos
// MAX_NAO_ENTREGUE, desde o comeco do seu grupo de 64.
std::size_t comeco_da_sobra(std::size_t fim) {
    const std::size_t sobra = fim < MAX_NAO_ENTREGUE ? fim : MAX_NAO_ENTREGUE;
    return (fim - sobra) / BYTES_POR_MARCA * BYTES_POR_MARCA;
}

// Comeca no fundo a leitura do bloco seguinte, no outro buffer, logo depois
// de onde a sobra deste vai ficar.
void adiantar(fluxo *f) {
    const std::size_t guardados = f->fim - comeco_da_sobra(f->fim);
    comecar_leitura(f->ler, f->fd, f->dados[f->atual ^ 1U] + guardados, TAM_BLOCO);
    f->lendo = true;
}

} // namespace

bloco_lido encher(fluxo *f) {
    const std::size_t base = comeco_da_sobra(f->fim);
    const char *antes = f->dados[f->atual];
    if (f->lendo) {
        f->atual ^= 1U; // a leitura de fundo ja enche o outro, depois da sobra
    }
    char *dados = f->dados[f->atual];
    std::memmove(dados, antes + base, f->fim - base);
    f->fim -= base;
    const std::size_t novos = f->fim;
    ssize_t lidos = 0;
    int erro = 0;
    if (f->lendo) {
        f->lendo = false;
        lidos = esperar_leitura(&erro);
    } else {
        lidos = f->ler(f->fd, dados + f->fim, TAM_BLOCO);
        erro = lidos < 0 ? errno : 0;
    }
    while (lidos < 0 && erro == EINTR) {
        lidos = f->ler(f->fd, dados + f->fim, TAM_BLOCO);
        erro = lidos < 0 ? errno : 0;
    }
    if (lidos < 0) {
        f->erro = erro;
    } else if (lidos == 0) {
        f->fim_arquivo = true;
    } else {
        f->fim += static_cast<std::size_t>(lidos);
    }
    if (lidos == static_cast<ssize_t>(TAM_BLOCO)) {
        adiantar(f);
    }
    return {dados, novos, f->fim, base, f->fim_arquivo || f->erro != 0, f->erro};
}

void soltar_fluxo(fluxo *f) {
    if (f->lendo) {
        int erro = 0;
        esperar_leitura(&erro);
        f->lendo = false;
    }
}
