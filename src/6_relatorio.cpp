#include "6_relatorio.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>


std::size_t formatar_media(float media, char *buf) {
    // O printf da glibc poe "-nan" num NaN negativo, que e o que 0.0f/0.0f da em x86.
    if (std::isnan(media)) {
        std::memcpy(buf, "nan", 4);
        return 3;
    }
    return static_cast<std::size_t>(std::snprintf(buf, 64, "%f", static_cast<double>(media)));
}

std::size_t formatar_relatorio(const estatistica *est, char *buf) {
    char *p = buf;
    *p++ = '\n';
    const auto linha = [&p](const char *texto, std::int64_t valor) {
        p += std::snprintf(p, 80, "%s%" PRId64 "\n", texto, valor);
    };
    // As linhas primeiro; os separadores na ordem da tabela, que e a do
    // relatorio, nao a do registro.
    linha("Numero de linhas = ", est->num_linhas);
    for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
        linha(ROTULO_DO_SEPARADOR[k], est->*CAMPO_DO_SEPARADOR[k]);
    }
    linha("Numero de caracteres = ", est->num_caracteres);
    linha("Numero de palavras = ", est->num_palavras);
    p += std::snprintf(p, 32, "Tamanho medio palavras = ");
    p += formatar_media(est->tam_medio_palavras, p);
    *p++ = '\n';
    // A palavra pode terminar no '\n' da linha: sai como esta, com ele.
    const std::size_t tam = std::strlen(est->maior_palavra);
    p += std::snprintf(p, 32, "Maior palavra = ");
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
