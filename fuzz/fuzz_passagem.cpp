// Alvo do libFuzzer: bytes quaisquer passam pela passagem inteira (leitor,
// varredura do bloco, linhas, eco, saida e relatorio), com cada nucleo
// que esta CPU roda, e o resultado e comparado com um modelo simples: o
// texto com cada CR LF trocado por LF, cortado em pedacos de ate MAX_PEDACO bytes e
// varrido pela referencia, um byte por vez.
//
// A leitura e a costura do fluxo: os bytes vem da memoria, em pedacos de
// tamanhos sorteados (para que linhas, CR LF e NULs caiam nas divisas dos
// blocos e dos trechos), as vezes interrompidos por EINTR e as vezes com uma
// falha de leitura no meio.
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "apoio.h"
#include "estatistica.h"
#include "6_relatorio.h"

namespace {

void conferir(bool ok, const char *o_que) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_passagem: %s\n", o_que);
        std::abort();
    }
}

void conferir_invariantes(const estatistica &e) {
    std::int64_t separadores = 0;
    for (const auto campo : CAMPO_DO_SEPARADOR.de) {
        separadores += e.*campo;
    }
    conferir(e.num_caracteres == separadores + e.num_palavras,
             "passos != separadores + palavras");
    conferir(e.tam_maior_palavra == static_cast<std::int64_t>(std::strlen(e.maior_palavra)),
             "tam_maior_palavra != strlen(maior_palavra)");
    conferir(e.tam_total_palavras >= e.num_palavras, "palavra vazia contada");
    conferir(e.tam_maior_palavra <= static_cast<std::int64_t>(MAX_PEDACO),
             "maior palavra passa de um pedaco");
}

// O relatorio com printf, para conferir o formatado pelo programa.
std::string relatorio_printf(const estatistica &e) {
    std::string r = "\n";
    char buf[128];
    std::snprintf(buf, sizeof buf, "Numero de linhas = %" PRId64 "\n", e.num_linhas);
    r += buf;
    for (std::size_t k = 0; k < NUM_SEPARADORES; ++k) {
        std::snprintf(buf, sizeof buf, "%s%" PRId64 "\n", ROTULO_DO_SEPARADOR.de[k],
                      e.*CAMPO_DO_SEPARADOR.de[k]);
        r += buf;
    }
    std::snprintf(buf, sizeof buf, "Numero de caracteres = %" PRId64 "\n", e.num_caracteres);
    r += buf;
    std::snprintf(buf, sizeof buf, "Numero de palavras = %" PRId64 "\n", e.num_palavras);
    r += buf;
    if (std::isnan(e.tam_medio_palavras)) {
        r += "Tamanho medio palavras = nan\n";
    } else {
        std::snprintf(buf, sizeof buf, "Tamanho medio palavras = %f\n",
                      static_cast<double>(e.tam_medio_palavras));
        r += buf;
    }
    r += "Maior palavra = ";
    r += e.maior_palavra;
    r += "\n\n";
    return r;
}

const std::size_t PASSOS[8] = {TAM_BLOCO, 1, 2, 3, 7, 64, MAX_PEDACO, TAM_TRECHO + 1};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tam) {
    static const std::vector<const nucleo *> lista = nucleos_desta_cpu();

    FuzzedDataProvider fdp(dados, tam);
    const auto modo = fdp.ConsumeIntegral<std::uint8_t>();
    const auto sorteio = fdp.ConsumeIntegral<std::uint32_t>();
    const auto falha = fdp.ConsumeIntegral<std::uint32_t>();
    const std::string texto = fdp.ConsumeRemainingBytesAsString();
    const bool com_falha = (modo & 0xC0U) == 0xC0U;
    const std::size_t falha_em = com_falha ? falha % (texto.size() + 1) : SIZE_MAX;

    // O modelo. Numa falha, o leitor so viu os bytes ate ela, e os entrega
    // todos como se o arquivo acabasse ali: um CR no fim deles fica.
    const std::size_t vistos = com_falha ? falha_em : texto.size();
    estatistica ref;
    zerar_estatistica(&ref);
    const std::string eco = referencia(cortar(traduzir_crlf(texto.substr(0, vistos))), &ref);
    conferir_invariantes(ref);

    for (const nucleo *n : lista) {
        // A passagem de verdade, com stderr capturado.
        char *erros = nullptr;
        std::size_t tam_erros = 0;
        FILE *const stderr_original = stderr;
        FILE *const memoria = open_memstream(&erros, &tam_erros);
        conferir(memoria != nullptr, "open_memstream");
        stderr = memoria; // o programa escreve em stderr, o que glibc deixa trocar
        estatistica est;
        zerar_estatistica(&est);
        const resultado_passagem r =
            rodar_passagem(n, texto, &est,
                           {.passo_max = PASSOS[modo & 7U],
                            .falha_em = falha_em,
                            .interromper = (modo & 8U) != 0,
                            .sorteio = sorteio});
        stderr = stderr_original;
        std::fclose(memoria);
        const std::string msg(erros, tam_erros);
        std::free(erros);

        if (!iguais(est, ref) || r.eco != eco) {
            std::fprintf(stderr, "nucleo %s\n%s\nem vez de\n%s\n", n->nome, descrever(est).c_str(),
                         descrever(ref).c_str());
        }
        // Depois de uma falha de leitura o registro nao e impresso, mas cada
        // byte lido foi entregue numa linha: as contagens batem do mesmo jeito.
        conferir(iguais(est, ref), "passagem difere do modelo");
        conferir_invariantes(est);
        conferir(r.eco == eco, "eco difere do modelo");
        if (com_falha) {
            conferir(r.status == 1, "falha de leitura sem status 1");
            conferir(msg == "estatistica: erro ao ler texto.txt: Input/output error\n",
                     "mensagem da falha de leitura");
            continue;
        }
        conferir(r.status == 0 && msg.empty(), "passagem sem falha falhou");
        char buf[TAM_RELATORIO];
        const std::size_t n_rel = formatar_relatorio(&est, buf);
        conferir(std::string(buf, n_rel) == relatorio_printf(ref), "relatorio difere do modelo");
    }
    return 0;
}
