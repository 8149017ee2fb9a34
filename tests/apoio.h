// O que os testes e o fuzzer dividem: os nucleos que esta CPU roda, o modelo
// do que a passagem deve fazer, escrito do jeito mais direto, e a passagem
// de verdade rodada sobre bytes da memoria, com o eco capturado.
#pragma once

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "estatistica.h"
#include "1_leitor.h"
#include "nucleos/lista.h"
#include "passagem.h"
#include "referencia.h"
#include "5_saida.h"

// Os nucleos da lista que esta CPU roda: todo teste de nucleo passa por
// todos eles. Os que ela nao roda ficam de fora, e isso sai na saida de
// erros, uma vez por processo (no log de cada teste, e no comeco do fuzzer):
// um nucleo da lista pulado nao passa por testado.
inline std::vector<const nucleo *> nucleos_desta_cpu() {
    static bool avisado = false;
    std::vector<const nucleo *> v;
    for (const nucleo &n : nucleos()) {
        if (n.roda_nesta_cpu()) {
            v.push_back(&n);
        } else if (!avisado) {
            std::fprintf(stderr, "[ PULADO   ] nucleo %s: esta CPU nao tem as instrucoes dele\n",
                         n.nome);
        }
    }
    avisado = true;
    return v;
}

// --- O modelo ---

// O texto como o leitor o mostra: cada CR logo antes de um '\n' some.
inline std::string traduzir_crlf(const std::string &s) {
    std::string t;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) {
            t += s[i];
        }
    }
    return t;
}

// Pedacos de ate MAX_PEDACO bytes, cada um terminado no '\n' da linha se
// ele couber.
inline std::vector<std::string> cortar(const std::string &s) {
    std::vector<std::string> pedacos;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        while (j < s.size() && j - i < MAX_PEDACO && s[j] != '\n') {
            ++j;
        }
        if (j < s.size() && s[j] == '\n' && j - i < MAX_PEDACO) {
            ++j;
        }
        pedacos.push_back(s.substr(i, j - i));
        i = j;
    }
    return pedacos;
}

// O eco "%d %s" de cada pedaco e o registro da varredura de referencia,
// com a media do fim da passagem.
inline std::string referencia(const std::vector<std::string> &pedacos, estatistica *est) {
    std::string eco;
    char linha[TAM_LINHA];
    for (const std::string &p : pedacos) {
        std::memcpy(linha, p.data(), p.size());
        linha[p.size()] = '\0';
        ++est->num_linhas;
        processar_linha(linha, est);
        eco += std::to_string(p.size() - 1) + " " + linha;
    }
    calcular_media(est);
    return eco;
}

// O registro campo a campo, pela decomposicao estruturada: um campo novo no
// registro faz esta linha parar de compilar ate entrar na lista, e entao ja
// e comparado por iguais e mostrado por descrever.
inline auto campos(const estatistica &e) {
    const auto &[espacos, pontos, virgulas, ponto_virgulas, dois_pontos, exclamacoes,
                 interrogacoes, abre, fecha, aspas, caracteres, palavras, linhas, total, media,
                 tam_maior, maior] = e;
    return std::tie(espacos, pontos, virgulas, ponto_virgulas, dois_pontos, exclamacoes,
                    interrogacoes, abre, fecha, aspas, caracteres, palavras, linhas, total, media,
                    tam_maior, maior);
}

// Iguais como o relatorio os mostraria: a media bit a bit (dois NaN sao
// iguais), a palavra ate o NUL.
inline bool campo_igual(std::int64_t a, std::int64_t b) {
    return a == b;
}
inline bool campo_igual(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) ||
           std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
inline bool campo_igual(const char (&a)[TAM_PALAVRA], const char (&b)[TAM_PALAVRA]) {
    return std::strcmp(a, b) == 0;
}

inline bool iguais(const estatistica &a, const estatistica &b) {
    return std::apply(
        [&b](const auto &...x) {
            return std::apply([&x...](const auto &...y) { return (campo_igual(x, y) && ...); },
                              campos(b));
        },
        campos(a));
}

inline std::string campo_em_texto(std::int64_t x) {
    return std::to_string(x);
}
inline std::string campo_em_texto(float x) {
    return std::to_string(x);
}
inline std::string campo_em_texto(const char (&x)[TAM_PALAVRA]) {
    return '"' + std::string(x) + '"';
}

// O registro numa linha, para a mensagem de um teste que falhou.
inline std::string descrever(const estatistica &e) {
    std::string s;
    std::apply([&s](const auto &...x) { ((s += campo_em_texto(x) + " "), ...); }, campos(e));
    return s;
}

// --- A passagem sobre bytes da memoria ---

// A leitura falsa de todos os testes: tira os bytes de fonte_atual, em
// leituras de tamanhos sorteados ate passo_max (para que linhas, CR LF e NULs
// caiam nas divisas dos blocos), ou nos tamanhos de 'blocos', se houver, ou
// cheias, do tamanho pedido, como as de um arquivo comum;
// interrompe cada leitura uma vez com EINTR, se pedido, e falha com EIO ao
// chegar a falha_em. Depois da falha so da o fim do arquivo: um leitor que
// insistisse em vez de parar no erro acabaria com status 0, e o teste o
// veria, em vez de ficar preso num laco de leituras.
struct fonte_memoria {
    const char *dados;
    std::size_t tam;
    std::size_t entregues;
    std::size_t falha_em; // SIZE_MAX: nunca
    std::size_t passo_max;
    std::uint32_t sorteio;
    bool interromper;
    bool interrompeu;
    bool cheias;
    std::vector<std::size_t> blocos; // os tamanhos das leituras, em ordem
    std::size_t bloco;               // a proxima delas
    bool falhou;                     // ja devolveu o EIO
};

