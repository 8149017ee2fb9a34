#include "3_linhas.h"

void iniciar_linhas(linhas *l, escondidos *e, funcao_contar_marcados contar) {
    *l = linhas{};
    l->c.pendente = SEM_PENDENTE;
    *e = escondidos{};
    e->contar = contar;
    l->esc = e;
}

void descontar_escondidos(linhas *l) {
    contar_escondidos(l->dados, l->m, l->esc);
}

void receber_bloco(linhas *l, const bloco_lido *b, const marcas_bloco *m) {
    // O leitor guarda sempre a linha ainda sem fim, e o que os NULs do bloco
    // anterior esconderam ja foi contado.
    assert(l->c.ini >= b->deslocados && l->esc->n == 0);
    l->dados = b->dados;
    l->m = m;
    l->com_nul = m->com_nul;
    l->comecado = false;
    const std::size_t ini = l->c.ini - b->deslocados;
    l->c = {ini, ini / BYTES_POR_MARCA, ini / BYTES_POR_MARCA, 0, SEM_PENDENTE};
}

std::size_t descontar_nul(const char *dados, const marcas_bloco *m, std::size_t ini,
                          std::size_t fim_texto, std::size_t fim, escondidos *e) {
    std::size_t nul = fim_texto;
    for (std::size_t k = ini / BYTES_POR_MARCA; k * BYTES_POR_MARCA < fim_texto; ++k) {
        assert(k < NUM_MARCAS);
        const std::uint64_t achados =
            m->de[k].nul & bits_no_grupo(k * BYTES_POR_MARCA, ini, fim_texto);
        if (achados != 0) {
            nul = k * BYTES_POR_MARCA + zeros_a_direita(achados);
            break;
        }
    }
    if (nul == fim_texto) {
        return fim_texto;
    }
    // Do NUL ate o fim dos bytes crus, grupo a grupo.
    for (std::size_t k = nul / BYTES_POR_MARCA; k * BYTES_POR_MARCA < fim; ++k) {
        esconder(dados, m, e, k, bits_no_grupo(k * BYTES_POR_MARCA, nul, fim));
    }
    return nul;
}

pedaco proxima_do_resto(linhas *l, const bloco_lido *b) {
    const std::size_t ini = l->c.ini;
    const std::size_t n = b->fim - ini;
    const bool cheio = n >= TAM_LINHA || (n == MAX_PEDACO && l->dados[ini + MAX_PEDACO - 1] != '\r');
    if (n == 0 || (!cheio && !b->acabou)) {
        // O que fica para o proximo bloco cabe no que o leitor guarda.
        static_assert(TAM_LINHA == MAX_NAO_ENTREGUE + 1);
        assert(n <= MAX_NAO_ENTREGUE);
        return {0, 0, 0, false, false};
    }
    const std::size_t tam = n < MAX_PEDACO ? n : MAX_PEDACO;
    const pedaco p{ini, tam, tam, false, false};
    l->c.ini += tam;
    return linhas_detalhe::corrigir(l, p);
}

void fechar_contagens(const somas_bloco *s, const linhas *l, estatistica *est) {
    est->num_linhas += static_cast<std::int64_t>(l->num_linhas);
    const escondidos *e = l->esc;
    // Tudo o que foi escondido ja foi contado, bloco a bloco.
    assert(e->n == 0);
    std::uint64_t separadores = 0;
    for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
        const std::uint64_t vistos = s->separadores.de[k] - e->contagem.separadores.de[k];
        est->*CAMPO_DO_SEPARADOR.de[k] += static_cast<std::int64_t>(vistos);
        separadores += vistos;
    }
    const std::uint64_t palavras = s->inicios + l->inicios_de_corte - e->contagem.inicios;
    est->num_palavras += static_cast<std::int64_t>(palavras);
    // Um passo por separador e um por palavra; e todo byte visivel que nao e
    // separador e de alguma palavra.
    est->num_caracteres += static_cast<std::int64_t>(separadores + palavras);
    est->tam_total_palavras += static_cast<std::int64_t>(l->visiveis - separadores);
}
