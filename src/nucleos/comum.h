// A parte da varredura do bloco que todos os nucleos dividem: dadas as
// mascaras de 64 bytes que cada nucleo calcula a seu modo ('\n', NUL, espaco,
// byte de palavra e CR), conta os inicios de palavra, anota as marcas (os
// CR LF entre elas) e aponta os grupos onde pode haver uma palavra maior que
// a maior ate ali.
//
// Incluido pelo fonte de cada nucleo: tudo aqui e static, para que cada um
// tenha sua copia compilada com as suas instrucoes, e nenhuma funcao
// compilada com AVX2 seja usada por quem nao as tem.
#pragma once

#include <cstdint>

#include "bits.h"
#include "nucleos/nucleos.h"

struct classes_64 {
    std::uint64_t nl;
    std::uint64_t nul;
    std::uint64_t espaco;
    std::uint64_t palavra; // nao e separador (o NUL e o '\n' tambem)
    // CR: tem de ser exato no byte antes de cada '\n' do grupo e no ultimo
    // byte valido; nos outros pode ser zero (so os CR LF importam).
    std::uint64_t cr;
};

// As somas por separador de p[0, n), um byte por vez pela tabela: para o
// que sobra depois dos vetores de um nucleo.
static inline void contar_um_a_um(const char *p, std::size_t n, contagem_separadores *total) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t k = classe(p[i]);
        if (k != PALAVRA) {
            ++total->de[k];
        }
    }
}

// A contagem dos bytes marcados pelas marcas: os inicios e os espacos pelas
// contagens de bits, e cada outro separador pela sua classe. Cada nucleo a
// compila com as suas instrucoes (a contagem de bits, onde ha, e uma so).
static inline void contar_marcados_pelas_marcas(const char *dados, const marcas_bloco *m,
                                                const grupo_marcado *lista, std::size_t n,
                                                contagem_marcada *c) {
    sinais_em_jogos sinais{};
    std::uint64_t espacos = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const marcas &g = m->de[lista[i].grupo];
        const std::uint64_t bits = lista[i].bits;
        c->inicios += contar_bits(g.inicio & bits);
        espacos += contar_bits(g.espaco & bits);
        somar_sinais(dados + lista[i].grupo * BYTES_POR_MARCA, g.separador & ~g.espaco & bits,
                     sinais);
    }
    juntar_sinais(sinais, espacos, &c->separadores);
}

// Os passos de erosao que acham, em 64 bits, r bits 1 seguidos: apos
// w &= w >> d[0], ..., w &= w >> d[5], o bit i fica ligado so se os r bits
// a partir de i estavam. Cada passo no maximo dobra o comprimento garantido.
struct erosao {
    unsigned d[6];
    std::uint64_t possivel; // zero se r > 64: nenhuma corrida cabe num grupo
};

static inline erosao preparar_erosao(std::int64_t r) {
    erosao e{{0, 0, 0, 0, 0, 0}, r <= 64 ? ~std::uint64_t{0} : 0};
    std::int64_t garantido = 1;
    for (unsigned &d : e.d) {
        const std::int64_t falta = r > 64 ? 0 : r - garantido;
        d = static_cast<unsigned>(falta < garantido ? (falta > 0 ? falta : 0) : garantido);
        garantido += d;
    }
    return e;
}

// a se c, senao b: o compilador faz disso um cmov, sem desvio.
static inline std::int64_t escolher(bool c, std::int64_t a, std::int64_t b) {
    return c ? a : b;
}

static inline bool tem_corrida(std::uint64_t w, const erosao &e) {
    w &= e.possivel;
    // Sem std::accumulate: nenhum template da biblioteca entra num nucleo,
    // para que nada compilado com AVX2 seja usado fora dele.
    for (const unsigned d : e.d) {
        // cppcheck-suppress useStlAlgorithm
        w &= w >> d;
    }
    return w != 0;
}

// O estado da varredura de grupos ao longo de uma chamada.
struct estado_grupos {
    std::uint64_t anterior;
    std::uint64_t anterior_cr;
    std::uint64_t anterior_na_corrida;
    std::int64_t corrida;
    std::int64_t recorde;
    bool procurar; // com um recorde de MAX_PALAVRA nao ha palavra maior a procurar
    erosao ligacoes_demais;
    std::uint64_t inicios;
    std::uint64_t nls;
    bool com_nul;
    bool com_candidata;
};

