#include "5_saida.h"

#include <cassert>
#include <cstdio>
#include <cstring>

void iniciar_saida(saida *s, int fd, jeito_de_escrever j) {
    // Um pipe que guarda um buffer (TAM_SAIDA, e cada escrita leva pouco
    // mais): a escrita de fundo entrega o buffer quase de uma vez, e o eco ja
    // enche o seguinte enquanto quem le o pipe trabalha. Maior que isso so
    // atrasava, menor fazia cada escrita esperar pelo leitor no meio do
    // buffer.
    pedir_buffer_de_pipe(fd, TAM_SAIDA);
    s->fd = fd;
    s->erro = 0;
    s->de_fundo = j == jeito_de_escrever::pelo_destino ? escrita_de_fundo_vale(fd)
                                                        : j == jeito_de_escrever::de_fundo;
    s->na_fila = 0;
    s->usados = 0;
    s->atual = 0;
    s->dados = s->buffers[0];
}

namespace {

// Guarda e relata o primeiro erro de escrita; devolve true se nenhum houve.
bool guardar_erro(saida *s, int erro) {
    if (erro != 0 && s->erro == 0) {
        s->erro = erro;
        std::fprintf(stderr, "estatistica: erro ao escrever na saida padrao: %s\n",
                     std::strerror(erro));
    }
    return s->erro == 0;
}

// Espera a escrita de fundo mais antiga e guarda o erro dela. Depois de uma
// que falhou, espera tambem as da fila, que nao escrevem nada: a fila da
// plataforma fica vazia, mesmo que terminar_saida nunca seja chamada.
bool esperar_a_mais_antiga(saida *s) {
    --s->na_fila;
    if (guardar_erro(s, esperar_escrita())) {
        return true;
    }
    for (; s->na_fila > 0; --s->na_fila) {
        // So as que vieram depois da mais antiga, que ja saiu da conta.
        assert(s->na_fila < NUM_BUFFERS_SAIDA);
        esperar_escrita();
    }
    return false;
}

} // namespace

bool descarregar_saida(saida *s) {
    if (s->erro != 0) {
        return false;
    }
    if (!s->de_fundo) {
        const int erro = escrever_tudo(s->fd, s->dados, s->usados);
        s->usados = 0;
        return guardar_erro(s, erro);
    }
    comecar_escrita(s->fd, s->dados, s->usados);
    ++s->na_fila;
    s->atual = (s->atual + 1) % NUM_BUFFERS_SAIDA;
    s->dados = s->buffers[s->atual];
    s->usados = 0;
    // O buffer a que o eco volta pode estar ainda na fila: a escrita dele e
    // a mais antiga.
    return s->na_fila < NUM_BUFFERS_SAIDA || esperar_a_mais_antiga(s);
}

bool terminar_saida(saida *s) {
    while (s->na_fila > 0) {
        esperar_a_mais_antiga(s);
    }
    if (s->erro != 0) {
        return false;
    }
    // O ultimo buffer vai direto, numa escrita so: um texto pequeno nunca
    // cria a linha de execucao da escrita de fundo, e a saida inteira dele,
    // eco e relatorio, chega de uma vez ao pipe (estatistica | head -n 1 ja
    // terminou de escrever quando o head fecha o pipe).
    const int erro = escrever_tudo(s->fd, s->dados, s->usados);
    s->usados = 0;
    return guardar_erro(s, erro);
}
