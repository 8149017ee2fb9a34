// O limite do benchmark: o laco mais barato que escreve o mesmo eco que o
// programa, das mesmas marcas, sem as contagens do relatorio e sem a busca
// da maior palavra. Le texto.txt do diretorio atual com o leitor do
// programa, varre cada bloco trecho a trecho com o nucleo escolhido e corta
// as linhas pelos '\n' marcados, com o mesmo corte e o mesmo eco. Escreve so
// o eco, sem o relatorio, pela mesma saida do programa (os mesmos buffers e
// a mesma escrita de fundo): a diferenca entre os dois e so o que o
// programa conta e procura.
// Uso: limite > saida
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "1_leitor.h"
#include "2_varredura.h"
#include "3_linhas.h"
#include "4_eco.h"
#include "5_saida.h"
#include "bits.h"
#include "plataforma/plataforma.h"

namespace {

// Os bytes do pedaco antes do primeiro NUL do seu texto, pelas marcas (o
// '\n' e o CR de um CR LF nao sao NUL).
std::size_t visiveis_ate_o_nul(const marcas_bloco *m, pedaco p) {
    const std::size_t fim_texto = p.ini + p.tam - (p.com_nl ? 1 : 0);
    for (std::size_t k = p.ini / BYTES_POR_MARCA; k * BYTES_POR_MARCA < fim_texto; ++k) {
        const std::uint64_t achados =
            m->de[k].nul & bits_no_grupo(k * BYTES_POR_MARCA, p.ini, fim_texto);
        if (achados != 0) {
            return k * BYTES_POR_MARCA + zeros_a_direita(achados) - p.ini;
        }
    }
    return p.tam;
}

// Ecoa os pedacos que terminam num '\n' ja varrido, ate o buffer encher ou
// os '\n' acabarem; devolve true se os '\n' acabaram. O '\n' de uma linha
// longa fica no cursor ate o ultimo pedaco dela. Com nul, o bloco tem NUL e
// cada pedaco e cortado no primeiro.
template <std::size_t fixos, bool nul>
bool ecoar_linhas(cursor_nl *c, const char *dados, const marcas_bloco *m, saida *s) {
    const espaco_saida e = reservar(s, MAX_ECO_GRUPO);
    if (e.p == nullptr) {
        return true; // o erro ja foi relatado; terminar_saida o devolve
    }
    char *destino = e.p;
    const char *const cheio = e.fim - MAX_ECO_GRUPO;
    std::size_t nl = 0;
    bool acabou = false;
    while (destino <= cheio) {
        if (!linhas_detalhe::proximo_nl(c, m, &nl)) {
            acabou = true;
            break;
        }
        pedaco p = linhas_detalhe::ate_o_nl(c->ini, nl, linhas_detalhe::cr_antes(m, nl));
        if (p.com_nl) {
            c->resto &= c->resto - 1;
            c->ini = nl + 1;
        } else {
            c->ini += p.tam;
        }
        if (nul) {
            p.visiveis = visiveis_ate_o_nul(m, p);
        }
        destino = ecoar<fixos>(destino, dados, p);
        // As linhas vazias logo a seguir no mesmo grupo, de uma vez.
        if (p.tam == 1) {
            const std::size_t bit = c->ini % BYTES_POR_MARCA;
            if (bit != 0 && (c->resto >> bit & 1U) != 0) {
                const auto n = static_cast<std::size_t>(zeros_a_direita(~(c->resto >> bit)));
                c->resto &= ~bits_entre(bit, bit + n);
                c->ini += n;
                destino = ecoar_vazias(destino, n);
            }
        }
    }
    confirmar(s, destino);
    return acabou;
}

// O eco com a copia fixa da largura tipica das linhas do trecho, como o
// programa escolhe: uma vez e meia a media, para que quase todas caibam.
void ecoar_trecho(cursor_nl *c, const char *dados, const marcas_bloco *m, std::size_t ini,
                  std::size_t fim, saida *s) {
    const std::size_t largura = (fim - ini) * 3 / 2 / (trecho_de(m, fim).nl + 1);
    for (;;) {
        bool acabou = false;
        if (trecho_de(m, fim).com_nul) {
            acabou = ecoar_linhas<LARGURA_ECO, true>(c, dados, m, s);
        } else if (largura <= 16) {
            acabou = ecoar_linhas<16, false>(c, dados, m, s);
        } else if (largura <= 32) {
            acabou = ecoar_linhas<32, false>(c, dados, m, s);
        } else if (largura <= 64) {
            acabou = ecoar_linhas<64, false>(c, dados, m, s);
        } else if (largura <= 128) {
            acabou = ecoar_linhas<128, false>(c, dados, m, s);
        } else {
            acabou = ecoar_linhas<256, false>(c, dados, m, s);
        }
        if (acabou || s->erro != 0) {
            return;
        }
    }
}

// Depois do ultimo '\n' do bloco, a regra de proxima_do_resto: um pedaco
// cheio sai assim que nenhum byte seguinte pode muda-lo (so um CR no fim
// ainda pode ser de um CR LF); no fim do arquivo, sai o que sobrou.
void ecoar_resto(cursor_nl *c, const bloco_lido *b, const marcas_bloco *m, saida *s) {
    for (;;) {
        const std::size_t n = b->fim - c->ini;
        const bool cheio =
            n >= TAM_LINHA || (n == MAX_PEDACO && b->dados[c->ini + MAX_PEDACO - 1] != '\r');
        if (n == 0 || (!cheio && !b->acabou)) {
            return;
        }
        const std::size_t tam = n < MAX_PEDACO ? n : MAX_PEDACO;
        pedaco p{c->ini, tam, tam, false, false};
        if (m->com_nul) {
            p.visiveis = visiveis_ate_o_nul(m, p);
        }
        c->ini += tam;
        const espaco_saida e = reservar(s, MAX_ECO);
        if (e.p == nullptr) {
            return;
        }
        confirmar(s, ecoar(e.p, b->dados, p));
    }
}

// Grandes demais para a pilha.
fluxo f;
varredura v;
saida s;
// Sem busca da maior palavra, as marcas de candidata nao sao lidas; com o
// recorde no maximo, quase nenhum grupo vira candidato.
std::atomic<std::int64_t> recorde{static_cast<std::int64_t>(MAX_PALAVRA)};

} // namespace

