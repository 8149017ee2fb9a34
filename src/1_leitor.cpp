#include "1_leitor.h"

#include <cassert>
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
    f->preparo = {nullptr, nullptr, nullptr};
    // A folga depois dos dados nunca e lida como texto, mas e lida pela
    // varredura e pelo eco: que seja sempre memoria inicializada. Cada buffer
    // e zerado quando entra em uso: um texto pequeno so usa o primeiro, e os
    // outros nem chegam a ocupar memoria.
    std::memset(f->dados[0], 0, TAM_DADOS);
    f->zerados = 1;
}

void preparar_blocos(fluxo *f, const preparo_bloco &p) {
    f->preparo = p;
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

// Na linha que fez a leitura adiantada: o bloco dela e preparado ate a
// principal pedir que pare, mesmo que ela ainda prepare o anterior. Uma
// leitura que falhou fica para encher, que repete um EINTR ali mesmo.
void preparar_adiantada(void *contexto, ssize_t lidos) {
    auto *a = static_cast<leitura_adiantada *>(contexto);
    if (lidos < 0) {
        return;
    }
    a->b.fim = a->b.novos + static_cast<std::size_t>(lidos);
    a->preparado_ate = a->f->preparo.preparar(a->f->preparo.contexto, &a->b, a->b.novos, &a->pare);
}

// Comeca no fundo as leituras dos blocos seguintes, ate MAX_ADIANTADAS, cada
// uma no buffer seguinte ao da anterior, logo depois de onde a sobra dele
// vai ficar se as anteriores encherem os seus blocos; as que dependem disso
// so sao feitas se a anterior encheu.
void adiantar(fluxo *f) {
    const std::size_t guardados = f->fim - comeco_da_sobra(f->fim);
    for (; f->adiantadas < MAX_ADIANTADAS; ++f->adiantadas) {
        const unsigned de = (f->atual + f->adiantadas) % NUM_BUFFERS_LEITURA;
        const unsigned b = (de + 1) % NUM_BUFFERS_LEITURA;
        if (b == f->zerados) { // os buffers entram em uso na ordem
            std::memset(f->dados[b], 0, TAM_DADOS);
            ++f->zerados;
        }
        // O bloco de onde a sobra vem acaba em f->fim, se e o atual, ou
        // encheu depois da mesma sobra.
        const std::size_t fim_de = f->adiantadas == 0 ? f->fim : guardados + TAM_BLOCO;
        leitura_adiantada &a = f->adiantada[b];
        a.f = f;
        // O fim, so a leitura sabe; se acabou ou falhou, so encher (o preparo
        // nao precisa disso).
        const std::size_t deslocados = comeco_da_sobra(fim_de);
        a.b = {.dados = f->dados[b],
               .novos = guardados,
               .fim = guardados,
               .deslocados = deslocados,
               .buffer = b,
               .anterior = de,
               .sobra = f->dados[de] + deslocados};
        a.preparado_ate = guardados;
        a.pare.store(false, std::memory_order_relaxed);
        const depois_da_leitura depois = f->preparo.preparar != nullptr
                                             ? depois_da_leitura{preparar_adiantada, &a}
                                             : depois_da_leitura{nullptr, nullptr};
        comecar_leitura(f->ler, f->fd, f->dados[b] + guardados, TAM_BLOCO, f->adiantadas > 0,
                        depois);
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
    const unsigned anterior = f->atual;
    const bool do_fundo = f->adiantadas > 0;
    ssize_t lidos = 0;
    int erro = 0;
    if (do_fundo) {
        // a leitura de fundo ja enche o seguinte, depois da sobra
        f->atual = (f->atual + 1) % NUM_BUFFERS_LEITURA;
        --f->adiantadas;
        leitura_adiantada &a = f->adiantada[f->atual];
        // Daqui em diante a principal so esperaria: o resto do preparo e dela.
        a.pare.store(true, std::memory_order_relaxed);
        lidos = esperar_leitura(&erro);
        if (lidos != static_cast<ssize_t>(TAM_BLOCO)) {
            descartar_adiantadas(f);
        }
    }
    // A sobra so depois da leitura de fundo: o preparo dela le o grupo onde
    // a sobra acaba.
    char *dados = f->dados[f->atual];
    std::memmove(dados, f->dados[anterior] + base, f->fim - base);
    f->fim -= base;
    const std::size_t novos = f->fim;
    if (!do_fundo) {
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
    const bloco_lido b{dados,   novos,    f->fim,   base, f->fim_arquivo || f->erro != 0,
                       f->erro, f->atual, anterior, dados};
    if (f->preparo.preparar != nullptr) {
        // O que a linha de fundo nao preparou (ou tudo, se ela nem comecou).
        const std::size_t desde = do_fundo ? f->adiantada[f->atual].preparado_ate : novos;
        assert(desde >= novos);
        f->preparo.preparar(f->preparo.contexto, &b, desde, nullptr);
        // Antes que a proxima leitura adiantada reuse o buffer do anterior.
        f->preparo.fechar(f->preparo.contexto, &b);
    }
    if (lidos == static_cast<ssize_t>(TAM_BLOCO)) {
        adiantar(f);
    }
    return b;
}

void soltar_fluxo(fluxo *f) {
    descartar_adiantadas(f);
}
