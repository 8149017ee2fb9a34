#include "4_eco.h"

#include "bits.h"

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

namespace {

// O eco de um pedaco qualquer; se ele toca um grupo candidato, procura nele a
// maior palavra, nos bytes ja ecoados (sem o CR de um CR LF).
// cppcheck-suppress passedByValue
bool ecoar_pedaco(const char *dados, pedaco p, const marcas_bloco *m, bool candidatas, saida *s,
                  estatistica *est) {
    const espaco_saida e = reservar(s, MAX_ECO);
    if (e.p == nullptr) {
        return false;
    }
    char *fim = ecoar(e.p, dados, p);
    if (candidatas && precisa_examinar(p, m)) {
        examinar_maior(fim - p.visiveis, p.visiveis, est);
    }
    confirmar(s, fim);
    return true;
}

// O eco de uma linha comum e, se e o caso, o exame dela ou das vazias que
// a seguem.
template <std::size_t fixos, bool examinar>
inline char *ecoar_comum(char *destino, const char *dados, pedaco p, lote_comuns *lote,
                         const marcas_bloco *m, estatistica *est) {
    destino = ecoar<fixos>(destino, dados, p);
    if (examinar && precisa_examinar(p, m)) {
        examinar_maior(destino - p.visiveis, p.visiveis, est);
    }
    // Linhas vazias seguidas saem de uma vez, se nenhuma precisa ser
    // examinada (o '\n' sozinho e uma palavra de um byte).
    if (!examinar && p.tam == 1) {
        destino = ecoar_vazias(destino, vazias_seguidas(lote));
    }
    return destino;
}

// As linhas comuns, quase todo texto, num laco curto que so as pede ao lote
// e as ecoa, grupo a grupo: o espaco na saida e conferido uma vez por grupo
// de 64 bytes, para todas as linhas que terminam nele. Num trecho com grupo
// candidato (examinar), cada linha que toca um deles ainda e examinada. Para
// na primeira linha que nao e comum, ou com o buffer de saida cheio. Com
// com_nul, cada linha procura o seu NUL.
template <std::size_t fixos, bool examinar, bool com_nul>
bool ecoar_comuns(linhas *estado, const char *dados, const marcas_bloco *m, saida *s,
                  estatistica *est) {
    const espaco_saida e = reservar(s, MAX_ECO_GRUPO);
    if (e.p == nullptr) {
        return false;
    }
    lote_comuns lote = abrir_lote(estado);
    const nul_do_lote z = abrir_nul_do_lote(estado);
    char *destino = e.p;
    const char *const limite = e.fim - MAX_ECO_GRUPO;
    pedaco p{};
    while (destino <= limite && grupo_com_linhas(&lote, m)) {
        // So a primeira linha do grupo pode passar de um pedaco; o lote
        // para nela.
        if (!(com_nul ? primeira_comum_nul(&lote, z, &p) : primeira_comum(&lote, &p))) {
            break;
        }
        destino = ecoar_comum<fixos, examinar>(destino, dados, p, &lote, m, est);
        // Sem CR LF no grupo, o laco nem olha o CR.
        if (grupo_sem_crlf(&lote)) {
            while (com_nul ? seguinte_no_grupo_nul<true>(&lote, z, &p)
                           : seguinte_no_grupo<true>(&lote, &p)) {
                destino = ecoar_comum<fixos, examinar>(destino, dados, p, &lote, m, est);
            }
        } else {
            while (com_nul ? seguinte_no_grupo_nul<false>(&lote, z, &p)
                           : seguinte_no_grupo<false>(&lote, &p)) {
                destino = ecoar_comum<fixos, examinar>(destino, dados, p, &lote, m, est);
            }
        }
    }
    fechar_lote(estado, &lote);
    confirmar(s, destino);
    return true;
}

// O laco das linhas comuns com a copia fixa da largura tipica do trecho.
// Fora de linha, para que o laco tenha os registradores so para si.
template <bool examinar, bool com_nul>
[[gnu::noinline]] bool ecoar_comuns_na_largura(std::size_t largura, linhas *l, const char *dados,
                             const marcas_bloco *m, saida *s, estatistica *est) {
    if (largura <= 16) {
        return ecoar_comuns<16, examinar, com_nul>(l, dados, m, s, est);
    }
    if (largura <= 32) {
        return ecoar_comuns<32, examinar, com_nul>(l, dados, m, s, est);
    }
    if (largura <= 64) {
        return ecoar_comuns<64, examinar, com_nul>(l, dados, m, s, est);
    }
    if (largura <= 128) {
        return ecoar_comuns<128, examinar, com_nul>(l, dados, m, s, est);
    }
    return ecoar_comuns<256, examinar, com_nul>(l, dados, m, s, est);
}

// O laco das linhas comuns que vale para o trecho: com ou sem exame, com
// ou sem NUL no buffer.
bool ecoar_comuns_do_trecho(bool candidatas, std::size_t largura, linhas *l, const char *dados,
                            const marcas_bloco *m, saida *s, estatistica *est) {
    if (comuns_com_nul(l)) {
        return candidatas ? ecoar_comuns_na_largura<true, true>(largura, l, dados, m, s, est)
                          : ecoar_comuns_na_largura<false, true>(largura, l, dados, m, s, est);
    }
    return candidatas ? ecoar_comuns_na_largura<true, false>(largura, l, dados, m, s, est)
                      : ecoar_comuns_na_largura<false, false>(largura, l, dados, m, s, est);
}

// Algum grupo de [ini, fim) e candidato? Os pedacos que o trecho ainda
// entrega estao todos ali: um candidato de antes ja foi examinado (no
// primeiro bloco, com o recorde ainda zero, todo grupo com palavra e
// candidato, e sem isto o bloco inteiro iria pelo laco que examina).
bool ha_candidata(const marcas_bloco *m, std::size_t ini, std::size_t fim) {
    std::uint8_t alguma = 0;
    for (std::size_t k = ini / BYTES_POR_MARCA; k * BYTES_POR_MARCA < fim; ++k) {
        alguma |= m->candidata[k];
    }
    return alguma != 0;
}

// Quantos bytes copiar sempre no eco das linhas do trecho [ini, fim), o
// ultimo varrido: uma vez e meia o tamanho medio delas, para que quase todas
// caibam.
std::size_t largura_tipica(const marcas_bloco *m, std::size_t ini, std::size_t fim) {
    return (fim - ini) * 3 / 2 / (trecho_de(m, fim).nl + 1);
}

} // namespace

