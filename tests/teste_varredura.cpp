#include <algorithm>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "apoio.h"
#include "nucleos/lista.h"
#include "referencia.h"
#include "2_varredura.h"

namespace {

using namespace std::string_literals;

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
        {"ola_mundo_ponto",
         {"Ola mundo.\n"},
         {.passos = 5, .espacos = 1, .palavras = 3, .total = 9, .maior = "mundo", .pontos = 1}},
        {"newline_junta_a_ultima",
         {"Ola mundo\n"},
         {.passos = 3, .espacos = 1, .palavras = 2, .total = 9, .maior = "mundo\n"}},
        {"empate_fica_a_primeira",
         {"ab, cd.\n"},
         {.passos = 6,
          .espacos = 1,
          .palavras = 3,
          .total = 5,
          .maior = "ab",
          .pontos = 1,
          .virgulas = 1}},
        {"linha_vazia",
         {"\n"},
         {.passos = 1, .espacos = 0, .palavras = 1, .total = 1, .maior = "\n"}},
        {"so_pontuacao",
         {"?!\n"},
         {.passos = 3,
          .espacos = 0,
          .palavras = 1,
          .total = 1,
          .maior = "\n",
          .exclamacoes = 1,
          .interrogacoes = 1}},
        {"cada_sinal",
         {".,;:!?\"()"},
         {.passos = 9,
          .espacos = 0,
          .palavras = 0,
          .total = 0,
          .maior = "",
          .pontos = 1,
          .virgulas = 1,
          .ponto_virgulas = 1,
          .dois_pontos = 1,
          .exclamacoes = 1,
          .interrogacoes = 1,
          .aspas = 1,
          .abre = 1,
          .fecha = 1}},
        {"outros_bytes_sao_palavra",
         {"guarda-chuva d'agua 2024 a\tb [x]/y\r"},
         {.passos = 9, .espacos = 4, .palavras = 5, .total = 31, .maior = "guarda-chuva"}},
        {"utf8_conta_bytes",
         {"S\xc3\xa3o Paulo"},
         {.passos = 3, .espacos = 1, .palavras = 2, .total = 9, .maior = "Paulo"}},
        {"nul_para_a_varredura",
         {"ab\0cd e\n"s},
         {.passos = 1, .espacos = 0, .palavras = 1, .total = 2, .maior = "ab"}},
        {"nul_no_inicio",
         {"\0abc\n"s},
         {.passos = 0, .espacos = 0, .palavras = 0, .total = 0, .maior = ""}},
        {"sem_newline_no_fim",
         {"abc"},
         {.passos = 1, .espacos = 0, .palavras = 1, .total = 3, .maior = "abc"}},
        {"espacos_seguidos_sem_palavra_vazia",
         {"  a  ..  b  "},
         {.passos = 12, .espacos = 8, .palavras = 2, .total = 2, .maior = "a", .pontos = 2}},
        {"palavra_de_60",
         {p60 + " z\n"},
         {.passos = 3, .espacos = 1, .palavras = 2, .total = 62, .maior = p60}},
        {"palavra_de_299",
         {std::string(299, 'q')},
         {.passos = 1, .espacos = 0, .palavras = 1, .total = 299, .maior = std::string(299, 'q')}},
        {"maior_entre_linhas_estritamente",
         {"abc de\n", "xyz\n", "abcd"},
         {.passos = 5, .espacos = 1, .palavras = 4, .total = 14, .maior = "xyz\n"}},
        {"bytes_altos_e_controle",
         {"\x80\xff\x01\x1a \x7f"},
         {.passos = 3, .espacos = 1, .palavras = 2, .total = 5, .maior = "\x80\xff\x01\x1a"}},
    };
}

