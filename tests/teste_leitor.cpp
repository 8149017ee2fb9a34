#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "apoio.h"
#include "1_leitor.h"
#include "5_saida.h"
#include "passagem.h"

namespace {

using namespace std::string_literals;

struct linha_lida {
    int resultado;
    std::string texto;
};

// O eco que as linhas lidas dao: o resultado do leitor (tamanho menos um)
// e o texto ate o primeiro NUL.
std::string eco_de(const std::vector<linha_lida> &linhas) {
    std::string eco;
    for (const linha_lida &l : linhas) {
        eco += std::to_string(l.resultado) + " " + l.texto.substr(0, l.texto.find('\0'));
    }
    return eco;
}

// Le os blocos ate o fim com cada nucleo, uma leitura por bloco: o eco de
// cada um e se o registro bateu com o do modelo.
struct lido {
    const char *nucleo;
    resultado_passagem r;
    bool registro_do_modelo;
};

std::vector<lido> ler_tudo(const std::vector<std::string> &blocos) {
    std::string texto;
    jeito_de_ler j;
    for (const std::string &b : blocos) {
        texto += b;
        j.blocos.push_back(b.size());
    }
    estatistica modelo;
    zerar_estatistica(&modelo);
    referencia(cortar(traduzir_crlf(texto)), &modelo);
    std::vector<lido> r;
    for (const nucleo *n : nucleos_desta_cpu()) {
        estatistica est;
        zerar_estatistica(&est);
        const resultado_passagem rp = rodar_passagem(n, texto, &est, j);
        r.push_back({n->nome, rp, iguais(est, modelo)});
    }
    return r;
}

struct caso_leitor {
    const char *nome;
    std::vector<std::string> blocos;
    std::vector<linha_lida> esperado;
};

const std::string x299(299, 'x');

// As linhas de a e depois as de b.
std::vector<linha_lida> e_depois(std::vector<linha_lida> a, const std::vector<linha_lida> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<caso_leitor> casos_leitor() {
    return {
        {"linha_com_newline", {"abc\n"}, {{3, "abc\n"}}},
        {"linha_sem_newline", {"abc"}, {{2, "abc"}}},
        {"so_newline", {"\n"}, {{0, "\n"}}},
        {"vazio", {}, {}},
        {"linhas_vazias_seguidas", {"\n\nz\n"}, {{0, "\n"}, {0, "\n"}, {1, "z\n"}}},
        {"linha_de_299", {x299 + "\n"}, {{298, x299}, {0, "\n"}}},
        {"linha_de_300", {x299 + "y\n"}, {{298, x299}, {1, "y\n"}}},
        {"linha_de_650",
         {std::string(650, 'x') + "\n"},
         {{298, x299}, {298, x299}, {52, std::string(52, 'x') + "\n"}}},
        // Uma linha longa que acaba no primeiro '\n' de um grupo de 64 so de
        // '\n': o lote das linhas comuns para nela, com o grupo inteiro ainda
        // por entregar, e as vazias saem depois do corte.
        {"linha_longa_e_um_grupo_so_de_vazias",
         {x299 + std::string(21, 'x') + std::string(BYTES_POR_MARCA, '\n') + "z\n"},
         e_depois(e_depois({{298, x299}, {21, std::string(21, 'x') + "\n"}},
                           std::vector<linha_lida>(BYTES_POR_MARCA - 1, {0, "\n"})),
                  {{1, "z\n"}})},
        // No fim do arquivo, um pedaco cheio sem '\n' nao e corte: nada vem depois.
        {"pedaco_cheio_no_fim_do_arquivo", {x299}, {{298, x299}}},
        {"linha_de_298_cabe_com_newline",
         {std::string(298, 'x') + "\n"},
         {{298, std::string(298, 'x') + "\n"}}},
        {"nul_e_guardado", {"ab\0cd\n"s}, {{5, "ab\0cd\n"s}}},
        {"bytes_altos_e_ctrl_z", {"\xc3\xa3\x1a\xff\n"}, {{4, "\xc3\xa3\x1a\xff\n"}}},
        {"crlf", {"a\r\nb\r\n"}, {{1, "a\n"}, {1, "b\n"}}},
        {"cr_solto_fica", {"a\rb\n"}, {{3, "a\rb\n"}}},
        {"cr_no_fim_do_arquivo_fica", {"a\r"}, {{1, "a\r"}}},
        {"cr_antes_de_crlf", {"\r\r\n"}, {{1, "\r\n"}}},
        {"crlf_entre_blocos", {"abc\r", "\nxyz"}, {{3, "abc\n"}, {2, "xyz"}}},
        {"cr_no_fim_do_bloco_seguido_de_letra", {"abc\r", "x\n"}, {{5, "abc\rx\n"}}},
        {"cr_no_fim_do_bloco_e_do_arquivo", {"abc\r"}, {{3, "abc\r"}}},
        {"crs_seguidos_entre_blocos", {"a\r", "\r", "\n"}, {{2, "a\r\n"}}},
        // Sem o CR a linha cabe inteira com o '\n' num pedaco.
        {"crlf_entre_blocos_no_limite",
         {std::string(298, 'x') + "\r", "\n"},
         {{298, std::string(298, 'x') + "\n"}}},
        {"crlf_depois_de_pedaco_cheio", {x299 + "\r", "\n"}, {{298, x299}, {0, "\n"}}},
        // O pedaco que espera o '\n' do bloco seguinte comeca logo antes de
        // um grupo de 64: o leitor tem de guardar ele inteiro.
        {"crlf_entre_blocos_no_limite_fora_do_inicio",
         {std::string(62, 'a') + "\n" + std::string(298, 'x') + "\r", "\n"},
         {{62, std::string(62, 'a') + "\n"}, {298, std::string(298, 'x') + "\n"}}},
        {"linha_atravessa_blocos", {"ab", "cd", "e\nf"}, {{5, "abcde\n"}, {0, "f"}}},
        // Cada marca logo antes, em cima e logo depois da divisa de dois blocos.
        {"nl_abre_o_bloco", {"abc", "\ndef\n"}, {{3, "abc\n"}, {3, "def\n"}}},
        {"nl_fecha_o_bloco", {"abc\n", "def\n"}, {{3, "abc\n"}, {3, "def\n"}}},
        {"nul_fecha_o_bloco", {"ab\0"s, "cd e\n"}, {{7, "ab\0cd e\n"s}}},
        {"nul_abre_o_bloco", {"ab", "\0cd\n"s}, {{5, "ab\0cd\n"s}}},
        {"nul_e_crlf_entre_blocos", {"a\0b\r"s, "\nc\n"}, {{3, "a\0b\n"s}, {1, "c\n"}}},
        {"corte_na_divisa", {x299, "yz\n"}, {{298, x299}, {2, "yz\n"}}},
        {"corte_um_antes_da_divisa", {x299 + "y", "z\n"}, {{298, x299}, {2, "yz\n"}}},
        {"corte_um_depois_da_divisa",
         {std::string(298, 'x'), "yz\n"},
         {{298, std::string(298, 'x') + "y"}, {1, "z\n"}}},
        // O NUL logo depois de um corte esconde o pedaco inteiro: nenhuma
        // palavra nova comeca ali.
        {"nul_logo_depois_do_corte",
         {x299 + "\0b\n"s},
         {{298, x299}, {2, "\0b\n"s}}},
        {"nul_logo_depois_do_corte_no_fim", {x299 + "\0"s}, {{298, x299}, {0, "\0"s}}},
        {"corte_com_nul_antes",
         {"\0"s + std::string(298, 'x'), "yz\n"},
         {{298, "\0"s + std::string(298, 'x')}, {2, "yz\n"}}},
    };
}

void PrintTo(const caso_leitor &c, std::ostream *os) {
    *os << c.nome;
}

class leitor : public testing::TestWithParam<caso_leitor> {};

TEST_P(leitor, entrega_cada_pedaco) {
    const caso_leitor &c = GetParam();
    for (const lido &l : ler_tudo(c.blocos)) {
        EXPECT_EQ(l.r.status, 0) << l.nucleo;
        EXPECT_EQ(l.r.eco, eco_de(c.esperado)) << l.nucleo;
        EXPECT_TRUE(l.registro_do_modelo) << l.nucleo;
    }
}

INSTANTIATE_TEST_SUITE_P(casos, leitor, testing::ValuesIn(casos_leitor()),
                         [](const auto &info) { return std::string(info.param.nome); });

// Blocos grandes, contra o modelo: uma primeira leitura de 'primeira' bytes
// e o resto do texto numa leitura so.
TEST(leitor_blocos, blocos_grandes) {
    // Como num arquivo comum, o primeiro read enche o bloco inteiro: o CR cai
    // no ultimo byte dele e o '\n' no primeiro do seguinte.
    std::string crlf(TAM_BLOCO - 1, 'a');
    crlf += "\r\nfim\r\n";
    // Uma primeira leitura que fica inteira na sobra, a maior que ha, e uma
    // cheia depois dela enchem o buffer ate a folga. A ultima linha, curta e
    // comum, depois de uma longa, fica num trecho de duas linhas e sai pela
    // maior copia fixa do eco, que le ate o ultimo byte da folga.
    std::string cheio(MAX_SOBRA + TAM_BLOCO - 3, 'y');
    for (std::size_t i = 199; i + 400 < cheio.size(); i += 200) {
        cheio[i] = '\n';
    }
    cheio.back() = '\n';
    cheio += "ab\n";
    const struct {
        const char *nome;
        std::string texto;
        std::size_t primeira;
    } casos[] = {
        {"crlf_na_fronteira_do_bloco", crlf, TAM_BLOCO},
        {"linha_curta_no_fim_do_buffer_cheio", cheio, MAX_SOBRA},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        estatistica modelo;
        zerar_estatistica(&modelo);
        const std::string eco = referencia(cortar(traduzir_crlf(c.texto)), &modelo);
        for (const lido &l :
             ler_tudo({c.texto.substr(0, c.primeira), c.texto.substr(c.primeira)})) {
            EXPECT_EQ(l.r.status, 0) << l.nucleo;
            EXPECT_TRUE(l.r.eco == eco) << l.nucleo;
            EXPECT_TRUE(l.registro_do_modelo) << l.nucleo;
        }
    }
}

TEST(leitor_arquivo, erro_de_leitura_e_guardado) {
    const int fd = open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    static fluxo f;
    iniciar_fluxo(&f, fd);
    const bloco_lido b = encher(&f);
    EXPECT_EQ(b.erro, EISDIR);
    EXPECT_TRUE(b.acabou);
    EXPECT_EQ(b.fim, 0U);
    close(fd);
}

// Nenhum byte lido se perde: o que veio antes da falha sai como sairia o fim
// de um arquivo, e so entao o leitor para no erro.
TEST(leitor_falho, entrega_o_que_veio_antes_do_erro_e_para) {
    const std::string x298(298, 'x');
    const struct {
        const char *nome;
        std::string texto;
        std::size_t passo, falha_em;
        bool interromper;
        std::vector<linha_lida> esperado;
        bool falha;
    } casos[] = {
        {"no_meio_da_linha", "um\ndois\ntres\n", 100, 6, false, {{2, "um\n"}, {2, "doi"}}, true},
        {"na_divisa_de_linhas", "um\ndois\n", 100, 3, false, {{2, "um\n"}}, true},
        {"na_primeira_leitura", "um\n", 100, 0, false, {}, true},
        {"aos_poucos", "um\ndois\ntres", 2, 9, false, {{2, "um\n"}, {4, "dois\n"}, {0, "t"}}, true},
        // O CR no fim do bloco esperava o proximo byte, que nao vem: fica,
        // como no fim do arquivo.
        {"depois_de_um_cr", "abc\r\ndef\n", 100, 4, false, {{3, "abc\r"}}, true},
        {"depois_de_pedaco_cheio", x299 + "yy\n", 100, 300, false, {{298, x299}, {0, "y"}}, true},
        // 299 bytes ja sao um pedaco: nao e preciso esperar o seguinte...
        {"logo_apos_pedaco_cheio", x299 + "yy\n", 100, 299, false, {{298, x299}}, true},
        // ... a menos que o ultimo seja um CR, que pode ser de um CR LF.
        {"pedaco_cheio_terminado_em_cr", x298 + "\r\n", 100, 299, false, {{298, x298 + "\r"}}, true},
        {"pedaco_incompleto_aos_poucos", x299 + "y", 7, 298, false, {{297, x298}}, true},
        // Sem falha: um byte por leitura, cada uma interrompida uma vez.
        {"eintr_e_repetido", "a\r\nb\r\nc", 1, 1000, true, {{1, "a\n"}, {1, "b\n"}, {0, "c"}}, false},
        // A leitura repetida depois do EINTR falha: o erro e o dela, e o leitor
        // para nele, sem repetir de novo como se fosse outro EINTR.
        {"falha_depois_do_eintr", "um\ndois\n", 100, 3, true, {{2, "um\n"}}, true},
    };
    for (const auto &c : casos) {
        for (const nucleo *n : nucleos_desta_cpu()) {
            SCOPED_TRACE(std::string(c.nome) + " com " + n->nome);
            estatistica est;
            zerar_estatistica(&est);
            const resultado_passagem r = rodar_passagem(
                n, c.texto, &est, {.passo_max = c.passo, .falha_em = c.falha_em,
                                   .interromper = c.interromper});
            EXPECT_EQ(r.eco, eco_de(c.esperado));
            EXPECT_EQ(r.status, c.falha ? 1 : 0);
        }
    }
}

// Leituras cheias, como as de um arquivo comum: os dois blocos seguintes sao
// lidos no fundo, nos outros buffers, enquanto este e varrido e ecoado. Uma
// falha, um EINTR, o fim ou uma leitura curta (como a de um pipe) podem
// cair numa leitura adiantada; depois de uma curta, a adiantada seguinte,
// que contava com ela cheia, nao pode ter lido nada. Um CR LF e uma linha
// longa caem na troca de buffer.
TEST(leitor_adiantado, leituras_cheias_dao_o_mesmo_eco) {
    std::string texto;
    for (std::size_t i = 0; texto.size() < 5 * TAM_BLOCO + 777; ++i) {
        texto += i % 7 == 0 ? std::string(310 + i % 50, 'y') + "\n"
                 : i % 5 == 0 ? "com nul \0 no meio\r\n"s
                              : "linha " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\n");
    }
    // Um CR LF partido entre o primeiro e o segundo bloco.
    texto.replace(TAM_BLOCO - 1, 2, "\r\n");
    const std::size_t b = TAM_BLOCO;
    const struct {
        const char *nome;
        std::size_t tam;
        std::size_t falha_em;
        bool interromper;
        std::vector<std::size_t> blocos;
    } casos[] = {
        {"ate_o_fim", SIZE_MAX, SIZE_MAX, false, {}},
        {"fim_na_divisa_de_blocos", 3 * b, SIZE_MAX, false, {}},
        {"eintr_em_cada_leitura", SIZE_MAX, SIZE_MAX, true, {}},
        {"falha_na_primeira_adiantada", SIZE_MAX, b, false, {}},
        {"falha_na_segunda_adiantada", SIZE_MAX, 2 * b + 5, false, {}},
        {"falha_no_meio_de_um_bloco", SIZE_MAX, 3 * b + 5, false, {}},
        {"curta_na_primeira_adiantada", SIZE_MAX, SIZE_MAX, false, {b, 100}},
        {"curta_na_segunda_adiantada", SIZE_MAX, SIZE_MAX, false, {b, b, 100}},
        {"curtas_seguidas", SIZE_MAX, SIZE_MAX, false, {b, b, 100, 7, b, 1}},
    };
    for (const auto &c : casos) {
        const std::string inteiro = texto.substr(0, c.tam);
        const std::string lido = inteiro.substr(0, std::min(c.falha_em, inteiro.size()));
        estatistica modelo;
        zerar_estatistica(&modelo);
        const std::string eco = referencia(cortar(traduzir_crlf(lido)), &modelo);
        for (const nucleo *n : nucleos_desta_cpu()) {
            SCOPED_TRACE(std::string(c.nome) + " com " + n->nome);
            estatistica est;
            zerar_estatistica(&est);
            const resultado_passagem r = rodar_passagem(n, inteiro, &est,
                                                        {.falha_em = c.falha_em,
                                                         .interromper = c.interromper,
                                                         .cheias = true,
                                                         .blocos = c.blocos});
            EXPECT_TRUE(r.eco == eco);
            const bool falha = c.falha_em != SIZE_MAX;
            EXPECT_EQ(r.status, falha ? 1 : 0);
            if (!falha) {
                EXPECT_TRUE(iguais(est, modelo)) << descrever(est);
            }
        }
    }
}

// Um preparo falso, que anota o que viu: no fundo (com pare) prepara so a
// metade do que falta, para que a principal tenha de continuar dali. As
// anotacoes de cada buffer nao sao atomicas: quem as toca sao as duas
// linhas, uma de cada vez, e o TSan ve se a troca entre elas as protege.
// Dois buffers podem ser preparados ao mesmo tempo.
struct preparo_visto {
    std::string pedaco;  // os bytes preparados
    std::string sobra;   // os da sobra, lidos onde o preparo os tem
    std::size_t ate = 0; // onde o preparo parou
    bool incompleto = false;
    int de_novo = 0;     // um preparo que recomecou, ou pulou, o que ja estava feito
    int continuados = 0; // vezes que a principal acabou o bloco depois do fundo
};

struct preparos_vistos {
    std::array<preparo_visto, NUM_BUFFERS_LEITURA> de;
    // So da principal: cada fecho, na ordem, e os que vieram antes do fim do
    // preparo ou de novo.
    std::vector<std::size_t> fechados;
    int fechado_cedo = 0;
};

std::size_t preparo_falso(void *contexto, const bloco_lido *b, std::size_t desde,
                          const std::atomic<bool> *pare) {
    preparo_visto &v = static_cast<preparos_vistos *>(contexto)->de[b->buffer];
    if (desde == b->novos) {
        v.de_novo += v.incompleto ? 1 : 0;
        v.pedaco.clear();
        v.sobra.assign(b->sobra, b->novos);
    } else {
        v.de_novo += desde != v.ate ? 1 : 0;
        ++v.continuados;
    }
    const std::size_t ate = pare != nullptr ? desde + (b->fim - desde) / 2 : b->fim;
    v.pedaco.append(b->dados + desde, ate - desde);
    v.ate = ate;
    v.incompleto = ate > b->novos && ate < b->fim;
    return ate;
}

void fecho_falso(void *contexto, const bloco_lido *b) {
    auto *v = static_cast<preparos_vistos *>(contexto);
    v->fechado_cedo += v->de[b->buffer].ate != b->fim ? 1 : 0;
    v->fechados.push_back(b->fim);
}

// Cada bloco passa pelo preparo uma vez, todo, antes que encher o devolva,
// com os bytes que encher devolve, e os da sobra; uma parte no fundo, quando
// a leitura foi adiantada, e o resto na principal. Depois, o fecho, uma vez
// por bloco e na ordem. Com leituras cheias, curtas, interrompidas e que
// falham.
TEST(leitor_adiantado, cada_bloco_preparado_uma_vez_e_fechado_na_ordem) {
    std::string texto;
    for (std::size_t i = 0; texto.size() < 4 * TAM_BLOCO + 500; ++i) {
        texto += "linha " + std::to_string(i) + "\n";
    }
    const std::size_t b = TAM_BLOCO;
    const struct {
        const char *nome;
        std::size_t falha_em;
        bool interromper;
        std::vector<std::size_t> blocos;
        bool no_fundo; // algum bloco e preparado em parte no fundo
    } casos[] = {
        {"cheias", SIZE_MAX, false, {}, true},
        // Cada leitura de fundo volta com EINTR: a principal le e prepara.
        {"interrompidas", SIZE_MAX, true, {}, false},
        {"falha_numa_adiantada", 2 * b + 7, false, {}, true},
        {"curtas_no_meio", SIZE_MAX, false, {b, b, 100, 7, b, 1}, true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        preparar_leitura(texto, {.falha_em = c.falha_em,
                                 .interromper = c.interromper,
                                 .cheias = true,
                                 .blocos = c.blocos});
        static fluxo f;
        static preparos_vistos vistos;
        vistos = preparos_vistos{};
        iniciar_fluxo(&f, -1, ler_da_memoria);
        preparar_blocos(&f, {preparo_falso, fecho_falso, &vistos});
        std::string novos;
        std::vector<std::size_t> fins;
        bloco_lido bl{};
        do {
            bl = encher(&f);
            const std::string deste(bl.dados + bl.novos, bl.fim - bl.novos);
            const preparo_visto &v = vistos.de[bl.buffer];
            EXPECT_EQ(v.pedaco, deste) << "bloco a partir de " << novos.size();
            EXPECT_EQ(v.sobra, std::string(bl.dados, bl.novos))
                << "bloco a partir de " << novos.size();
            EXPECT_EQ(v.ate, bl.fim);
            fins.push_back(bl.fim);
            EXPECT_EQ(vistos.fechados, fins);
            novos += deste;
        } while (!bl.acabou);
        soltar_fluxo(&f);
        EXPECT_EQ(vistos.fechado_cedo, 0);
        int de_novo = 0;
        int continuados = 0;
        for (const preparo_visto &v : vistos.de) {
            de_novo += v.de_novo;
            continuados += v.continuados;
        }
        EXPECT_EQ(de_novo, 0);
        EXPECT_EQ(continuados > 0, c.no_fundo);
        EXPECT_TRUE(novos == texto.substr(0, std::min(c.falha_em, texto.size())));
    }
}

// A escrita falha com uma leitura adiantada em curso: a passagem para, e a
// leitura termina antes que ela devolva, sem escrever num fluxo que a
// passagem seguinte ja reiniciou.
TEST(leitor_adiantado, escrita_que_falha_com_leitura_em_curso) {
    const std::string texto(8 * TAM_BLOCO, 'a');
    const int cheio = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(cheio, 0);
    static saida s;
    static fluxo f;
    for (int vez = 0; vez < 3; ++vez) {
        estatistica est;
        zerar_estatistica(&est);
        preparar_leitura(texto, {.cheias = true});
        iniciar_fluxo(&f, -1, ler_da_memoria);
        iniciar_saida(&s, cheio);
        EXPECT_EQ(percorrer(&f, &s, nucleo_escolhido(), "texto.txt", &est), 1);
        EXPECT_LT(fonte_atual.entregues, texto.size()); // parou antes do fim
        EXPECT_EQ(f.adiantadas, 0U) << "a passagem voltou com leituras de fundo em curso";
        // A passagem ja soltou o fluxo: soltar de novo nao espera leitura nenhuma.
        soltar_fluxo(&f);
    }
    close(cheio);
    estatistica est;
    zerar_estatistica(&est);
    estatistica modelo;
    zerar_estatistica(&modelo);
    const std::string eco = referencia(cortar(texto), &modelo);
    EXPECT_TRUE(rodar_passagem(nucleo_escolhido(), texto, &est, {.cheias = true}).eco == eco);
}

} // namespace