bool ecoar_trecho(linhas *estado, const bloco_lido *b, const marcas_bloco *m, std::size_t ini,
                  std::size_t fim, saida *s, estatistica *est) {
    linhas l = *estado;
    const bool candidatas = trecho_de(m, fim).com_candidata && ha_candidata(m, l.c.ini, fim);
    const std::size_t largura = largura_tipica(m, ini, fim);
    bool ok = true;
    for (;;) {
        if (linhas_comuns(&l)) {
            ok = ecoar_comuns_do_trecho(candidatas, largura, &l, b->dados, m, s, est);
            if (!ok) {
                break;
            }
        }
        const pedaco p = proxima_linha(&l);
        if (p.tam == 0) {
            break;
        }
        ok = ecoar_pedaco(b->dados, p, m, candidatas, s, est);
        if (!ok) {
            break;
        }
    }
    *estado = l;
    return ok;
}

bool ecoar_resto(linhas *l, const bloco_lido *b, const marcas_bloco *m, saida *s,
                 estatistica *est) {
    for (pedaco p = proxima_do_resto(l, b); p.tam > 0; p = proxima_do_resto(l, b)) {
        if (!ecoar_pedaco(b->dados, p, m, m->com_candidata, s, est)) {
            return false;
        }
    }
    return true;
}