inline fonte_memoria fonte_atual;

inline ssize_t ler_da_memoria(int /*fd*/, void *buf, std::size_t n) {
    fonte_memoria &f = fonte_atual;
    if (f.interromper && !f.interrompeu) {
        f.interrompeu = true;
        errno = EINTR;
        return -1;
    }
    f.interrompeu = false;
    if (f.falhou) {
        return 0;
    }
    if (f.entregues >= f.falha_em) {
        f.falhou = true;
        errno = EIO;
        return -1;
    }
    const std::size_t ate = f.falha_em < f.tam ? f.falha_em : f.tam;
    std::size_t k = 0;
    if (f.bloco < f.blocos.size()) {
        k = f.blocos[f.bloco++];
    } else if (f.cheias) {
        k = n;
    } else {
        f.sorteio = f.sorteio * 1103515245U + 12345U;
        k = 1 + (f.sorteio >> 8U) % f.passo_max;
    }
    k = k < n ? k : n;
    k = k < ate - f.entregues ? k : ate - f.entregues;
    if (k == 0) {
        return 0; // fim do texto (e dados pode ser nulo quando ele e vazio)
    }
    std::memcpy(buf, f.dados + f.entregues, k);
    f.entregues += k;
    return static_cast<ssize_t>(k);
}

// Como a leitura falsa entrega o texto.
struct jeito_de_ler {
    std::size_t passo_max = TAM_BLOCO;
    std::size_t falha_em = SIZE_MAX;
    bool interromper = false;
    bool cheias = false;
    std::uint32_t sorteio = 12345;
    std::vector<std::size_t> blocos = {};
};

// Poe o texto na leitura falsa.
inline void preparar_leitura(const std::string &texto, const jeito_de_ler &j) {
    fonte_atual = {texto.data(), texto.size(), 0,        j.falha_em, j.passo_max, j.sorteio,
                   j.interromper, false,      j.cheias, j.blocos,   0,        false};
}

struct resultado_passagem {
    int status;
    std::string eco; // tudo o que saiu, sem o relatorio
};

// Onde a saida da captura vai dar: um arquivo comum ou um pipe, os dois pela
// escrita de fundo, ou um arquivo escrito na hora, como /dev/null seria.
enum class destino { arquivo, arquivo_na_hora, pipe };

// A captura da saida de todos os testes: passar recebe uma saida sobre um
// arquivo temporario (ou um pipe lido por outra linha de execucao) e
// devolve o status da passagem; a saida e terminada (se a passagem nao a
// terminou numa falha) e lida de volta.
template <typename F>
resultado_passagem capturar(F passar, destino d = destino::arquivo) {
    static saida s;
    if (d == destino::pipe) {
        int par[2];
        if (pipe(par) != 0) {
            return {-1, "pipe falhou"};
        }
        std::string lido;
        std::thread leitor([&] {
            char buf[65536];
            ssize_t n = 0;
            while ((n = read(par[0], buf, sizeof buf)) > 0) {
                lido.append(buf, static_cast<std::size_t>(n));
            }
        });
        iniciar_saida(&s, par[1]);
        resultado_passagem r{passar(&s), ""};
        if (r.status == 0 && !terminar_saida(&s)) {
            r.status = 1;
        }
        close(par[1]);
        leitor.join();
        close(par[0]);
        r.eco = lido;
        return r;
    }
    // Um arquivo temporario so, reescrito do comeco a cada captura: criar um
    // por captura, ou esvazia-lo, custa mais que a passagem de um texto
    // pequeno. O que vale e o que a passagem escreveu, ate onde ela parou.
    static FILE *const tmp = std::tmpfile();
    if (tmp == nullptr || lseek(fileno(tmp), 0, SEEK_SET) != 0) {
        return {-1, "tmpfile falhou"};
    }
    iniciar_saida(&s, fileno(tmp),
                  d == destino::arquivo_na_hora ? jeito_de_escrever::na_hora
                                                : jeito_de_escrever::pelo_destino);
    resultado_passagem r{passar(&s), ""};
    if (r.status == 0 && !terminar_saida(&s)) {
        r.status = 1;
    }
    const off_t escritos = lseek(fileno(tmp), 0, SEEK_CUR);
    r.eco.resize(escritos > 0 ? static_cast<std::size_t>(escritos) : 0);
    if (!r.eco.empty() &&
        pread(fileno(tmp), r.eco.data(), r.eco.size(), 0) != static_cast<ssize_t>(r.eco.size())) {
        return {-1, "pread falhou"};
    }
    return r;
}

// A passagem do nucleo n sobre o texto, lido da memoria pela leitura falsa.
inline resultado_passagem rodar_passagem(const nucleo *n, const std::string &texto,
                                         estatistica *est, const jeito_de_ler &j = {}) {
    preparar_leitura(texto, j);
    static fluxo f;
    iniciar_fluxo(&f, -1, ler_da_memoria);
    return capturar([&](saida *s) { return percorrer(&f, s, n, "texto.txt", est); });
}