// Cada campo do registro pela decomposicao estruturada, como em campos():
// um campo novo faz esta funcao parar de compilar ate entrar aqui, conferido
// ou com o motivo de nao ser. A referencia nao conta linhas (quem as conta e
// a passagem): para ela, 'linhas' e zero.
void conferir(const estatistica &est, const esperado &e, std::int64_t linhas) {
    const auto &[espacos, pontos, virgulas, ponto_virgulas, dois_pontos, exclamacoes, interrogacoes,
                 abre, fecha, aspas, caracteres, palavras, num_linhas, total, media, tam_maior,
                 maior] = est;
    EXPECT_EQ(caracteres, e.passos);
    EXPECT_EQ(espacos, e.espacos);
    EXPECT_EQ(palavras, e.palavras);
    EXPECT_EQ(total, e.total);
    EXPECT_EQ(std::string(maior), e.maior);
    EXPECT_EQ(tam_maior, static_cast<std::int64_t>(e.maior.size()));
    EXPECT_EQ(pontos, e.pontos);
    EXPECT_EQ(virgulas, e.virgulas);
    EXPECT_EQ(ponto_virgulas, e.ponto_virgulas);
    EXPECT_EQ(dois_pontos, e.dois_pontos);
    EXPECT_EQ(exclamacoes, e.exclamacoes);
    EXPECT_EQ(interrogacoes, e.interrogacoes);
    EXPECT_EQ(aspas, e.aspas);
    EXPECT_EQ(abre, e.abre);
    EXPECT_EQ(fecha, e.fecha);
    EXPECT_EQ(num_linhas, linhas);
    // A media so sai da soma e do numero de palavras, conferidos acima; o
    // teste aleatorio a compara com a do modelo.
    static_cast<void>(media);
}

class varredura : public testing::TestWithParam<caso_varredura> {};

