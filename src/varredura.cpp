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

// Conta um separador; devolve false se o byte inicia uma palavra.
static bool contar_separador(char c, estatistica *est) {
    switch (c) {
    case ' ':
        ++est->num_espacos;
        return true;
    case '.':
        ++est->num_pontos_finais;
        return true;
    case ',':
        ++est->num_virgulas;
        return true;
    case ';':
        ++est->num_ponto_virgulas;
        return true;
    case ':':
        ++est->num_dois_pontos;
        return true;
    case '!':
        ++est->num_exclamacoes;
        return true;
    case '?':
        ++est->num_interrogacoes;
        return true;
    case '"':
        ++est->num_aspas;
        return true;
    case '(':
        ++est->num_abr_paren;
        return true;
    case ')':
        ++est->num_fecha_paren;
        return true;
    default:
        return false;
    }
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

static void guardar_palavra(const char *palavra, std::size_t tam, estatistica *est) {
    est->tam_total_palavras += static_cast<std::int64_t>(tam);
    ++est->num_palavras;
    comparar_maior(palavra, tam, est);
}

static bool separador(char c) {
    return c == ' ' || pontuacao(c) != 0;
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

std::size_t varrer_portatil(const char *linha, std::size_t n, estatistica *est) {
    const auto *nul = static_cast<const char *>(std::memchr(linha, '\0', n));
    if (nul != nullptr) {
        n = static_cast<std::size_t>(nul - linha);
    }
    std::size_t i = 0;
    while (i < n) {
        ++est->num_caracteres;
        if (contar_separador(linha[i], est)) {
            ++i;
            continue;
        }
        const std::size_t inicio = i;
        while (i < n && !separador(linha[i])) {
            ++i;
        }
        guardar_palavra(linha + inicio, i - inicio, est);
    }
    return n;
}

void processar_linha(const char *linha, estatistica *est) {
    varrer_portatil(linha, std::strlen(linha), est);
}

std::size_t processar_linha_rapida(const char *linha, std::size_t n, estatistica *est) {
#if defined(ESTATISTICA_X86)
    static const bool avx2 = cpu_tem_avx2();
    return avx2 ? varrer_avx2(linha, n, est) : varrer_sse2(linha, n, est);
#else
    return varrer_portatil(linha, n, est);
#endif
}

#if defined(ESTATISTICA_X86)
bool cpu_tem_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}
#endif
