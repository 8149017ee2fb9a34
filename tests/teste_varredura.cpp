#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "leitor.h"
#include "varredores.h"
#include "varredura.h"
#include "varredura_nucleos.h"

namespace {

using namespace std::string_literals;

// A referencia le ate o NUL; as rapidas recebem o tamanho e devolvem onde pararam.
std::size_t referencia(const char *linha, std::size_t /*n*/, estatistica *est) {
    processar_linha(linha, est);
    return std::strlen(linha);
}

std::vector<varredor> varredores() {
    std::vector<varredor> v{{"referencia", referencia}};
    for (const varredor &r : varredores_rapidos()) {
        v.push_back(r);
    }
    return v;
}

// A linha vai num buffer com folga depois dela, cheia de bytes que mudariam a
// contagem se fossem lidos como texto.
std::size_t varrer(const varredor &v, const std::string &linha, estatistica *est) {
    std::vector<char> buf(linha.begin(), linha.end());
    buf.push_back('\0');
    buf.resize(buf.size() + 64, 'x');
    for (std::size_t i = linha.size() + 1; i < buf.size(); i += 3) {
        buf[i] = ' ';
    }
    return v.varrer(buf.data(), linha.size(), est);
}

// O que cada campo deve ter depois de varrer as linhas num registro zerado.
struct esperado {
    std::int64_t passos, espacos, palavras, total;
    std::string maior;
    std::int64_t pontos = 0, virgulas = 0, ponto_virgulas = 0, dois_pontos = 0, exclamacoes = 0,
                 interrogacoes = 0, aspas = 0, abre = 0, fecha = 0;
};

struct caso_varredura {
    const char *nome;
    std::vector<std::string> linhas;
    esperado e;
};

void PrintTo(const caso_varredura &c, std::ostream *os) {
    *os << c.nome;
}

const std::string p60(60, 'p');

std::vector<caso_varredura> casos_varredura() {
    return {
        {"ola_mundo_ponto", {"Ola mundo.\n"}, {5, 1, 3, 9, "mundo", 1}},
        {"newline_junta_a_ultima", {"Ola mundo\n"}, {3, 1, 2, 9, "mundo\n"}},
        {"empate_fica_a_primeira", {"ab, cd.\n"}, {6, 1, 3, 5, "ab", 1, 1}},
        {"linha_vazia", {"\n"}, {1, 0, 1, 1, "\n"}},
        {"so_pontuacao", {"?!\n"}, {3, 0, 1, 1, "\n", 0, 0, 0, 0, 1, 1}},
        {"cada_sinal", {".,;:!?\"()"}, {9, 0, 0, 0, "", 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"outros_bytes_sao_palavra",
         {"guarda-chuva d'agua 2024 a\tb [x]/y\r"},
         {9, 4, 5, 31, "guarda-chuva"}},
        {"utf8_conta_bytes", {"S\xc3\xa3o Paulo"}, {3, 1, 2, 9, "Paulo"}},
        {"nul_para_a_varredura", {"ab\0cd e\n"s}, {1, 0, 1, 2, "ab"}},
        {"nul_no_inicio", {"\0abc\n"s}, {0, 0, 0, 0, ""}},
        {"sem_newline_no_fim", {"abc"}, {1, 0, 1, 3, "abc"}},
        {"espacos_seguidos_sem_palavra_vazia", {"  a  ..  b  "}, {12, 8, 2, 2, "a", 2}},
        {"palavra_de_60", {p60 + " z\n"}, {3, 1, 2, 62, p60}},
        {"palavra_de_299", {std::string(299, 'q')}, {1, 0, 1, 299, std::string(299, 'q')}},
        {"maior_entre_linhas_estritamente", {"abc de\n", "xyz\n", "abcd"}, {5, 1, 4, 14, "xyz\n"}},
        {"bytes_altos_e_controle", {"\x80\xff\x01\x1a \x7f"}, {3, 1, 2, 5, "\x80\xff\x01\x1a"}},
    };
}

void conferir(const estatistica &est, const esperado &e) {
    EXPECT_EQ(est.num_caracteres, e.passos);
    EXPECT_EQ(est.num_espacos, e.espacos);
    EXPECT_EQ(est.num_palavras, e.palavras);
    EXPECT_EQ(est.tam_total_palavras, e.total);
    EXPECT_EQ(std::string(est.maior_palavra), e.maior);
    EXPECT_EQ(est.tam_maior_palavra, static_cast<std::int64_t>(e.maior.size()));
    EXPECT_EQ(est.num_pontos_finais, e.pontos);
    EXPECT_EQ(est.num_virgulas, e.virgulas);
    EXPECT_EQ(est.num_ponto_virgulas, e.ponto_virgulas);
    EXPECT_EQ(est.num_dois_pontos, e.dois_pontos);
    EXPECT_EQ(est.num_exclamacoes, e.exclamacoes);
    EXPECT_EQ(est.num_interrogacoes, e.interrogacoes);
    EXPECT_EQ(est.num_aspas, e.aspas);
    EXPECT_EQ(est.num_abr_paren, e.abre);
    EXPECT_EQ(est.num_fecha_paren, e.fecha);
    EXPECT_EQ(est.num_linhas, 0);
}

class varredura : public testing::TestWithParam<caso_varredura> {};

TEST_P(varredura, todos_os_varredores_concordam_com_o_esperado) {
    const caso_varredura &c = GetParam();
    for (const varredor &v : varredores()) {
        SCOPED_TRACE(v.nome);
        estatistica est;
        zerar_estatistica(&est);
        for (const std::string &linha : c.linhas) {
            const std::size_t parou = varrer(v, linha, &est);
            EXPECT_EQ(parou, std::strlen(linha.c_str()));
        }
        conferir(est, c.e);
    }
}

INSTANTIATE_TEST_SUITE_P(casos, varredura, testing::ValuesIn(casos_varredura()),
                         [](const auto &info) { return std::string(info.param.nome); });

// Contagens que ja passaram de 2^31 ou estao a um passo de 2^32 continuam
// exatas, e o total dos tamanhos passa de 2^24 sem perder um byte, o que um
// float somado palavra a palavra perderia.
TEST(varredura_grande, contagens_passam_de_32_bits) {
    const std::int64_t inicios[] = {(std::int64_t{1} << 31) - 1, (std::int64_t{1} << 32) - 1,
                                    std::int64_t{1} << 40};
    // "abc", um espaco, os nove sinais e o '\n' sozinho: 12 passos, 2 palavras, 4 bytes.
    const std::string linha = "abc .,;:!?\"()\n";
    for (const varredor &v : varredores()) {
        for (const std::int64_t k : inicios) {
            SCOPED_TRACE(std::string(v.nome) + " a partir de " + std::to_string(k));
            estatistica est;
            zerar_estatistica(&est);
            for (std::int64_t *c :
                 {&est.num_espacos, &est.num_pontos_finais, &est.num_virgulas,
                  &est.num_ponto_virgulas, &est.num_dois_pontos, &est.num_exclamacoes,
                  &est.num_interrogacoes, &est.num_aspas, &est.num_abr_paren, &est.num_fecha_paren,
                  &est.num_caracteres, &est.num_palavras}) {
                *c = k;
            }
            est.tam_total_palavras = (std::int64_t{1} << 24) + 1;
            varrer(v, linha, &est);
            EXPECT_EQ(est.num_caracteres, k + 12);
            EXPECT_EQ(est.num_palavras, k + 2);
            EXPECT_EQ(est.num_espacos, k + 1);
            for (const std::int64_t c :
                 {est.num_pontos_finais, est.num_virgulas, est.num_ponto_virgulas,
                  est.num_dois_pontos, est.num_exclamacoes, est.num_interrogacoes, est.num_aspas,
                  est.num_abr_paren, est.num_fecha_paren}) {
                EXPECT_EQ(c, k + 1);
            }
            EXPECT_EQ(est.tam_total_palavras, (std::int64_t{1} << 24) + 5);
        }
    }
}

TEST(pontuacao, so_os_nove_sinais) {
    const std::string sinais = ".,;:!?\"()";
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        EXPECT_EQ(pontuacao(c), sinais.find(c) != std::string::npos ? 1 : 0) << b;
    }
}

// Linhas aleatorias, como o leitor as entrega (um '\n' so no fim, se houver),
// de um alfabeto que pesa os casos dificeis: separadores, NUL, CR, bytes
// altos e corridas longas da mesma letra.
std::string linha_aleatoria(std::mt19937 &g) {
    static const std::string alfabeto = " .,;:!?\"()\r\t\x80\xff-'a";
    std::uniform_int_distribution<int> tamanho(0, MAX_PEDACO);
    std::uniform_int_distribution<int> escolha(0, 99);
    const int n = tamanho(g);
    // Cada linha tem sua propria densidade de separadores, de quase nenhum a muitos.
    const int densidade = escolha(g);
    std::string s;
    for (int i = 0; i < n; ++i) {
        const int e = escolha(g);
        if (e == 0 && escolha(g) < 10) {
            s += '\0';
        } else if (e < densidade / 2) {
            s += alfabeto[static_cast<std::size_t>(escolha(g)) % 10];
        } else {
            s += alfabeto[10 + static_cast<std::size_t>(escolha(g)) % (alfabeto.size() - 10)];
        }
    }
    if (!s.empty() && escolha(g) < 70) {
        s.back() = '\n';
    }
    return s;
}

TEST(varredura_aleatoria, rapidas_concordam_com_a_referencia) {
    std::mt19937 g(20261222);
    const std::vector<varredor> vs = varredores();
    for (int arquivo = 0; arquivo < 300; ++arquivo) {
        std::vector<estatistica> est(vs.size());
        for (estatistica &e : est) {
            zerar_estatistica(&e);
        }
        for (int l = 0; l < 40; ++l) {
            const std::string linha = linha_aleatoria(g);
            for (std::size_t k = 0; k < vs.size(); ++k) {
                ASSERT_EQ(varrer(vs[k], linha, &est[k]), std::strlen(linha.c_str())) << vs[k].nome;
            }
            for (std::size_t k = 1; k < vs.size(); ++k) {
                ASSERT_TRUE(iguais(est[0], est[k]))
                    << vs[k].nome << " difere na linha " << testing::PrintToString(linha);
            }
        }
    }
}

// Sobre um bloco inteiro, com milhares de vetores e um resto que nao enche
// um vetor, os contadores verticais tem de dar o mesmo que um byte por vez.
TEST(contar_separadores, blocos_grandes_e_restos) {
    std::mt19937 g(7);
    std::string bloco;
    while (bloco.size() < 100000) {
        bloco += linha_aleatoria(g);
    }
    // Uma corrida longa do mesmo sinal enche cada contador de byte ate o limite.
    bloco += std::string(20000, ',');
    using contar = void (*)(const char *, std::size_t, estatistica *);
    std::vector<std::pair<const char *, contar>> nucleos;
#if defined(ESTATISTICA_X86)
    nucleos.emplace_back("sse2", contar_separadores_sse2);
    if (cpu_tem_avx2()) {
        nucleos.emplace_back("avx2", contar_separadores_avx2);
    }
#endif
    for (const std::size_t n : {std::size_t{0}, std::size_t{31}, std::size_t{65}, std::size_t{8161},
                                bloco.size() - 7, bloco.size()}) {
        estatistica esperado;
        zerar_estatistica(&esperado);
        contar_separadores_portatil(bloco.data(), n, &esperado);
        for (const auto &[nome, f] : nucleos) {
            estatistica est;
            zerar_estatistica(&est);
            f(bloco.data(), n, &est);
            EXPECT_TRUE(iguais(est, esperado)) << nome << " com " << n << " bytes";
        }
    }
}

// Um texto de varias linhas cortado em regioes de tamanhos quaisquer: a
// continuacao tem de levar de uma regiao a outra a palavra que atravessa o
// corte, e o resultado nao pode depender de onde os cortes caem.
TEST(varrer_palavras, regioes_quaisquer_dao_o_mesmo_que_o_texto_inteiro) {
    using varrer = void (*)(const char *, std::size_t, std::uint64_t, continuacao *, estatistica *);
    std::vector<std::pair<const char *, varrer>> nucleos;
#if defined(ESTATISTICA_X86)
    nucleos.emplace_back("sse2", varrer_palavras_sse2);
    if (cpu_tem_avx2()) {
        nucleos.emplace_back("avx2", varrer_palavras_avx2);
    }
#endif
    std::mt19937 g(99);
    std::string texto;
    while (texto.size() < 20000) {
        texto += linha_aleatoria(g);
        texto += '\n';
    }
    texto += std::string(700, 'w'); // uma corrida que atravessa varias regioes
    estatistica esperado;
    zerar_estatistica(&esperado);
    continuacao c_esperado;
    iniciar_continuacao(&c_esperado);
    varrer_palavras_portatil(texto.data(), texto.size(), 0, &c_esperado, &esperado);
    std::uniform_int_distribution<std::size_t> corte(1, 200);
    for (const auto &[nome, f] : nucleos) {
        for (int tentativa = 0; tentativa < 20; ++tentativa) {
            estatistica est;
            zerar_estatistica(&est);
            continuacao c;
            iniciar_continuacao(&c);
            for (std::size_t i = 0; i < texto.size();) {
                const std::size_t n = std::min(corte(g), texto.size() - i);
                f(texto.data() + i, n, i, &c, &est);
                i += n;
            }
            EXPECT_EQ(est.num_palavras, esperado.num_palavras) << nome;
            EXPECT_EQ(est.num_caracteres, esperado.num_caracteres) << nome;
            EXPECT_EQ(c.anterior, c_esperado.anterior) << nome;
        }
    }
}

// O '\n' em cada bloco de 64 da janela, nas bordas dos blocos e alem do
// limite, com '\n' depois dele que nao podem ser vistos.
TEST(achar_nl, primeiro_nl_antes_do_limite) {
    using achar = std::size_t (*)(const char *, std::size_t);
    std::vector<std::pair<const char *, achar>> nucleos{{"rapida", achar_nl}};
#if defined(ESTATISTICA_X86)
    nucleos.emplace_back("sse2", achar_nl_sse2);
    if (cpu_tem_avx2()) {
        nucleos.emplace_back("avx2", achar_nl_avx2);
    }
#endif
    const struct {
        std::size_t nl, limite, esperado;
    } casos[] = {
        {0, 300, 0},     {1, 300, 1},     {63, 300, 63},   {64, 300, 64},   {127, 300, 127},
        {128, 300, 128}, {255, 300, 255}, {299, 300, 299}, {299, 299, 299}, {10, 10, 10},
        {10, 11, 10},    {319, 320, 319}, {5, 0, 0},
    };
    for (const auto &c : casos) {
        std::string janela(JANELA_NL, 'x');
        janela[c.nl] = '\n';
        janela[JANELA_NL - 1] = '\n'; // um '\n' alem de qualquer limite menor
        for (const auto &[nome, f] : nucleos) {
            EXPECT_EQ(f(janela.data(), c.limite), c.esperado)
                << nome << ": nl em " << c.nl << ", limite " << c.limite;
        }
    }
}

} // namespace
