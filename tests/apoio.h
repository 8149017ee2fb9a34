// O que os testes e o fuzzer dividem: os nucleos que esta CPU roda, o modelo
// do que a passagem deve fazer, escrito do jeito mais direto, e a passagem
// de verdade rodada sobre bytes da memoria, com o eco capturado.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "estatistica.h"
#include "1_leitor.h"
#include "nucleos/nucleos.h"
#include "passagem.h"
#include "referencia.h"
#include "5_saida.h"

// Os nucleos da lista que esta CPU roda: todo teste de nucleo passa por
// todos eles.
inline std::vector<const nucleo *> nucleos_desta_cpu() {
    std::vector<const nucleo *> v;
    for (const nucleo &n : nucleos()) {
        if (n.roda_nesta_cpu()) {
            v.push_back(&n);
        }
    }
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

// O eco "%d %s" de cada pedaco e o registro da varredura de referencia.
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
    return eco;
}

// Todos os campos que a varredura e a passagem escrevem, menos a media.
inline bool iguais(const estatistica &a, const estatistica &b) {
    return a.num_espacos == b.num_espacos && a.num_pontos_finais == b.num_pontos_finais &&
           a.num_virgulas == b.num_virgulas && a.num_ponto_virgulas == b.num_ponto_virgulas &&
           a.num_dois_pontos == b.num_dois_pontos && a.num_exclamacoes == b.num_exclamacoes &&
           a.num_interrogacoes == b.num_interrogacoes && a.num_aspas == b.num_aspas &&
           a.num_abr_paren == b.num_abr_paren && a.num_fecha_paren == b.num_fecha_paren &&
           a.num_caracteres == b.num_caracteres && a.num_palavras == b.num_palavras &&
           a.num_linhas == b.num_linhas && a.tam_total_palavras == b.tam_total_palavras &&
           a.tam_maior_palavra == b.tam_maior_palavra &&
           std::strcmp(a.maior_palavra, b.maior_palavra) == 0;
}

// --- A passagem sobre bytes da memoria ---

// De onde a leitura falsa tira os bytes: em leituras de tamanhos sorteados
// ate passo_max (para que linhas, CR LF e NULs caiam nas divisas dos blocos),
// as vezes interrompidas por EINTR, com uma falha de EIO ao chegar a falha_em.
struct fonte_memoria {
    const char *dados;
    std::size_t tam;
    std::size_t entregues;
    std::size_t falha_em; // tam + 1: nunca
    std::size_t passo_max;
    std::uint32_t sorteio;
    bool interromper;
    bool interrompeu;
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
    if (f.entregues == f.falha_em) {
        errno = EIO;
        return -1;
    }
    const std::size_t ate = f.falha_em < f.tam ? f.falha_em : f.tam;
    f.sorteio = f.sorteio * 1103515245U + 12345U;
    std::size_t k = 1 + (f.sorteio >> 8U) % f.passo_max;
    k = k < n ? k : n;
    k = k < ate - f.entregues ? k : ate - f.entregues;
    if (k == 0) {
        return 0; // fim do texto (e dados pode ser nulo quando ele e vazio)
    }
    std::memcpy(buf, f.dados + f.entregues, k);
    f.entregues += k;
    return static_cast<ssize_t>(k);
}

struct resultado_passagem {
    int status;
    std::string eco; // tudo o que saiu, sem o relatorio
};

// Roda a passagem do nucleo n sobre o fluxo ja iniciado, com o eco num
// arquivo temporario lido de volta.
inline resultado_passagem rodar_fluxo(fluxo *f, const nucleo *n, estatistica *est) {
    static saida s;
    FILE *tmp = std::tmpfile();
    if (tmp == nullptr) {
        return {-1, "tmpfile falhou"};
    }
    iniciar_saida(&s, fileno(tmp));
    resultado_passagem r{percorrer(f, &s, n, "texto.txt", est), ""};
    std::rewind(tmp);
    char buf[65536];
    std::size_t lidos = 0;
    while ((lidos = std::fread(buf, 1, sizeof buf, tmp)) > 0) {
        r.eco.append(buf, lidos);
    }
    std::fclose(tmp);
    return r;
}

// A passagem sobre o texto, lido da memoria como fonte_memoria descreve.
inline resultado_passagem rodar_passagem(const nucleo *n, const std::string &texto,
                                         estatistica *est, std::size_t passo_max = TAM_BLOCO,
                                         std::size_t falha_em = SIZE_MAX,
                                         bool interromper = false,
                                         std::uint32_t sorteio = 12345) {
    fonte_atual = {texto.data(), texto.size(), 0, falha_em, passo_max, sorteio, interromper, false};
    static fluxo f;
    iniciar_fluxo(&f, -1, ler_da_memoria);
    return rodar_fluxo(&f, n, est);
}