// Um grupo de 64 bytes, dos quais valem os bytes [lo, hi). Os bytes antes de
// lo ja foram varridos numa chamada anterior, e suas marcas ficam. Inline,
// para que os grupos inteiros saiam sem conta nenhuma de mascara.
//
// classificar da as mascaras do grupo e pode, de passagem, somar os
// separadores dos bytes validos no seu somador: quem ja tem os bytes nos
// registradores nao precisa le-los de novo.
template <typename somador, classes_64 (*classificar)(const char *, unsigned, unsigned, somador *)>
[[gnu::always_inline]] static inline void varrer_grupo(const char *dados, std::size_t k,
                                                       unsigned lo, unsigned hi, estado_grupos *g,
                                                       somador *sm, marcas_bloco *mb) {
    const classes_64 c = classificar(dados + k * BYTES_POR_MARCA, lo, hi, sm);
    const std::uint64_t validos = bits_entre(lo, hi);
    const std::uint64_t manter = ~(~std::uint64_t{0} << lo);
    const std::uint64_t pal = c.palavra & validos;
    // Byte de palavra que nao e '\n': o byte seguinte continua a palavra.
    const std::uint64_t segue = pal & ~c.nl;
    const std::uint64_t inicios = pal & ~((segue << 1U) | (g->anterior << lo));
    g->inicios += contar_bits(inicios);
    g->nls += contar_bits(c.nl & validos);
    // O CR de um CR LF pode estar no fim do grupo anterior.
    const std::uint64_t crlf = c.nl & ((c.cr << 1U) | (g->anterior_cr << lo)) & validos;
    g->anterior_cr = (c.cr >> (hi - 1)) & 1U;
    marcas &m = mb->de[k];
    m.nl = (m.nl & manter) | (c.nl & validos);
    m.crlf = (m.crlf & manter) | crlf;
    m.nul = (m.nul & manter) | (c.nul & validos);
    m.separador = (m.separador & manter) | (~c.palavra & validos);
    m.espaco = (m.espaco & manter) | (c.espaco & validos);
    m.inicio = (m.inicio & manter) | inicios;
    g->com_nul |= (c.nul & validos) != 0;
    g->anterior = (segue >> (hi - 1)) & 1U;
    bool longa = false;
    if (g->procurar) {
        // As corridas que podem conter uma palavra visivel: o NUL as corta,
        // e o '\n' de um CR LF fica de fora, porque o programa entrega um byte
        // so no lugar dos dois.
        const std::uint64_t corre = pal & ~c.nul & ~crlf;
        const std::uint64_t corre_segue = corre & ~c.nl;
        const std::uint64_t comecos = corre & ~((corre_segue << 1U) | (g->anterior_na_corrida << lo));
        // A corrida que vem de antes e as de dentro do grupo, sem desvios.
        const auto largura = static_cast<std::int64_t>(hi - lo);
        std::int64_t inicial = zeros_a_direita((comecos | ~corre) >> lo);
        inicial = inicial < largura ? inicial : largura;
        longa = (g->corrida + inicial > g->recorde) |
                (g->recorde == 0 ? corre != 0
                                 : tem_corrida(corre_segue & (corre >> 1U), g->ligacoes_demais));
        const std::int64_t desde_inicio =
            static_cast<std::int64_t>(hi) - static_cast<std::int64_t>(bit_mais_alto(comecos));
        g->anterior_na_corrida = (corre_segue >> (hi - 1)) & 1U;
        // Sem desvios: o tamanho das palavras varia demais para um desvio
        // aqui ser bem previsto.
        g->corrida = escolher(g->anterior_na_corrida != 0,
                              escolher(comecos == 0, g->corrida + largura, desde_inicio), 0);
    }
    mb->candidata[k] = static_cast<std::uint8_t>((mb->candidata[k] & (lo != 0)) | longa);
    g->com_candidata |= longa;
}

