// O leitor: le o arquivo em blocos num buffer fixo e corta dele as linhas,
// em pedacos de no maximo 299 bytes, com o '\n' guardado.
//
// Os '\n' nao sao procurados aqui: a varredura do bloco ja os marcou, e o
// leitor so anda de marca em marca. Como um arquivo aberto em modo texto,
// o leitor nunca mostra o CR de um CR LF: so o CR logo antes de um '\n' e
// descartado, e so ali ele pode estar, entao basta olhar o byte antes de
// cada '\n'. Os bytes ficam no buffer como chegaram; o pedaco diz onde o
// CR foi trocado pelo '\n'.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bits.h"
#include "plataforma/plataforma.h"
#include "nucleos/nucleos.h"
#include "tamanhos.h"

struct fluxo {
    int fd;
    funcao_leitura ler;
    int erro;         // errno da leitura que falhou; 0 enquanto nada falhou
    bool fim_arquivo; // read ja devolveu 0
    std::size_t ini;  // proximo byte ainda nao entregue
    std::size_t novos; // inicio dos bytes que a ultima leitura trouxe
    std::size_t fim;  // fim dos bytes validos
    alignas(BYTES_POR_MARCA) char dados[TAM_DADOS];
};

// ler nulo quer dizer ler_bloco.
void iniciar_fluxo(fluxo *f, int fd, funcao_leitura ler = nullptr);

// Leva a sobra (os bytes ainda nao entregues) para o inicio do buffer, com
// o comeco do seu grupo de 64, e le mais um bloco depois dela: os bytes
// novos ficam em [novos, fim). Devolve quantos bytes os dados andaram para
// tras, um multiplo de 64, para que as marcas andem junto. Num erro de
// leitura, erro fica com o errno.
std::size_t encher(fluxo *f);

// Um pedaco entregue: dados[ini, ini + tam), mas, se com_nl, o ultimo byte
// entregue e um '\n' (no buffer pode estar o CR de um CR LF; cr diz se
// esta). Passa por valor: a passagem o guarda nos registradores.
struct pedaco {
    std::size_t ini;
    std::size_t tam;
    std::size_t cr;
    bool com_nl;
};

// O fim dos bytes do arquivo que o pedaco consumiu, o CR LF inteiro incluido.
inline std::size_t fim_bruto(pedaco p) {
    return p.ini + p.tam + p.cr;
}

// Onde a procura do proximo '\n' marcado esta. Fica numa variavel local
// da passagem enquanto ela corta as linhas de um bloco, para que nada disso
// va e volte da memoria a cada linha.
struct cursor_nl {
    std::size_t ini; // proximo byte a entregar
    std::size_t grupo;
    std::size_t ultimo_grupo;
    std::uint64_t resto;  // '\n' do grupo ainda nao vistos
    std::size_t pendente; // '\n' de uma linha longa ja achado, ou SEM_PENDENTE
};

constexpr std::size_t SEM_PENDENTE = ~std::size_t{0};

// Quem corta as linhas devolve ao fluxo onde o cursor parou.
inline void devolver_cursor(fluxo *f, const cursor_nl *c) {
    f->ini = c->ini;
}

// Poe o cursor no proximo byte a entregar, depois de encher, com os dados
// varridos ate 'varridos'. Quem corta as linhas o devolve com devolver_cursor
// no fim.
cursor_nl iniciar_cursor(const fluxo *f, const marcas_bloco *m, std::size_t varridos);

// Mais dados varridos, ate 'varridos': o cursor pode ir ate eles.
inline void estender_cursor(cursor_nl *c, std::size_t varridos) {
    if (varridos > c->grupo * BYTES_POR_MARCA) {
        c->ultimo_grupo = (varridos - 1) / BYTES_POR_MARCA;
    }
}

// O proximo pedaco que termina num '\n' marcado, ou o corte de 299 bytes de
// uma linha que tem um; tam 0 se nao ha '\n' adiante nos dados.
inline pedaco ler_linha(cursor_nl *c, const char *dados, const marcas_bloco *m) {
    std::size_t nl = c->pendente;
    if (nl == SEM_PENDENTE) {
        while (c->resto == 0) {
            if (c->grupo == c->ultimo_grupo) {
                return {0, 0, 0, false};
            }
            ++c->grupo;
            c->resto = m->de[c->grupo].nl;
        }
        nl = c->grupo * BYTES_POR_MARCA + zeros_a_direita(c->resto);
        c->resto &= c->resto - 1;
    }
    const std::size_t a = c->ini;
    const std::size_t cr = nl > a && dados[nl - 1] == '\r' ? 1 : 0;
    const std::size_t texto = nl - a - cr;
    if (texto < MAX_PEDACO) {
        c->ini = nl + 1;
        c->pendente = SEM_PENDENTE;
        return {a, texto + 1, cr, true};
    }
    c->ini = a + MAX_PEDACO;
    c->pendente = nl;
    return {a, MAX_PEDACO, 0, false};
}

// Depois do ultimo '\n': um pedaco cheio de 299 bytes assim que nenhum byte
// seguinte pode muda-lo (so um CR no fim ainda pode ser de um CR LF), ou,
// no fim do arquivo ou depois de uma falha de leitura, o que sobrou.
// tam 0 se e preciso ler mais.
pedaco ler_resto(fluxo *f);
