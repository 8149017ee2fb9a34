// O resto de uma linha sem '\n' no fim de uma leitura, perto do corte dos
// pedacos, em cada alinhamento com os grupos de 64 bytes das marcas: a
// passagem de cada nucleo contra o modelo. Um resto de 300 bytes que comeca
// no ultimo byte de um grupo, por exemplo, so passa se o leitor guardar os
// 300, e nao 299.
#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "apoio.h"
#include "tamanhos.h"

namespace {

using namespace std::string_literals;

// A linha antes do resto, que o deixa no alinhamento pedido: terminada em
// LF, em CR LF ou cortada por um NUL.
enum class antes { lf, crlf, nul };

// Como o texto chega: numa leitura so; numa leitura que acaba no fim do
// resto, com o que vem depois na seguinte; em leituras curtas de tamanho
// sorteado; ou com leituras cheias, o resto acabando perto da divisa do
// primeiro bloco (pela leitura adiantada, que enche o outro buffer).
enum class leitura { uma, acaba_no_resto, curtas, divisa_do_bloco };

struct caso_alinhamento {
    antes a;
    std::size_t resto;  // bytes sem '\n'
    std::size_t offset; // onde o resto comeca, modulo 64
    std::string fim;    // o que fecha o arquivo
    leitura l;
    long desvio; // divisa_do_bloco: onde a divisa fica, a partir do fim do resto
};

std::string descrever_caso(const caso_alinhamento &c) {
    static const char *const nomes_antes[] = {"lf", "crlf", "nul"};
    static const char *const nomes_leitura[] = {"uma", "acaba_no_resto", "curtas",
                                                "divisa_do_bloco"};
    return std::string("antes=") + nomes_antes[static_cast<int>(c.a)] +
           " resto=" + std::to_string(c.resto) + " offset=" + std::to_string(c.offset) +
           " fim=" + testing::PrintToString(c.fim) +
           " leitura=" + nomes_leitura[static_cast<int>(c.l)] +
           " desvio=" + std::to_string(c.desvio);
}

// Bytes do resto: palavras, espacos e sinais, para que o corte caia tanto
// no meio de uma palavra quanto num separador.
std::string resto_de(std::size_t n) {
    static const std::string frase = "uma frase, de palavras. ";
    std::string s;
    while (s.size() < n) {
        s += frase;
    }
    s.resize(n);
    return s;
}

// A linha de 'tam' bytes, terminador incluido, do tipo pedido.
std::string linha_antes(antes a, std::size_t tam) {
    switch (a) {
    case antes::lf:
        return std::string(tam - 1, 'x') + "\n";
    case antes::crlf:
        return std::string(tam - 2, 'x') + "\r\n";
    case antes::nul:
        return "ab\0"s + std::string(tam - 4, 'x') + "\n";
    }
    return {};
}

// O texto do caso e como le-lo.
struct montado {
    std::string texto;
    jeito_de_ler j;
};

montado montar(const caso_alinhamento &c) {
    montado m;
    if (c.l == leitura::divisa_do_bloco) {
        // NULs antes da linha: cada pedaco deles sai so com o numero, e o
        // bloco inteiro custa pouco ao modelo e ao eco.
        const std::size_t fim_resto =
            static_cast<std::size_t>(static_cast<long>(TAM_BLOCO) - c.desvio);
        const std::size_t inicio = fim_resto - c.resto;
        const std::size_t tam_linha = 128 + inicio % BYTES_POR_MARCA;
        m.texto = std::string(inicio - tam_linha, '\0') + "\n" + linha_antes(c.a, tam_linha - 1);
        m.j.cheias = true;
    } else {
        m.texto = linha_antes(c.a, 128 + c.offset);
        if (c.l == leitura::uma) {
            m.j.cheias = true;
        } else if (c.l == leitura::acaba_no_resto) {
            m.j.blocos = {m.texto.size() + c.resto};
            m.j.cheias = true;
        } else {
            m.j.passo_max = 61;
            m.j.sorteio = static_cast<std::uint32_t>(c.resto * 64 + c.offset);
        }
    }
    m.texto += resto_de(c.resto) + c.fim;
    return m;
}

std::vector<caso_alinhamento> casos_alinhamento() {
    const std::vector<std::size_t> restos = {297, 298, 299, 300, 301, 302,
                                             597, 598, 599, 600, 601};
    const std::string fins[] = {"", "\n", "\r", "\r\n", "\0"s};
    std::vector<caso_alinhamento> v;
    for (const antes a : {antes::lf, antes::crlf, antes::nul}) {
        for (const std::size_t r : restos) {
            for (const std::string &f : fins) {
                for (const leitura l : {leitura::uma, leitura::acaba_no_resto, leitura::curtas}) {
                    for (std::size_t o = 0; o < BYTES_POR_MARCA; ++o) {
                        v.push_back({a, r, o, f, l, 0});
                    }
                }
                // Na divisa do bloco o offset sai da posicao dela: ela fica
                // um byte antes do fim do resto, nele ou um byte depois (e o
                // primeiro byte do fim ja e do bloco).
                for (const long d : {-1L, 0L, 1L}) {
                    if (d <= 0 || !f.empty()) {
                        const std::size_t fim_resto = static_cast<std::size_t>(
                            static_cast<long>(TAM_BLOCO) - d);
                        v.push_back({a, r, (fim_resto - r) % BYTES_POR_MARCA, f,
                                     leitura::divisa_do_bloco, d});
                    }
                }
            }
        }
    }
    return v;
}

TEST(passagem, resto_perto_do_corte_em_todo_alinhamento) {
    const std::vector<const nucleo *> ns = nucleos_desta_cpu();
    int falhas = 0;
    for (const caso_alinhamento &c : casos_alinhamento()) {
        const montado m = montar(c);
        // O texto e o que o caso diz: o resto no offset pedido.
        ASSERT_EQ((m.texto.size() - c.resto - c.fim.size()) % BYTES_POR_MARCA, c.offset)
            << descrever_caso(c);
        estatistica modelo;
        zerar_estatistica(&modelo);
        const std::string eco = referencia(cortar(traduzir_crlf(m.texto)), &modelo);
        for (const nucleo *n : ns) {
            estatistica est;
            zerar_estatistica(&est);
            const resultado_passagem r = rodar_passagem(n, m.texto, &est, m.j);
            if (r.status != 0 || r.eco != eco || !iguais(est, modelo)) {
                // Os primeiros casos que falham, inteiros; dos outros, so a conta.
                if (++falhas <= 5) {
                    ADD_FAILURE() << n->nome << ": " << descrever_caso(c) << "\nstatus " << r.status
                                  << (r.eco == eco ? "" : ", eco diferente") << "\n"
                                  << descrever(est) << "\nem vez de\n"
                                  << descrever(modelo);
                }
            }
        }
    }
    EXPECT_EQ(falhas, 0);
}

} // namespace