int main() {
    const int fd = abrir_leitura("texto.txt");
    if (fd < 0) {
        std::fprintf(stderr, "limite: nao foi possivel abrir texto.txt: %s\n",
                     std::strerror(errno));
        return 1;
    }
    iniciar_saida(&s, SAIDA_PADRAO);
    iniciar_fluxo(&f, fd);
    iniciar_varredura(&v, nucleo_escolhido(), &recorde);
    // Cada bloco e varrido na linha que o leu, como no programa.
    preparar_blocos(&f, preparo_da_varredura(&v));
    cursor_nl c{0, 0, 0, 0, SEM_PENDENTE};
    bloco_lido b{};
    do {
        b = encher(&f);
        const marcas_bloco *m = marcas_do_bloco(&v, &b);
        c.ini -= b.deslocados;
        c.grupo = c.ini / BYTES_POR_MARCA;
        c.resto = m->de[c.grupo].nl & bits_a_partir(c.ini % BYTES_POR_MARCA);
        for (std::size_t ini = b.novos; ini < b.fim;) {
            const std::size_t fim = fim_do_trecho(ini, b.fim);
            c.ultimo_grupo = (fim - 1) / BYTES_POR_MARCA;
            ecoar_trecho(&c, b.dados, m, ini, fim, &s);
            ini = fim;
        }
        ecoar_resto(&c, &b, m, &s);
    } while (!b.acabou && s.erro == 0);
    soltar_fluxo(&f);
    fechar(fd);
    if (b.erro != 0) {
        std::fprintf(stderr, "limite: erro ao ler texto.txt: %s\n", std::strerror(b.erro));
        return 1;
    }
    return terminar_saida(&s) ? 0 : 1;
}
