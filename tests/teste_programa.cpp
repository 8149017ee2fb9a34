// Roda o programa compilado num diretorio temporario e compara a saida
// inteira, os erros e o status com o texto esperado, escrito a mao.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct resultado {
    std::string saida, erros;
    int status;
};

std::string ler(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string entre_aspas(const fs::path &p) {
    std::string s = "'";
    s += p.string();
    s += '\'';
    return s;
}

class programa : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("estatistica_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
    }

    void escrever_texto(const std::string &conteudo) const {
        std::ofstream(dir / "texto.txt", std::ios::binary) << conteudo;
    }

    // destino: para onde vai a saida padrao; vazio = um arquivo que o teste le.
    resultado rodar(const std::string &destino = "") const {
        const fs::path saida = dir / "saida", erros = dir / "erros";
        std::string cmd = "cd " + entre_aspas(dir) + " && '" PROGRAMA "' > ";
        cmd += destino.empty() ? entre_aspas(saida) : destino;
        cmd += " 2> " + entre_aspas(erros) + " < /dev/null";
        const int s = std::system(cmd.c_str());
        return {ler(saida), ler(erros), WIFEXITED(s) ? WEXITSTATUS(s) : -1};
    }

    fs::path dir;
};

// O relatorio com as contagens na ordem em que saem.
std::string relatorio(long linhas, long espacos, long pontos, long virgulas, long caracteres,
                      long palavras, const std::string &media, const std::string &maior) {
    return "\nNumero de linhas = " + std::to_string(linhas) +
           "\nNumero de espacos = " + std::to_string(espacos) +
           "\nNumero de pontos = " + std::to_string(pontos) +
           "\nNumero de virgulas = " + std::to_string(virgulas) +
           "\nNumero de pontos virgulas = 0\nNumero de dois pontos = 0\n"
           "Numero de exclamacoes = 0\nNumero de interrogacoes = 0\nNumero de aspas = 0\n"
           "Numero de abre parenteses = 0\nNumero de fecha parenteses = 0\n"
           "Numero de caracteres = " +
           std::to_string(caracteres) + "\nNumero de palavras = " + std::to_string(palavras) +
           "\nTamanho medio palavras = " + media + "\nMaior palavra = " + maior + "\n\n";
}

const std::string OLA = "10 Ola mundo.\n" + relatorio(1, 1, 1, 0, 5, 3, "3.000000", "mundo");

TEST_F(programa, ola_mundo) {
    escrever_texto("Ola mundo.\n");
    const resultado r = rodar();
    EXPECT_EQ(r.saida, OLA);
    EXPECT_EQ(r.erros, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(programa, crlf_da_o_mesmo_que_lf) {
    escrever_texto("Ola mundo.\r\n");
    const resultado r = rodar();
    EXPECT_EQ(r.saida, OLA);
    EXPECT_EQ(r.status, 0);
}

TEST_F(programa, arquivo_vazio) {
    escrever_texto("");
    const resultado r = rodar();
    EXPECT_EQ(r.saida, relatorio(0, 0, 0, 0, 0, 0, "nan", ""));
    EXPECT_EQ(r.erros, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(programa, ultima_linha_sem_newline) {
    // "abc\n" e uma palavra de 4 bytes, a maior; "fim" tem 3.
    escrever_texto("abc\nfim");
    const resultado r = rodar();
    EXPECT_EQ(r.saida, "3 abc\n2 fim" + relatorio(2, 0, 0, 0, 2, 2, "3.500000", "abc\n"));
    EXPECT_EQ(r.status, 0);
}

TEST_F(programa, linha_longa_vira_tres_pedacos) {
    std::string linha;
    for (int i = 0; i < 130; ++i) {
        linha += "abcd ";
    }
    escrever_texto(linha + "\n");
    // Pedacos de 299, 299 e 52 + '\n' bytes; o corte no byte 598 parte um "abcd".
    std::string a, b, c;
    for (int i = 0; i < 59; ++i) {
        a += "abcd ";
        b += " abcd";
    }
    for (int i = 0; i < 10; ++i) {
        c += " abcd";
    }
    const std::string eco = "298 " + a + "abcd" + "298 " + b + " abc" + "52 d" + c + " \n";
    const resultado r = rodar();
    EXPECT_EQ(r.saida, eco + relatorio(3, 130, 0, 0, 262, 132, "3.946970", "abcd"));
    EXPECT_EQ(r.status, 0);
}

TEST_F(programa, nul_corta_a_linha_no_eco_e_na_varredura) {
    escrever_texto("ab\0cd e\nxy\n"s);
    const resultado r = rodar();
    EXPECT_EQ(r.saida, "7 ab2 xy\n" + relatorio(2, 0, 0, 0, 2, 2, "2.500000", "xy\n"));
    EXPECT_EQ(r.status, 0);
}

TEST_F(programa, arquivo_que_falta) {
    const resultado r = rodar();
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(r.erros,
              "estatistica: nao foi possivel abrir texto.txt: No such file or directory\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(programa, texto_e_um_diretorio) {
    fs::create_directory(dir / "texto.txt");
    const resultado r = rodar();
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(r.erros, "estatistica: erro ao ler texto.txt: Is a directory\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(programa, saida_cheia) {
    escrever_texto("Ola mundo.\n");
    const resultado r = rodar("/dev/full");
    EXPECT_EQ(r.erros, "estatistica: erro ao escrever na saida padrao: No space left on device\n");
    EXPECT_EQ(r.status, 1);
}

} // namespace