// A referencia, linha a linha, e a passagem inteira com cada nucleo, sobre
// as linhas juntas num arquivo.
TEST_P(varredura, referencia_e_cada_nucleo_dao_o_esperado) {
    const caso_varredura &c = GetParam();
    estatistica ref;
    zerar_estatistica(&ref);
    std::string texto;
    for (const std::string &linha : c.linhas) {
        processar_linha(linha.c_str(), &ref);
        texto += linha;
    }
    {
        SCOPED_TRACE("referencia");
        conferir(ref, c.e, 0);
    }
    for (const nucleo *n : nucleos_desta_cpu()) {
        SCOPED_TRACE(n->nome);
        estatistica est;
        zerar_estatistica(&est);
        EXPECT_EQ(rodar_passagem(n, texto, &est).status, 0);
        conferir(est, c.e, static_cast<std::int64_t>(c.linhas.size()));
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
    for (const nucleo *n : nucleos_desta_cpu()) {
        for (const std::int64_t k : inicios) {
            SCOPED_TRACE(std::string(n->nome) + " a partir de " + std::to_string(k));
            estatistica est;
            zerar_estatistica(&est);
            for (const auto campo : CAMPO_DO_SEPARADOR.de) {
                est.*campo = k;
            }
            est.num_caracteres = k;
            est.num_palavras = k;
            est.tam_total_palavras = (std::int64_t{1} << 24) + 1;
            rodar_passagem(n, linha, &est);
            EXPECT_EQ(est.num_caracteres, k + 12);
            EXPECT_EQ(est.num_palavras, k + 2);
            for (std::size_t s = 0; s < NUM_SEPARADORES; ++s) {
                EXPECT_EQ(est.*CAMPO_DO_SEPARADOR.de[s], k + 1) << SEPARADORES[s];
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

// Arquivos de linhas aleatorias, lidos em pedacos de tamanho sorteado: cada
// nucleo tem de dar o eco e o registro do modelo.
TEST(varredura_aleatoria, cada_nucleo_concorda_com_o_modelo) {
    std::mt19937 g(20261222);
    std::uniform_int_distribution<std::size_t> passo(1, 700);
    for (int arquivo = 0; arquivo < 150; ++arquivo) {
        std::string texto;
        for (int l = 0; l < 40; ++l) {
            texto += linha_aleatoria(g);
        }
        estatistica modelo;
        zerar_estatistica(&modelo);
        const std::string eco = referencia(cortar(traduzir_crlf(texto)), &modelo);
        const std::size_t p = passo(g);
        for (const nucleo *n : nucleos_desta_cpu()) {
            estatistica est;
            zerar_estatistica(&est);
            const resultado_passagem r = rodar_passagem(n, texto, &est, {.passo_max = p});
            ASSERT_EQ(r.eco, eco) << n->nome << " no arquivo " << arquivo;
            ASSERT_TRUE(iguais(est, modelo))
                << n->nome << " no arquivo " << testing::PrintToString(texto) << ": "
                << descrever(est) << "em vez de " << descrever(modelo);
        }
    }
}

// As marcas e as somas de um texto nao dependem de como ele e dividido em
// trechos, nem do nucleo: cada um, com cortes quaisquer, tem de dar o mesmo
// que o portatil de uma vez. Cortes curtos passam muito pelos grupos
// parciais; os longos, pelos grupos inteiros seguidos (o AVX-512 os faz de
// oito em oito). Corridas longas atravessam varios grupos e trechos, de
// todos os tamanhos em volta dos recordes e de 64, 128 e 512, comecando em
// posicoes diferentes do grupo, e o texto tem de tudo: '\n', CR, NUL, todos
// os separadores.
TEST(nucleos, marcas_e_somas_iguais_em_trechos_quaisquer) {
    std::mt19937 g(99);
    std::string texto;
    while (texto.size() < 20000) {
        texto += linha_aleatoria(g);
        texto += '\n';
    }
    for (const std::size_t n : {2,   3,   4,   39,  40,  41,  63,  64,  65,  99,  100, 101,
                                127, 128, 129, 297, 298, 299, 300, 511, 512, 513, 700}) {
        texto += std::string(n, 'w');
        texto += n % 3 == 0 ? "\r\n" : n % 3 == 1 ? " " : ".\n";
        texto += std::string(n % 7, 'x');
        texto += n % 2 == 0 ? "\n" : std::string(1, '\0');
    }
    texto += std::string(700, 'w');
    texto += " fim";
    const nucleo *portatil = &nucleos().back();
    ASSERT_STREQ(portatil->nome, "portatil");
    static char dados[TAM_DADOS];
    ASSERT_LT(texto.size(), sizeof dados - FOLGA);
    std::copy(texto.begin(), texto.end(), dados);
    static marcas_bloco esperadas;
    static marcas_bloco marcadas;
    std::uniform_int_distribution<std::size_t> curto(1, 200);
    std::uniform_int_distribution<std::size_t> longo(1, 5000);
    for (const std::int64_t recorde : {0, 3, 40, 63, 64, 65, 100, 298, 299}) {
        std::memset(&esperadas, 0, sizeof esperadas);
        rastro_nucleo rastro_esperado{};
        somas_bloco somas_esperadas{};
        portatil->varrer(dados, 0, texto.size(), recorde, &rastro_esperado, &somas_esperadas,
                         &esperadas);
        for (const nucleo *n : nucleos_desta_cpu()) {
            for (int tentativa = 0; tentativa < 10; ++tentativa) {
                SCOPED_TRACE(std::string(n->nome) + ", recorde " + std::to_string(recorde));
                std::memset(&marcadas, 0, sizeof marcadas);
                rastro_nucleo rastro{};
                somas_bloco somas{};
                for (std::size_t i = 0; i < texto.size();) {
                    const std::size_t k =
                        std::min(tentativa % 2 == 0 ? curto(g) : longo(g), texto.size() - i);
                    n->varrer(dados, i, i + k, recorde, &rastro, &somas, &marcadas);
                    i += k;
                }
                EXPECT_EQ(somas.separadores, somas_esperadas.separadores);
                EXPECT_EQ(somas.inicios, somas_esperadas.inicios);
                EXPECT_EQ(rastro.anterior, rastro_esperado.anterior);
                EXPECT_EQ(rastro.anterior_cr, rastro_esperado.anterior_cr);
                EXPECT_EQ(rastro.corrida, rastro_esperado.corrida);
                EXPECT_EQ(marcadas.com_nul, esperadas.com_nul);
                EXPECT_EQ(marcadas.com_candidata, esperadas.com_candidata);
                const std::size_t grupos = (texto.size() + 63) / 64;
                for (std::size_t k = 0; k < grupos; ++k) {
                    const marcas &a = marcadas.de[k];
                    const marcas &b = esperadas.de[k];
                    ASSERT_TRUE(a.nl == b.nl && a.crlf == b.crlf && a.nul == b.nul &&
                                a.separador == b.separador && a.espaco == b.espaco &&
                                a.inicio == b.inicio)
                        << "grupo " << k;
                    ASSERT_EQ(marcadas.candidata[k], esperadas.candidata[k]) << "grupo " << k;
                }
            }
        }
    }
}

// Marcas que sobraram de blocos antigos: todo grupo candidato e com os bits
// trocados, todo trecho com NUL e candidato.
void sujar(marcas_bloco *m) {
    std::memset(static_cast<void *>(m->de), 0xA5, sizeof m->de);
    std::fill(std::begin(m->candidata), std::end(m->candidata), std::uint8_t{1});
    m->com_nul = true;
    m->com_candidata = true;
    m->nl_no_trecho = 12345;
    std::fill(std::begin(m->trechos), std::end(m->trechos), resumo_trecho{777, true, true});
}

// Um bloco varrido como na passagem da, em marcas e somas, o que o nucleo
// da varrendo os dois blocos de uma vez, com o rastro de um ao outro; e os
// resumos de trecho que essas marcas dizem. Ou comecado no fundo antes que
// o anterior acabe, noutro buffer (a sobra lida no buffer de la, e o comeco
// do seu ainda com bytes de outro bloco), ou lido no mesmo buffer, depois da
// sobra; parado num fim de trecho e continuado dali, e fechado depois do
// anterior. As marcas comecam com restos de blocos antigos. A divisa dos
// blocos cai no meio de corridas de varios tamanhos (umas logo depois de um
// '\n' ou de um NUL), de um CR LF e de um NUL, com a sobra comecando no meio
// de um grupo ou no comeco dele; com pare ja verdadeiro, nada e varrido.
TEST(varredura_do_bloco, adiantada_e_em_partes_igual_ao_nucleo_de_uma_vez) {
    std::mt19937 g(7);
    std::string base;
    while (base.size() < 2 * TAM_BLOCO) {
        base += linha_aleatoria(g);
        base += g() % 4 == 0 ? "\r\n" : "\n";
    }
    // Sem NUL, fora os da divisa: o resumo tem de dizer de onde veio o dele.
    std::replace(base.begin(), base.end(), '\0', 'n');
    // Uma corrida de n bytes de palavra entre dois outros (o gcc 12 ve um
    // memcpy sobreposto em " " + std::string).
    const auto entre = [](const char *antes, std::size_t n, const std::string &depois) {
        std::string t(antes);
        t.append(n, 'w');
        t += depois;
        return t;
    };
    // No comeco do primeiro bloco, onde o segundo, no mesmo buffer, vai
    // comecar: uma palavra maior que qualquer recorde, candidata de la. Ela
    // passa do recorde no grupo 5, onde a sobra acaba.
    base.replace(29, MAX_PALAVRA + 22, entre(" ", MAX_PALAVRA + 20, " "));
    // O texto posto na divisa, e quantos bytes dele ficam no primeiro bloco.
    const struct {
        std::string texto;
        std::size_t antes;
    } divisas[] = {
        {"", 0},
        {entre(" ", 13, " "), 2},
        {entre(" ", 12, " "), 6},
        {std::string(20, 'w') + entre("\n", 5, " "), 22},
        {std::string(20, 'w') + "\0"s + entre("", 5, " "), 22},
        {entre(" ", MAX_PALAVRA - 1, " "), 150},
        {entre(" ", MAX_PALAVRA, " "), 150},
        {entre(" ", MAX_PALAVRA + 40, " "), MAX_PALAVRA + 21},
        {entre(" ", MAX_PALAVRA, "\r\n"), MAX_PALAVRA + 2},
        // Uma corrida antes de um espaco na divisa, e outra logo depois dele.
        {entre(" ", 20, " ") + entre("", 11, " "), 22},
        // Uma palavra maior que o recorde so na sobra, inteira.
        {entre(" ", MAX_PALAVRA + 5, " "), MAX_PALAVRA + 7},
        {"a\r\nb", 2},
        {"a\0b"s, 2},
    };
    static char dados[2][TAM_DADOS];
    static char linear[TAM_DADOS];
    const std::atomic<bool> pare{true};
    // O fim do primeiro bloco: a sobra comeca no meio de um grupo, ou num comeco.
    for (const std::size_t fim0 : {5 * TAM_TRECHO + 1000, 5 * TAM_TRECHO + 1024}) {
        const std::size_t deslocados =
            (fim0 - MAX_NAO_ENTREGUE) / BYTES_POR_MARCA * BYTES_POR_MARCA;
        const std::size_t novos1 = fim0 - deslocados;
        const std::size_t fim1 = novos1 + 3 * TAM_TRECHO + 77;
        const std::size_t total = deslocados + fim1;
        for (const auto &divisa : divisas) {
            // Em volta da divisa, so palavras de um byte: o que for candidato ali
            // e da divisa.
            std::string texto = base;
            for (std::size_t k = fim0 - 2 * MAX_PALAVRA; k < fim0 + MAX_PALAVRA; ++k) {
                texto[k] = k % 2 == 0 ? 'x' : ' ';
            }
            texto.replace(fim0 - divisa.antes, divisa.texto.size(), divisa.texto);
            std::copy_n(texto.data(), total, linear);
            for (const bool adiantado : {true, false}) {
                for (const std::int64_t r : {std::int64_t{12}, std::int64_t{MAX_PALAVRA - 1}}) {
                    const std::atomic<std::int64_t> recorde{r};
                    for (const nucleo *n : nucleos_desta_cpu()) {
                        // O nucleo, de uma vez.
                        static marcas_bloco esperadas;
                        rastro_nucleo rastro{};
                        somas_bloco somas{};
                        n->varrer(linear, 0, total, r, &rastro, &somas, &esperadas);
                        const std::size_t primeiro = deslocados / BYTES_POR_MARCA;
                        for (std::size_t parada = novos1; parada <= fim1;
                             parada = parada < fim1 ? fim_do_trecho(parada, fim1) : fim1 + 1) {
                            SCOPED_TRACE(
                                std::string(n->nome) + ", fim0 " + std::to_string(fim0) +
                                ", divisa " + testing::PrintToString(divisa.texto.substr(0, 4)) +
                                " de " + std::to_string(divisa.texto.size()) +
                                (adiantado ? ", adiantado" : ", no mesmo buffer") + ", recorde " +
                                std::to_string(r) + ", parada em " + std::to_string(parada));
                            static ::varredura v;
                            for (marcas_bloco &velhas : v.marcas) {
                                sujar(&velhas);
                            }
                            iniciar_varredura(&v, n, &recorde);
                            std::copy_n(texto.data(), fim0, dados[0]);
                            const unsigned buffer1 = adiantado ? 1 : 0;
                            char *const d1 = dados[buffer1];
                            const bloco_lido b0{dados[0], 0, fim0, 0, false, 0, 0, 0, dados[0]};
                            bloco_lido b1{d1, novos1, fim1, deslocados, true, 0, buffer1, 0, d1};
                            bloco_lido ate_a_parada = b1;
                            ate_a_parada.fim = parada;
                            if (adiantado) {
                                // Restos de outro bloco onde a sobra ainda vai chegar.
                                std::fill_n(d1, novos1, '\0');
                                d1[novos1 - 1] = '\r';
                                std::copy_n(texto.data() + fim0, fim1 - novos1, d1 + novos1);
                                b1.sobra = ate_a_parada.sobra = dados[0] + deslocados;
                                EXPECT_EQ(varrer_bloco(&v, &b1, novos1, &pare), novos1);
                                EXPECT_EQ(varrer_bloco(&v, &ate_a_parada, novos1, nullptr), parada);
                            }
                            EXPECT_EQ(varrer_bloco(&v, &b0, 0, nullptr), fim0);
                            receber_sobra(&v, &b0);
                            // encher traz a sobra, e a principal acaba o bloco.
                            std::memmove(d1, dados[0] + deslocados, novos1);
                            b1.sobra = d1;
                            if (!adiantado) {
                                std::copy_n(texto.data() + fim0, fim1 - novos1, d1 + novos1);
                                ate_a_parada.sobra = d1;
                                EXPECT_EQ(varrer_bloco(&v, &ate_a_parada, novos1, nullptr), parada);
                            }
                            EXPECT_EQ(varrer_bloco(&v, &b1, parada, nullptr), fim1);
                            receber_sobra(&v, &b1);

                            const somas_bloco s = somas_da_varredura(&v);
                            EXPECT_EQ(s.separadores, somas.separadores);
                            EXPECT_EQ(s.inicios, somas.inicios);
                            const marcas_bloco &m1 = *marcas_do_bloco(&v, &b1);
                            const std::size_t grupos1 =
                                (fim1 + BYTES_POR_MARCA - 1) / BYTES_POR_MARCA;
                            ASSERT_EQ(std::memcmp(m1.de, esperadas.de + primeiro,
                                                  grupos1 * sizeof(marcas)),
                                      0);
                            ASSERT_EQ(
                                std::memcmp(m1.candidata, esperadas.candidata + primeiro, grupos1),
                                0);
                            // Os resumos: '\n' dos bytes novos do trecho; NUL e
                            // candidata do comeco do buffer ate o fim do trecho.
                            bool com_nul = false;
                            bool com_candidata = false;
                            for (std::size_t t = 0; t * TAM_TRECHO < fim1; ++t) {
                                const std::size_t ini = std::max(t * TAM_TRECHO, novos1);
                                const std::size_t fim = fim_do_trecho(t * TAM_TRECHO, fim1);
                                const auto nl = static_cast<std::uint64_t>(
                                    std::count(d1 + ini, d1 + fim, '\n'));
                                for (std::size_t k = t * TAM_TRECHO / BYTES_POR_MARCA;
                                     k * BYTES_POR_MARCA < fim; ++k) {
                                    com_nul |= m1.de[k].nul != 0;
                                    com_candidata |= m1.candidata[k] != 0;
                                }
                                EXPECT_EQ(m1.trechos[t].nl, nl) << "trecho " << t;
                                EXPECT_EQ(m1.trechos[t].com_nul, com_nul) << "trecho " << t;
                                EXPECT_EQ(m1.trechos[t].com_candidata, com_candidata)
                                    << "trecho " << t;
                            }
                        }
                    }
                }
            }
        }
    }
}

// A linha de fundo varre com o recorde que o eco ja publicou, que pode ser
// menor que o de verdade. Com um recorde menor, todo grupo que seria
// candidato continua candidato: o eco so examina linhas a mais.
TEST(varredura_do_bloco, recorde_atrasado_so_aponta_grupos_a_mais) {
    std::mt19937 g(11);
    std::string texto;
    while (texto.size() < 3 * TAM_TRECHO) {
        texto += linha_aleatoria(g);
        texto += '\n';
    }
    static char dados[TAM_DADOS];
    std::copy(texto.begin(), texto.end(), dados);
    const bloco_lido b{dados, 0, texto.size(), 0, true, 0, 0, 0, dados};
    for (const nucleo *n : nucleos_desta_cpu()) {
        for (const std::int64_t certo : {1, 5, 40, 64, 65, 200, 298}) {
            for (const std::int64_t atrasado : {std::int64_t{0}, certo / 2, certo - 1}) {
                SCOPED_TRACE(std::string(n->nome) + ", recorde " + std::to_string(certo) +
                             ", atrasado " + std::to_string(atrasado));
                const std::atomic<std::int64_t> r_certo{certo};
                const std::atomic<std::int64_t> r_atrasado{atrasado};
                static ::varredura com_certo;
                static ::varredura com_atrasado;
                iniciar_varredura(&com_certo, n, &r_certo);
                iniciar_varredura(&com_atrasado, n, &r_atrasado);
                varrer_bloco(&com_certo, &b, 0, nullptr);
                varrer_bloco(&com_atrasado, &b, 0, nullptr);
                const marcas_bloco &c = *marcas_do_bloco(&com_certo, &b);
                const marcas_bloco &a = *marcas_do_bloco(&com_atrasado, &b);
                for (std::size_t k = 0; k * BYTES_POR_MARCA < b.fim; ++k) {
                    ASSERT_TRUE(c.candidata[k] == 0 || a.candidata[k] != 0) << "grupo " << k;
                }
            }
        }
    }
}

// A lista do programa tem os nucleos que o CMake compilou para esta
// arquitetura, na ordem, o portatil por ultimo: uma CPU cujo nucleo ficasse
// fora dela nao o teria testado.
TEST(nucleos, lista_tem_os_compilados_e_o_portatil_por_ultimo) {
    std::string nomes;
    for (const nucleo &n : nucleos()) {
        if (!nomes.empty()) {
            nomes += ' ';
        }
        nomes += n.nome;
    }
    EXPECT_EQ(nomes, NUCLEOS_COMPILADOS);
    EXPECT_STREQ(nucleos().back().nome, "portatil");
    EXPECT_TRUE(nucleos().back().roda_nesta_cpu());
}

// As marcas e as somas de cada nucleo, o portatil incluido, contra a regra
// do bloco aplicada byte a byte pela tabela de classes, sem nucleo nenhum.
// O texto poe cada valor de byte em cada posicao do grupo de 64 (onde uma
// mascara montada na ordem errada dos bytes erraria) e depois bytes
// sorteados, metade deles separadores, '\n' ou NUL.
std::string texto_de_todos_os_bytes(std::mt19937 &sorteio) {
    std::string texto;
    for (unsigned g = 0; g < 256; ++g) {
        for (unsigned j = 0; j < BYTES_POR_MARCA; ++j) {
            texto += static_cast<char>((g + j) & 0xFFU);
        }
    }
    const std::string frequentes = " .,;:!?\"()\n\r\n"s + '\0';
    std::uniform_int_distribution<int> byte(0, 255);
    while (texto.size() < BYTES_POR_MARCA * 2 * 256 + 5) {
        const int b = byte(sorteio);
        texto += b < 128 ? frequentes[static_cast<std::size_t>(b) % frequentes.size()]
                         : static_cast<char>(byte(sorteio));
    }
    return texto;
}

TEST(nucleos, marcas_e_somas_pela_regra_do_bloco) {
    std::mt19937 sorteio(7);
    const std::string texto = texto_de_todos_os_bytes(sorteio);
    static char dados[TAM_DADOS];
    ASSERT_LT(texto.size(), sizeof dados - FOLGA);
    std::copy(texto.begin(), texto.end(), dados);

    static marcas_bloco esperadas;
    std::memset(&esperadas, 0, sizeof esperadas);
    somas_bloco somas_esperadas{};
    bool segue = false; // o byte anterior continua uma palavra
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const auto b = static_cast<unsigned char>(texto[i]);
        const bool palavra = CLASSES.de[b] == PALAVRA;
        marcas &m = esperadas.de[i / BYTES_POR_MARCA];
        const std::uint64_t bit = std::uint64_t{1} << (i % BYTES_POR_MARCA);
        m.nl |= b == '\n' ? bit : 0;
        m.crlf |= b == '\n' && i > 0 && texto[i - 1] == '\r' ? bit : 0;
        m.nul |= b == 0 ? bit : 0;
        m.espaco |= b == ' ' ? bit : 0;
        m.separador |= palavra ? 0 : bit;
        m.inicio |= palavra && !segue ? bit : 0;
        somas_esperadas.inicios += palavra && !segue;
        if (!palavra) {
            ++somas_esperadas.separadores.de[CLASSES.de[b]];
        }
        segue = palavra && b != '\n';
    }

    // Cortes curtos e longos, como no teste acima.
    std::uniform_int_distribution<std::size_t> curto(1, 300);
    std::uniform_int_distribution<std::size_t> longo(1, 5000);
    static marcas_bloco marcadas;
    for (const nucleo *n : nucleos_desta_cpu()) {
        for (const bool cortes_longos : {false, true}) {
            SCOPED_TRACE(std::string(n->nome) +
                         (cortes_longos ? ", cortes longos" : ", cortes curtos"));
            std::memset(&marcadas, 0, sizeof marcadas);
            rastro_nucleo rastro{};
            somas_bloco somas{};
            for (std::size_t i = 0; i < texto.size();) {
                const std::size_t k =
                    std::min(cortes_longos ? longo(sorteio) : curto(sorteio), texto.size() - i);
                n->varrer(dados, i, i + k, 0, &rastro, &somas, &marcadas);
                i += k;
            }
            EXPECT_EQ(somas.separadores, somas_esperadas.separadores);
            EXPECT_EQ(somas.inicios, somas_esperadas.inicios);
            for (std::size_t k = 0; k * BYTES_POR_MARCA < texto.size(); ++k) {
                const marcas &a = marcadas.de[k];
                const marcas &e = esperadas.de[k];
                ASSERT_EQ(a.nl, e.nl) << "grupo " << k;
                ASSERT_EQ(a.crlf, e.crlf) << "grupo " << k;
                ASSERT_EQ(a.nul, e.nul) << "grupo " << k;
                ASSERT_EQ(a.espaco, e.espaco) << "grupo " << k;
                ASSERT_EQ(a.separador, e.separador) << "grupo " << k;
                ASSERT_EQ(a.inicio, e.inicio) << "grupo " << k;
            }
        }
    }
}

// A contagem dos bytes marcados de uma lista de grupos, em cada nucleo,
// contra a tabela de classes byte a byte e as marcas: com a mascara inteira,
// vazia, de um bit so e sorteada, e a lista vazia. No fim, grupos inteiros de
// um sinal so, que enchem os contadores de byte de um nucleo vetorial.
TEST(nucleos, contagem_dos_bytes_marcados) {
    std::mt19937 sorteio(11);
    std::string texto = texto_de_todos_os_bytes(sorteio);
    texto.resize((texto.size() + BYTES_POR_MARCA - 1) / BYTES_POR_MARCA * BYTES_POR_MARCA, 'a');
    const std::size_t sorteados_ate = texto.size() / BYTES_POR_MARCA;
    texto += std::string(BYTES_POR_MARCA * 64, ',');
    static char dados[TAM_DADOS];
    ASSERT_LT(texto.size(), sizeof dados - FOLGA);
    std::copy(texto.begin(), texto.end(), dados);
    static marcas_bloco m;
    std::memset(&m, 0, sizeof m);
    rastro_nucleo r{};
    somas_bloco s{};
    nucleos().back().varrer(dados, 0, texto.size(), 0, &r, &s, &m);

    const std::size_t grupos = texto.size() / BYTES_POR_MARCA;
    std::uniform_int_distribution<std::uint64_t> bits;
    std::vector<grupo_marcado> lista;
    for (std::size_t k = 0; k < grupos; ++k) {
        const std::uint64_t sorteados = bits(sorteio);
        const std::uint64_t tipos[] = {~std::uint64_t{0}, 0, std::uint64_t{1} << (k % 64),
                                       sorteados, sorteados & bits(sorteio)};
        lista.push_back({k, k < sorteados_ate ? tipos[k % std::size(tipos)] : ~std::uint64_t{0}});
    }
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{40}, lista.size()}) {
        contagem_marcada esperada{};
        for (std::size_t i = 0; i < n; ++i) {
            const grupo_marcado &g = lista[i];
            for (unsigned j = 0; j < BYTES_POR_MARCA; ++j) {
                if ((g.bits >> j & 1U) == 0) {
                    continue;
                }
                const std::uint8_t c = classe(dados[g.grupo * BYTES_POR_MARCA + j]);
                if (c != PALAVRA) {
                    ++esperada.separadores.de[c];
                }
                esperada.inicios += m.de[g.grupo].inicio >> j & 1U;
            }
        }
        for (const nucleo *k : nucleos_desta_cpu()) {
            SCOPED_TRACE(std::string(k->nome) + ", " + std::to_string(n) + " grupos");
            // O que ja estava na contagem fica, somado.
            contagem_marcada c{};
            c.separadores.de[ESPACO] = 5;
            c.inicios = 7;
            k->contar_marcados(dados, &m, lista.data(), n, &c);
            c.separadores.de[ESPACO] -= 5;
            c.inicios -= 7;
            EXPECT_EQ(c.separadores, esperada.separadores);
            EXPECT_EQ(c.inicios, esperada.inicios);
        }
    }
}

// Sobre um bloco inteiro, com uma corrida do mesmo sinal longa bastante
// para encher os contadores de byte, as somas dos vetoriais batem com as
// do portatil, com restos que nao enchem um vetor.
TEST(nucleos, contadores_nao_transbordam) {
    std::string bloco(TAM_BLOCO, ',');
    bloco.replace(1000, 20000, std::string(20000, ' '));
    bloco[77] = '(';
    static char dados[TAM_DADOS];
    std::copy(bloco.begin(), bloco.end(), dados);
    const nucleo *portatil = &nucleos().back();
    for (const std::size_t n :
         {std::size_t{31}, std::size_t{65}, std::size_t{8161}, bloco.size() - 7, bloco.size()}) {
        somas_bloco esperadas{};
        rastro_nucleo r{};
        static marcas_bloco m;
        portatil->varrer(dados, 0, n, 0, &r, &esperadas, &m);
        for (const nucleo *k : nucleos_desta_cpu()) {
            somas_bloco somas{};
            rastro_nucleo rk{};
            k->varrer(dados, 0, n, 0, &rk, &somas, &m);
            EXPECT_EQ(somas.separadores, esperadas.separadores) << k->nome << " com " << n;
        }
    }
}

} // namespace