// Quantos grupos adiante pedir as marcas que se vao gravar: o bastante para
// que o pedido chegue antes da gravacao, e nao tanto que a linha saia do
// cache antes dela.
constexpr std::size_t GRUPOS_ADIANTE = 32;

// Pede de antemao, para escrever, as linhas de 64 bytes das marcas a partir
// das do grupo k + GRUPOS_ADIANTE. As marcas de um bloco sao lidas pelo eco,
// noutra linha de execucao, e na vez seguinte deste buffer as linhas ainda
// estao no cache de la: sem o pedido, cada gravacao esperaria que a sua
// viesse, uma de cada vez.
static inline void adiantar_marcas(marcas_bloco *mb, std::size_t k, unsigned linhas = 1) {
    const std::size_t alvo = k + GRUPOS_ADIANTE < NUM_MARCAS ? k + GRUPOS_ADIANTE : NUM_MARCAS - 1;
    const char *p = reinterpret_cast<const char *>(&mb->de[alvo]);
    for (unsigned i = 0; i < linhas; ++i) {
        __builtin_prefetch(p + std::size_t{64} * i, 1, 3);
    }
}

// Os grupos inteiros [k, ate) que um nucleo faz de outro jeito, varios de uma
// vez, com o mesmo estado; devolve o primeiro que sobrou para varrer_grupo.
// Sem lotes, todos sobram.
template <typename somador>
using funcao_lotes = std::size_t (*)(const char *dados, std::size_t k, std::size_t ate,
                                     estado_grupos *g, somador *sm, marcas_bloco *mb);

template <typename somador>
static inline std::size_t sem_lotes(const char * /*dados*/, std::size_t k, std::size_t /*ate*/,
                                    estado_grupos * /*g*/, somador * /*sm*/,
                                    marcas_bloco * /*mb*/) {
    return k;
}

// Varre dados[ini, fim) grupo a grupo: o primeiro e o ultimo podem ser
// parciais, os do meio sao inteiros.
template <typename somador, classes_64 (*classificar)(const char *, unsigned, unsigned, somador *),
          funcao_lotes<somador> lotes = sem_lotes<somador>>
static inline void varrer_grupos(const char *dados, std::size_t ini, std::size_t fim,
                                 std::int64_t recorde, rastro_nucleo *r, somas_bloco *s,
                                 somador *sm, marcas_bloco *mb) {
    mb->nl_no_trecho = 0;
    if (ini >= fim) {
        return;
    }
    // Uma corrida de recorde + 1 bytes tem recorde ligacoes entre vizinhos.
    estado_grupos g{r->anterior, r->anterior_cr, r->anterior_na_corrida, r->corrida, recorde,
                    recorde < static_cast<std::int64_t>(MAX_PALAVRA), preparar_erosao(recorde), 0,
                    0, false, false};
    std::size_t k = ini / BYTES_POR_MARCA;
    const std::size_t inteiros_ate = fim / BYTES_POR_MARCA;
    if (ini % BYTES_POR_MARCA != 0) {
        const auto hi = static_cast<unsigned>(k == inteiros_ate ? fim % BYTES_POR_MARCA : 64);
        varrer_grupo<somador, classificar>(dados, k, static_cast<unsigned>(ini % BYTES_POR_MARCA),
                                           hi, &g, sm, mb);
        ++k;
    }
    k = lotes(dados, k, inteiros_ate, &g, sm, mb);
    for (; k < inteiros_ate; ++k) {
        adiantar_marcas(mb, k);
        varrer_grupo<somador, classificar>(dados, k, 0, 64, &g, sm, mb);
    }
    if (k * BYTES_POR_MARCA < fim) {
        varrer_grupo<somador, classificar>(dados, k, 0, static_cast<unsigned>(fim % BYTES_POR_MARCA),
                                           &g, sm, mb);
    }
    r->anterior = g.anterior;
    r->anterior_cr = g.anterior_cr;
    r->anterior_na_corrida = g.anterior_na_corrida;
    r->corrida = g.corrida;
    s->inicios += g.inicios;
    mb->nl_no_trecho = g.nls;
    mb->com_nul |= g.com_nul;
    mb->com_candidata |= g.com_candidata;
}
