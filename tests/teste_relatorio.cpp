/*
 * Checks the text of the report and the mean it prints, always by comparing strings, so rounding,
 * NaN and digit counts are judged as the user would read them. Two small helpers format into a
 * local buffer and return a std::string; the tests fill a zeroed record by hand, so no text is
 * scanned here. The mean is computed from the total and the word count before it is formatted,
 * while the report tests set it directly.
 */
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "estatistica.h"
#include "6_relatorio.h"

namespace {

// The string is built from the buffer and the returned length, so the result does not rely on a
// terminating NUL.
std::string media(float m) {
    char buf[TAM_MEDIA];
    return {buf, formatar_media(m, buf)};
}

// The ties are real because 1/128 and 3/128 are exact in a float: 1.0078125 lies midway between
// 1.007812 and 1.007813.
TEST(formatar_media, seis_casas_arredondadas_ao_par) {
    EXPECT_EQ(media(3.0F), "3.000000");
    EXPECT_EQ(media(4.5F), "4.500000");
    EXPECT_EQ(media(1.0078125F), "1.007812"); // empate exato: fica o digito par
    EXPECT_EQ(media(1.0234375F), "1.023438"); // empate exato para cima
    EXPECT_EQ(media(521.0F / 132.0F), "3.946970");
}

// NaN differs even from itself, so only the text can be compared; copysign sets the sign bit that
// must not show up as "-nan".
TEST(formatar_media, nan_sem_sinal) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(media(nan), "nan");
    EXPECT_EQ(media(std::copysign(nan, -1.0F)), "nan");
}

// In the last case both operands lose their low bits as floats, becoming 3 * 2^32 and 2^32, and
// the quotient is still exactly 3.
TEST(calcular_media, divide_em_precisao_simples) {
    const struct {
        std::int64_t total, palavras;
        const char *texto;
    } casos[] = {
        {9, 3, "3.000000"},
        {521, 132, "3.946970"},
        {0, 0, "nan"},
        // O total e exato: somado um a um num float ele pararia em 2^24.
        {(1 << 24) + 2, 2, "8388609.000000"},
        // Passado 2^24 o total e arredondado para float so na divisao.
        {(1 << 24) + 1, 1, "16777216.000000"},
        // Palavras alem de 2^31 e de 2^32: nada da a volta nem fica negativo.
        {std::int64_t{3} << 31, std::int64_t{1} << 31, "3.000000"},
        {std::int64_t{149} << 33, std::int64_t{1} << 33, "149.000000"},
        {(std::int64_t{3} << 32) + 3, (std::int64_t{1} << 32) + 1, "3.000000"},
    };
    for (const auto &c : casos) {
        estatistica est;
        zerar_estatistica(&est);
        est.tam_total_palavras = c.total;
        est.num_palavras = c.palavras;
        calcular_media(&est);
        EXPECT_EQ(media(est.tam_medio_palavras), c.texto) << c.total << "/" << c.palavras;
    }
}

std::string relatorio(const estatistica &est) {
    char buf[TAM_RELATORIO];
    return {buf, formatar_relatorio(&est, buf)};
}

// Each count has a different value, so two swapped fields change the text. Quotes (11) come out
// before the parentheses (9 and 10), unlike the order of assignment.
TEST(formatar_relatorio, cada_linha_na_ordem) {
    estatistica est;
    zerar_estatistica(&est);
    est.num_linhas = 1;
    est.num_espacos = 2;
    est.num_pontos_finais = 3;
    est.num_virgulas = 4;
    est.num_ponto_virgulas = 5;
    est.num_dois_pontos = 6;
    est.num_exclamacoes = 7;
    est.num_interrogacoes = 8;
    est.num_abr_paren = 9;
    est.num_fecha_paren = 10;
    est.num_aspas = 11;
    est.num_caracteres = 12;
    est.num_palavras = 13;
    est.tam_medio_palavras = 4.5F;
    // The word carries its own '\n', which is why the expected text ends in three: one from the
    // word and two from the report.
    std::strcpy(est.maior_palavra, "mundo\n");
    EXPECT_EQ(relatorio(est), "\n"
                              "Numero de linhas = 1\n"
                              "Numero de espacos = 2\n"
                              "Numero de pontos = 3\n"
                              "Numero de virgulas = 4\n"
                              "Numero de pontos virgulas = 5\n"
                              "Numero de dois pontos = 6\n"
                              "Numero de exclamacoes = 7\n"
                              "Numero de interrogacoes = 8\n"
                              "Numero de aspas = 11\n"
                              "Numero de abre parenteses = 9\n"
                              "Numero de fecha parenteses = 10\n"
                              "Numero de caracteres = 12\n"
                              "Numero de palavras = 13\n"
                              "Tamanho medio palavras = 4.500000\n"
                              "Maior palavra = mundo\n"
                              "\n"
                              "\n");
}

TEST(formatar_relatorio, contagens_alem_de_32_bits) {
    estatistica est;
    zerar_estatistica(&est);
    est.num_linhas = 3'000'000'000;
    // Cut to 32 bits, 2^40 would print as 0.
    est.num_palavras = std::int64_t{1} << 40;
    const std::string r = relatorio(est);
    EXPECT_NE(r.find("Numero de linhas = 3000000000\n"), std::string::npos);
    EXPECT_NE(r.find("Numero de palavras = 1099511627776\n"), std::string::npos);
}

TEST(formatar_relatorio, maior_palavra_possivel_cabe) {
    estatistica est;
    zerar_estatistica(&est);
    est.num_linhas = std::numeric_limits<std::int64_t>::max();
    est.tam_medio_palavras = std::numeric_limits<float>::max();
    // One byte of the field is left for the NUL that strcpy writes.
    const std::string palavra(TAM_PALAVRA - 1, 'w');
    std::strcpy(est.maior_palavra, palavra.c_str());
    const std::string r = relatorio(est);
    EXPECT_NE(r.find("Maior palavra = " + palavra + "\n\n"), std::string::npos);
    EXPECT_LT(r.size(), TAM_RELATORIO);
}

} // namespace
