// Varredura: conta espacos e pontuacao, corta o resto em palavras e
// atualiza o registro no lugar.
#pragma once

#include <cstddef>
#include <cstdint>

#include "estatistica.h"

// 1 para os nove sinais de pontuacao contados, 0 para qualquer outro byte.
int pontuacao(char c);

// A varredura de referencia de uma linha, um byte por vez, ate o NUL. Ela
// define o comportamento; a rapida tem de dar sempre o mesmo resultado.
void processar_linha(const char *linha, estatistica *est);

// A varredura rapida trabalha sobre os blocos lidos do arquivo, sem olhar
// linha a linha, e deixa para cada linha so o que depende dela.
//
// Sobre o bloco: separadores e inicios de palavra, com a regra de que um
// '\n' encerra a palavra (as linhas do leitor so tem '\n' no fim). O que a
// regra do bloco nao ve, porque depende de onde o leitor cortou as linhas,
// fica para fechar_linha: o corte de uma linha longa aos 299 bytes, que
// parte uma palavra em duas; o NUL, que esconde o resto da linha; e a maior
// palavra, que o bloco so aponta onde pode estar.
//
// Posicoes sao contadas em bytes desde o inicio do arquivo, para valerem
// mesmo depois de o leitor mover os dados no buffer.

// Intervalos de posicoes, em ordem, onde a linha precisa de um exame.
constexpr int MAX_JANELAS = 16;
struct janelas {
    std::uint64_t ini[MAX_JANELAS];
    std::uint64_t fim[MAX_JANELAS];
    int primeira;
    int quantas;
};

// O que passa de um bloco para o seguinte e de uma linha para a seguinte.
struct continuacao {
    std::uint64_t anterior; // 1 se o ultimo byte varrido e de palavra e nao e '\n'
    std::int64_t corrida;   // bytes de palavra seguidos ate o ultimo byte varrido
    janelas nuls;           // onde ha NUL
    janelas candidatas;     // onde pode haver uma palavra maior que a maior
    bool depois_de_corte;   // a ultima linha nao terminou em '\n'
    char ultimo;            // e este foi seu ultimo byte
};

void iniciar_continuacao(continuacao *c);

// Varre p[0, n), que comeca na posicao dada. Os blocos tem de vir em ordem,
// cada byte do arquivo uma vez.
void varrer_bloco(const char *p, std::size_t n, std::uint64_t posicao, continuacao *c,
                  estatistica *est);

// Completa a linha linha[0, n), na posicao dada, cujos bytes ja passaram por
// varrer_bloco; as linhas tem de vir em ordem. Devolve quantos bytes a
// varredura e o eco veem: ate o primeiro NUL, ou n.
std::size_t fechar_linha_devagar(const char *linha, std::size_t n, std::uint64_t posicao,
                                 continuacao *c, estatistica *est);

inline std::size_t fechar_linha(const char *linha, std::size_t n, std::uint64_t posicao,
                                continuacao *c, estatistica *est) {
    // Quase sempre nao ha janela aberta nem corte: so a soma dos bytes.
    if (c->nuls.quantas == 0 && c->candidatas.quantas == 0 && !c->depois_de_corte && n > 0 &&
        linha[n - 1] == '\n') {
        est->tam_total_palavras += static_cast<std::int64_t>(n);
        return n;
    }
    return fechar_linha_devagar(linha, n, posicao, c, est);
}

// As duas partes sobre uma linha so, como o leitor a entrega (um '\n' so no
// fim): o mesmo que processar_linha, sobre linha[0, n), sem ler alem dela.
std::size_t processar_linha_rapida(const char *linha, std::size_t n, estatistica *est);

// A posicao do primeiro '\n' de p[0, limite), ou limite se nao houver.
// limite vai ate JANELA_NL, e sempre se le JANELA_NL bytes a partir de p.
constexpr std::size_t JANELA_NL = 320;
std::size_t achar_nl(const char *p, std::size_t limite);
