#include "6_relatorio.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

std::size_t formatar_media(float media, char *buf) {
    static_assert(TAM_MEDIA >= 4, "cabe o nan");
    // O printf da glibc poe "-nan" num NaN negativo, que e o que 0.0f/0.0f da em x86.
    if (std::isnan(media)) {
        std::memcpy(buf, "nan", 4);
        return 3;
    }
    return static_cast<std::size_t>(
        std::snprintf(buf, TAM_MEDIA, "%f", static_cast<double>(media)));
}

std::size_t formatar_relatorio(const estatistica *est, char *buf) {
    char *p = buf;
    *p++ = '\n';
    for (const linha_de_contagem &c : CONTAGENS.de) {
        p += std::snprintf(p, MAX_LINHA_DE_CONTAGEM, "%s%" PRId64 "\n", c.rotulo, est->*c.campo);
    }
    p += std::snprintf(p, TAM_ROTULO, "Tamanho medio palavras = ");
    p += formatar_media(est->tam_medio_palavras, p);
    *p++ = '\n';
    // A palavra pode terminar no '\n' da linha: sai como esta, com ele.
    const std::size_t tam = std::strlen(est->maior_palavra);
    p += std::snprintf(p, TAM_ROTULO, "Maior palavra = ");
    std::memcpy(p, est->maior_palavra, tam);
    p += tam;
    *p++ = '\n';
    *p++ = '\n';
    return static_cast<std::size_t>(p - buf);
}

void imprimir_relatorio(const estatistica *est, saida *s) {
    const espaco_saida e = reservar(s, TAM_RELATORIO);
    if (e.p != nullptr) {
        confirmar(s, e.p + formatar_relatorio(est, e.p));
    }
}
