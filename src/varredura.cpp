#include "varredura.h"

#include <cstring>

#include "varredura_nucleos.h"

int pontuacao(char c) {
    switch (c) {
    case '.':
    case ',':
    case ';':
    case ':':
    case '!':
    case '?':
    case '"':
    case '(':
    case ')':
        return 1;
    default:
        return 0;
    }
}

// O contador de um separador, ou nullptr se o byte faz parte de palavra.
static std::int64_t *contador_de(char c, estatistica *est) {
    switch (c) {
    case ' ':
        return &est->num_espacos;
    case '.':
        return &est->num_pontos_finais;
    case ',':
        return &est->num_virgulas;
    case ';':
        return &est->num_ponto_virgulas;
    case ':':
        return &est->num_dois_pontos;
    case '!':
        return &est->num_exclamacoes;
    case '?':
        return &est->num_interrogacoes;
    case '"':
        return &est->num_aspas;
    case '(':
        return &est->num_abr_paren;
    case ')':
        return &est->num_fecha_paren;
    default:
        return nullptr;
    }
}

static bool separador(char c) {
    return c == ' ' || pontuacao(c) != 0;
}

// Guarda a palavra se for estritamente maior: no empate fica a primeira.
static void comparar_maior(const char *palavra, std::size_t tam, estatistica *est) {
    if (est->tam_maior_palavra < static_cast<std::int64_t>(tam)) {
        // Linhas do leitor nunca passam de 299 bytes; o limite so protege o
        // buffer de quem chamar com uma linha maior.
        const std::size_t copia = tam < TAM_PALAVRA - 1 ? tam : TAM_PALAVRA - 1;
        std::memcpy(est->maior_palavra, palavra, copia);
        est->maior_palavra[copia] = '\0';
        est->tam_maior_palavra = static_cast<std::int64_t>(tam);
    }
}

void processar_linha(const char *linha, estatistica *est) {
    std::size_t i = 0;
    while (linha[i] != '\0') {
        ++est->num_caracteres;
        if (std::int64_t *contador = contador_de(linha[i], est)) {
            ++*contador;
            ++i;
            continue;
        }
        // A palavra e lida no lugar; so e copiada quando vira a maior.
        const std::size_t inicio = i;
        while (linha[i] != '\0' && linha[i] != ' ' && pontuacao(linha[i]) == 0) {
            ++i;
        }
        est->tam_total_palavras += static_cast<std::int64_t>(i - inicio);
        ++est->num_palavras;
        comparar_maior(linha + inicio, i - inicio, est);
    }
}

void examinar_maior(const char *linha, std::size_t n, estatistica *est) {
    std::size_t i = 0;
    while (i < n) {
        if (separador(linha[i])) {
            ++i;
            continue;
        }
        const std::size_t inicio = i;
        while (i < n && !separador(linha[i])) {
            ++i;
        }
        comparar_maior(linha + inicio, i - inicio, est);
    }
}

void somar_separadores(const char *p, std::size_t n, int sinal, estatistica *est) {
    std::int64_t separadores = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::int64_t *contador = contador_de(p[i], est)) {
            *contador += sinal;
            ++separadores;
        }
    }
    est->num_caracteres += sinal * separadores;
    est->tam_total_palavras -= sinal * separadores;
}

void contar_separadores_portatil(const char *p, std::size_t n, estatistica *est) {
    somar_separadores(p, n, 1, est);
}

std::size_t varrer_palavras_portatil(const char *linha, std::size_t n, estatistica *est) {
    const auto *nul = static_cast<const char *>(std::memchr(linha, '\0', n));
    const std::size_t fim = nul != nullptr ? static_cast<std::size_t>(nul - linha) : n;
    std::int64_t palavras = 0;
    for (std::size_t i = 0; i < fim; ++i) {
        palavras += static_cast<std::int64_t>(!separador(linha[i]) &&
                                              (i == 0 || separador(linha[i - 1])));
    }
    est->num_palavras += palavras;
    est->num_caracteres += palavras;
    est->tam_total_palavras += static_cast<std::int64_t>(fim);
    somar_separadores(linha + fim, n - fim, -1, est);
    examinar_maior(linha, fim, est);
    return fim;
}

#if defined(ESTATISTICA_X86)
bool cpu_tem_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

static const bool avx2 = cpu_tem_avx2();
#endif

void contar_separadores(const char *p, std::size_t n, estatistica *est) {
#if defined(ESTATISTICA_X86)
    avx2 ? contar_separadores_avx2(p, n, est) : contar_separadores_sse2(p, n, est);
#else
    contar_separadores_portatil(p, n, est);
#endif
}

std::size_t varrer_palavras(const char *linha, std::size_t n, estatistica *est) {
#if defined(ESTATISTICA_X86)
    return avx2 ? varrer_palavras_avx2(linha, n, est) : varrer_palavras_sse2(linha, n, est);
#else
    return varrer_palavras_portatil(linha, n, est);
#endif
}

std::size_t processar_linha_rapida(const char *linha, std::size_t n, estatistica *est) {
    contar_separadores(linha, n, est);
    return varrer_palavras(linha, n, est);
}
