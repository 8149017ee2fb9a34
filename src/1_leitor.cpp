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
    f->adiantadas = 0;
    // A folga depois dos dados nunca e lida como texto, mas e lida pela
    // varredura e pelo eco: que seja sempre memoria inicializada. Cada buffer
    // e zerado quando entra em uso: um texto pequeno so usa o primeiro, e os
    // outros nem chegam a ocupar memoria.
    std::memset(f->dados[0], 0, TAM_DADOS);
    f->zerados = 1;
}

namespace {

// Onde a sobra comeca quando os bytes validos vao ate fim: os ultimos
// MAX_NAO_ENTREGUE, desde o comeco do seu grupo de 64.
std::size_t comeco_da_sobra(std::size_t fim) {
    const std::size_t sobra = fim < MAX_NAO_ENTREGUE ? fim : MAX_NAO_ENTREGUE;
    return (fim - sobra) / BYTES_POR_MARCA * BYTES_POR_MARCA;
}

// Depois de uma leitura cheia a sobra tem sempre o mesmo tamanho: um bloco
// cheio anda um multiplo de 64, e o fim dele cai no mesmo lugar do seu grupo.
static_assert(TAM_BLOCO % BYTES_POR_MARCA == 0 && TAM_BLOCO >= MAX_NAO_ENTREGUE,
              "as leituras adiantadas vao todas depois da mesma sobra");

// Comeca no fundo as leituras dos blocos seguintes, ate MAX_ADIANTADAS, cada
// uma no buffer seguinte ao da anterior, logo depois de onde a sobra dele
// vai ficar se as anteriores encherem os seus blocos; as que dependem disso
// so sao feitas se a anterior encheu.
void adiantar(fluxo *f) {
    const std::size_t guardados = f->fim - comeco_da_sobra(f->fim);
    for (; f->adiantadas < MAX_ADIANTADAS; ++f->adiantadas) {
        const unsigned b = (f->atual + f->adiantadas + 1) % NUM_BUFFERS_LEITURA;
        if (b == f->zerados) { // os buffers entram em uso na ordem
            std::memset(f->dados[b], 0, TAM_DADOS);
            ++f->zerados;
        }
        comecar_leitura(f->ler, f->fd, f->dados[b] + guardados, TAM_BLOCO, f->adiantadas > 0);
    }
}

// Espera as leituras adiantadas que ainda faltam, sem usar o que trouxeram:
// depois de uma que nao encheu, nenhuma delas leu nada; quando a passagem
// para antes do fim, o resto do arquivo nao importa.
void descartar_adiantadas(fluxo *f) {
    for (; f->adiantadas > 0; --f->adiantadas) {
        int erro = 0;
        esperar_leitura(&erro);
    }
}

} // namespace

bloco_lido encher(fluxo *f) {
    const std::size_t base = comeco_da_sobra(f->fim);
    const char *antes = f->dados[f->atual];
    const bool do_fundo = f->adiantadas > 0;
    if (do_fundo) {
        // a leitura de fundo ja enche o seguinte, depois da sobra
        f->atual = (f->atual + 1) % NUM_BUFFERS_LEITURA;
    }
    char *dados = f->dados[f->atual];
    std::memmove(dados, antes + base, f->fim - base);
    f->fim -= base;
    const std::size_t novos = f->fim;
    ssize_t lidos = 0;
    int erro = 0;
    if (do_fundo) {
        --f->adiantadas;
        lidos = esperar_leitura(&erro);
        if (lidos != static_cast<ssize_t>(TAM_BLOCO)) {
            descartar_adiantadas(f);
        }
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
    descartar_adiantadas(f);
}
