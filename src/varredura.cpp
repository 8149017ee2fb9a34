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

// Acha, em linha[0, n), as palavras maiores que a maior ate aqui e guarda a
// primeira delas que for a mais longa.
static void examinar_maior(const char *linha, std::size_t n, estatistica *est) {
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

void abrir_janela(janelas *j, std::uint64_t ini, std::uint64_t fim) {
    if (j->quantas > 0) {
        const int ultima = (j->primeira + j->quantas - 1) % MAX_JANELAS;
        if (ini <= j->fim[ultima] || j->quantas == MAX_JANELAS) {
            j->fim[ultima] = fim > j->fim[ultima] ? fim : j->fim[ultima];
            return;
        }
    }
    const int nova = (j->primeira + j->quantas) % MAX_JANELAS;
    j->ini[nova] = ini;
    j->fim[nova] = fim;
    ++j->quantas;
}

// [ini, fim) toca alguma janela? As que ja ficaram para tras sao descartadas:
// as consultas vem em ordem.
static bool tocar(janelas *j, std::uint64_t ini, std::uint64_t fim) {
    while (j->quantas > 0 && j->fim[j->primeira] <= ini) {
        j->primeira = (j->primeira + 1) % MAX_JANELAS;
        --j->quantas;
    }
    return j->quantas > 0 && j->ini[j->primeira] < fim;
}

void iniciar_continuacao(continuacao *c) {
    *c = continuacao{};
}

void contar_separadores_portatil(const char *p, std::size_t n, estatistica *est) {
    std::int64_t separadores = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::int64_t *contador = contador_de(p[i], est)) {
            ++*contador;
            ++separadores;
        }
    }
    est->num_caracteres += separadores;
    est->tam_total_palavras -= separadores;
}

// Para a regra do bloco, o NUL conta como byte de palavra: fechar_linha
// desfaz o que vem depois dele com a mesma regra.
static bool continua_palavra(char anterior) {
    return !separador(anterior) && anterior != '\n';
}

void varrer_palavras_portatil(const char *p, std::size_t n, std::uint64_t posicao, continuacao *c,
                              estatistica *est) {
    std::int64_t palavras = 0;
    bool anterior = c->anterior != 0;
    for (std::size_t i = 0; i < n; ++i) {
        palavras += static_cast<std::int64_t>(!separador(p[i]) && !anterior);
        anterior = continua_palavra(p[i]);
    }
    c->anterior = anterior ? 1 : 0;
    est->num_palavras += palavras;
    est->num_caracteres += palavras;
    // Sem mascaras para achar corridas longas: toda linha e examinada.
    const std::uint64_t antes = posicao < ALCANCE_CANDIDATA ? 0 : posicao - ALCANCE_CANDIDATA;
    abrir_janela(&c->candidatas, antes, posicao + n + ALCANCE_CANDIDATA);
    if (std::memchr(p, '\0', n) != nullptr) {
        abrir_janela(&c->nuls, posicao, posicao + n);
    }
}

// Desfaz, para linha[k, n), tudo o que a regra do bloco contou ali: varre o
// trecho de novo, com os mesmos nucleos, num registro a parte, e o subtrai.
static void descontar_escondidos(const char *linha, std::size_t k, std::size_t n,
                                 estatistica *est) {
    estatistica escondidos;
    zerar_estatistica(&escondidos);
    // Sem procurar a maior palavra: o trecho nao e visto.
    escondidos.tam_maior_palavra = static_cast<std::int64_t>(ALCANCE_CANDIDATA);
    continuacao c;
    iniciar_continuacao(&c);
    c.anterior = k > 0 && continua_palavra(linha[k - 1]) ? 1 : 0;
    varrer_bloco(linha + k, n - k, 0, &c, &escondidos);
    est->num_espacos -= escondidos.num_espacos;
    est->num_pontos_finais -= escondidos.num_pontos_finais;
    est->num_virgulas -= escondidos.num_virgulas;
    est->num_ponto_virgulas -= escondidos.num_ponto_virgulas;
    est->num_dois_pontos -= escondidos.num_dois_pontos;
    est->num_exclamacoes -= escondidos.num_exclamacoes;
    est->num_interrogacoes -= escondidos.num_interrogacoes;
    est->num_aspas -= escondidos.num_aspas;
    est->num_abr_paren -= escondidos.num_abr_paren;
    est->num_fecha_paren -= escondidos.num_fecha_paren;
    est->num_caracteres -= escondidos.num_caracteres;
    est->num_palavras -= escondidos.num_palavras;
    est->tam_total_palavras -= escondidos.tam_total_palavras;
}

std::size_t fechar_linha_devagar(const char *linha, std::size_t n, std::uint64_t posicao,
                                 continuacao *c, estatistica *est) {
    if (n == 0) {
        return 0;
    }
    std::size_t visiveis = n;
    if (tocar(&c->nuls, posicao, posicao + n)) {
        const auto *nul = static_cast<const char *>(std::memchr(linha, '\0', n));
        if (nul != nullptr) {
            visiveis = static_cast<std::size_t>(nul - linha);
            descontar_escondidos(linha, visiveis, n, est);
        }
    }
    est->tam_total_palavras += static_cast<std::int64_t>(visiveis);
    // O corte aos 299 bytes faz do byte seguinte o inicio de uma palavra nova,
    // que a regra do bloco, olhando so os bytes, viu como continuacao.
    if (c->depois_de_corte && continua_palavra(c->ultimo) && !separador(linha[0])) {
        ++est->num_palavras;
        ++est->num_caracteres;
    }
    c->depois_de_corte = linha[n - 1] != '\n';
    c->ultimo = linha[n - 1];
    if (tocar(&c->candidatas, posicao, posicao + n)) {
        examinar_maior(linha, visiveis, est);
    }
    return visiveis;
}

#if defined(ESTATISTICA_X86)
bool cpu_tem_avx2() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

static const bool avx2 = cpu_tem_avx2();
#endif

void varrer_bloco(const char *p, std::size_t n, std::uint64_t posicao, continuacao *c,
                  estatistica *est) {
#if defined(ESTATISTICA_X86)
    if (avx2) {
        contar_separadores_avx2(p, n, est);
        varrer_palavras_avx2(p, n, posicao, c, est);
    } else {
        contar_separadores_sse2(p, n, est);
        varrer_palavras_sse2(p, n, posicao, c, est);
    }
#else
    contar_separadores_portatil(p, n, est);
    varrer_palavras_portatil(p, n, posicao, c, est);
#endif
}

std::size_t achar_nl(const char *p, std::size_t limite) {
#if defined(ESTATISTICA_X86)
    return avx2 ? achar_nl_avx2(p, limite) : achar_nl_sse2(p, limite);
#else
    const auto *nl = static_cast<const char *>(std::memchr(p, '\n', limite));
    return nl != nullptr ? static_cast<std::size_t>(nl - p) : limite;
#endif
}

std::size_t processar_linha_rapida(const char *linha, std::size_t n, estatistica *est) {
    continuacao c;
    iniciar_continuacao(&c);
    varrer_bloco(linha, n, 0, &c, est);
    return fechar_linha(linha, n, 0, &c, est);
}
