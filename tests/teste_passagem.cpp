// A passagem rapida (separadores por bloco lido, palavras por linha, eco em
// buffer) contra a montagem mais simples possivel das pecas de referencia:
// ler_linha, processar_linha e o eco "%d %s".
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>

#include "leitor.h"
#include "passagem.h"
#include "varredura.h"

namespace {

std::string ler_arquivo(const char *nome) {
    std::string s;
    FILE *f = std::fopen(nome, "rb");
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        s.append(buf, n);
    }
    std::fclose(f);
    return s;
}

// O que a passagem deve produzir, calculado pelas pecas de referencia.
std::string referencia(const char *nome, estatistica *est) {
    static fluxo f;
    const int fd = open(nome, O_RDONLY);
    iniciar_fluxo(&f, fd);
    std::string eco;
    char linha[TAM_LINHA];
    int num_lidos = 0;
    while ((num_lidos = ler_linha(&f, linha)) >= 0) {
        ++est->num_linhas;
        processar_linha(linha, est);
        eco += std::to_string(num_lidos) + " " + linha;
    }
    close(fd);
    calcular_media(est);
    return eco;
}

// Roda analisar_texto com a saida padrao num arquivo e devolve o eco.
std::string passagem(const char *nome, estatistica *est, int *status,
                     funcao_leitura ler = nullptr) {
    char saida[] = "/tmp/passagem_saida_XXXXXX";
    const int fd = mkstemp(saida);
    std::fflush(stdout);
    const int stdout_antes = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    *status = analisar_texto(nome, est, ler);
    dup2(stdout_antes, STDOUT_FILENO);
    close(stdout_antes);
    close(fd);
    std::string eco = ler_arquivo(saida);
    unlink(saida);
    return eco;
}

// Arquivos de varios blocos de leitura, com tudo o que muda a conta: linhas
// longas, CR LF (inclusive nas fronteiras), CR soltos, NULs, sinais em corrida.
std::string arquivo_aleatorio(std::mt19937 &g, std::size_t tamanho) {
    static const std::string pedacos[] = {"a",
                                          "palavra",
                                          " ",
                                          "  ",
                                          ".",
                                          ",",
                                          ";",
                                          ":",
                                          "!",
                                          "?",
                                          "\"",
                                          "(",
                                          ")",
                                          "\n",
                                          "\r\n",
                                          "\r",
                                          std::string(1, '\0'),
                                          "\xc3\xa7",
                                          "\t",
                                          std::string(40, 'x'),
                                          std::string(310, 'y'),
                                          "\r\r\n",
                                          ".,;:!?\"()"};
    std::uniform_int_distribution<std::size_t> escolha(0, std::size(pedacos) - 1);
    std::string s;
    while (s.size() < tamanho) {
        s += pedacos[escolha(g)];
    }
    return s;
}

// Leituras curtas e de tamanho sorteado, como as de um pipe: blocos que
// terminam no meio de palavras, de CR LF e de linhas de 299 bytes.
std::mt19937 sorteio_leitura(7);

ssize_t ler_picado(int fd, void *buf, std::size_t n) {
    std::uniform_int_distribution<std::size_t> tamanho(1, 333);
    return read(fd, buf, std::min(n, tamanho(sorteio_leitura)));
}

// Roda a passagem sobre o conteudo e compara com as pecas de referencia.
void conferir_passagem(const std::string &conteudo, funcao_leitura ler) {
    char nome[] = "/tmp/passagem_texto_XXXXXX";
    const int fd = mkstemp(nome);
    ASSERT_EQ(write(fd, conteudo.data(), conteudo.size()), static_cast<ssize_t>(conteudo.size()));
    close(fd);
    estatistica esperado;
    zerar_estatistica(&esperado);
    const std::string eco_esperado = referencia(nome, &esperado);
    estatistica est;
    zerar_estatistica(&est);
    int status = -1;
    const std::string eco = passagem(nome, &est, &status, ler);
    unlink(nome);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(eco == eco_esperado);
    EXPECT_EQ(std::memcmp(&est, &esperado, offsetof(estatistica, tam_medio_palavras)), 0);
    EXPECT_EQ(est.tam_maior_palavra, esperado.tam_maior_palavra);
    EXPECT_STREQ(est.maior_palavra, esperado.maior_palavra);
    EXPECT_EQ(std::isnan(est.tam_medio_palavras), std::isnan(esperado.tam_medio_palavras));
    if (!std::isnan(esperado.tam_medio_palavras)) {
        EXPECT_EQ(est.tam_medio_palavras, esperado.tam_medio_palavras);
    }
}

TEST(passagem, igual_as_pecas_de_referencia_em_arquivos_de_varios_blocos) {
    std::mt19937 g(42);
    for (const std::size_t tamanho :
         {std::size_t{0}, std::size_t{1000}, TAM_BLOCO - 1, TAM_BLOCO + 1, 3 * TAM_BLOCO + 777}) {
        const std::string conteudo = arquivo_aleatorio(g, tamanho);
        SCOPED_TRACE(tamanho);
        conferir_passagem(conteudo, nullptr);
        conferir_passagem(conteudo, ler_picado);
    }
}

// Depois do primeiro bloco o recorde ja nao e zero, e um bloco com mais
// palavras recordistas espalhadas do que cabem nas janelas de exame obriga a
// juntar janelas: nenhuma recordista pode escapar.
TEST(passagem, recordistas_espalhadas_alem_das_janelas) {
    std::string conteudo = "ab\n";
    conteudo += std::string(TAM_BLOCO, ' ');
    for (std::size_t tam = 3; tam < 3 + 3 * MAX_JANELAS; ++tam) {
        conteudo += std::string(tam, 'p') + std::string(1000, ' ') + "\n";
    }
    conferir_passagem(conteudo, nullptr);
}

} // namespace
