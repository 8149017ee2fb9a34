// Alvo do libFuzzer: bytes quaisquer passam pela passagem inteira (leitor,
// varredura rapida, eco e relatorio) e o resultado e comparado com um modelo
// simples: o texto com cada CR LF trocado por LF, cortado em pedacos de ate
// 299 bytes e varrido pela referencia escalar. Cada nucleo da varredura
// tambem varre cada pedaco e tem de concordar com ela, linha a linha.
//
// A leitura e a costura do fluxo: os bytes vem da memoria, em pedacos de
// tamanhos sorteados (para que CR LF e linhas caiam nas divisas dos blocos),
// as vezes interrompidos por EINTR e as vezes com uma falha de leitura no
// meio. A saida padrao vai para um memfd, lido de volta a cada execucao.
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "estatistica.h"
#include "leitor.h"
#include "passagem.h"
#include "relatorio.h"
#include "varredores.h"
#include "varredura.h"
#include "varredura_nucleos.h"

namespace {

void conferir(bool ok, const char *o_que) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_passagem: %s\n", o_que);
        std::abort();
    }
}

// De onde a leitura falsa tira os bytes.
struct fonte {
    const char *dados;
    std::size_t tam;
    std::size_t entregues;
    std::size_t falha_em; // a leitura falha com EIO ao chegar aqui; tam + 1 = nunca
    std::size_t passo_max;
    std::uint32_t sorteio;
    bool interromper;
    bool interrompeu;
};

fonte f_atual;

ssize_t ler_da_memoria(int /*fd*/, void *buf, std::size_t n) {
    fonte &f = f_atual;
    if (f.interromper && !f.interrompeu) {
        f.interrompeu = true;
        errno = EINTR;
        return -1;
    }
    f.interrompeu = false;
    if (f.entregues == f.falha_em) {
        errno = EIO;
        return -1;
    }
    const std::size_t ate = f.falha_em < f.tam ? f.falha_em : f.tam;
    f.sorteio = f.sorteio * 1103515245U + 12345U;
    std::size_t k = 1 + (f.sorteio >> 8U) % f.passo_max;
    k = k < n ? k : n;
    k = k < ate - f.entregues ? k : ate - f.entregues;
    if (k == 0) {
        return 0; // fim do texto (e dados pode ser nulo quando ele e vazio)
    }
    std::memcpy(buf, f.dados + f.entregues, k);
    f.entregues += k;
    return static_cast<ssize_t>(k);
}

// O que o leitor deve fazer, escrito do jeito mais direto.
std::string traduzir_crlf(const char *p, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')) {
            s += p[i];
        }
    }
    return s;
}

// Pedacos de ate MAX_PEDACO bytes, cada um terminado no '\n' da linha se ele
// couber.
std::vector<std::string> cortar(const std::string &s) {
    std::vector<std::string> pedacos;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        while (j < s.size() && j - i < MAX_PEDACO && s[j] != '\n') {
            ++j;
        }
        if (j < s.size() && s[j] == '\n' && j - i < MAX_PEDACO) {
            ++j;
        }
        pedacos.push_back(s.substr(i, j - i));
        i = j;
    }
    return pedacos;
}

void conferir_invariantes(const estatistica &e) {
    const std::int64_t sinais = e.num_pontos_finais + e.num_virgulas + e.num_ponto_virgulas +
                                e.num_dois_pontos + e.num_exclamacoes + e.num_interrogacoes +
                                e.num_aspas + e.num_abr_paren + e.num_fecha_paren;
    conferir(e.num_caracteres == e.num_espacos + sinais + e.num_palavras,
             "passos != espacos + sinais + palavras");
    conferir(e.tam_maior_palavra == static_cast<std::int64_t>(std::strlen(e.maior_palavra)),
             "tam_maior_palavra != strlen(maior_palavra)");
    conferir(e.tam_total_palavras >= e.num_palavras, "palavra vazia contada");
    conferir(e.tam_maior_palavra <= MAX_PEDACO, "maior palavra passa de um pedaco");
}

std::vector<varredor> montar_varredores() {
    return varredores_rapidos();
}

// O relatorio com printf, para conferir o formatado pelo programa.
std::string relatorio_printf(const estatistica &e) {
    std::string r = "\n";
    char buf[128];
    const struct {
        const char *texto;
        std::int64_t valor;
    } linhas[] = {
        {"linhas", e.num_linhas},
        {"espacos", e.num_espacos},
        {"pontos", e.num_pontos_finais},
        {"virgulas", e.num_virgulas},
        {"pontos virgulas", e.num_ponto_virgulas},
        {"dois pontos", e.num_dois_pontos},
        {"exclamacoes", e.num_exclamacoes},
        {"interrogacoes", e.num_interrogacoes},
        {"aspas", e.num_aspas},
        {"abre parenteses", e.num_abr_paren},
        {"fecha parenteses", e.num_fecha_paren},
        {"caracteres", e.num_caracteres},
        {"palavras", e.num_palavras},
    };
    for (const auto &l : linhas) {
        std::snprintf(buf, sizeof buf, "Numero de %s = %" PRId64 "\n", l.texto, l.valor);
        r += buf;
    }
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

std::string ler_saida() {
    const off_t fim = lseek(STDOUT_FILENO, 0, SEEK_CUR);
    std::string s(static_cast<std::size_t>(fim), '\0');
    conferir(pread(STDOUT_FILENO, s.data(), s.size(), 0) == fim, "pread da saida");
    return s;
}

const std::size_t PASSOS[8] = {TAM_BLOCO, 1, 2, 3, 7, 64, MAX_PEDACO, MAX_PEDACO + 1};

} // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
    // A saida padrao vira um arquivo em memoria, zerado a cada execucao.
    const int fd = memfd_create("saida", 0);
    conferir(fd >= 0 && dup2(fd, STDOUT_FILENO) == STDOUT_FILENO, "memfd da saida");
    close(fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tam) {
    static const std::vector<varredor> varredores = montar_varredores();

    FuzzedDataProvider fdp(dados, tam);
    const auto modo = fdp.ConsumeIntegral<std::uint8_t>();
    const auto sorteio = fdp.ConsumeIntegral<std::uint32_t>();
    const auto falha = fdp.ConsumeIntegral<std::uint32_t>();
    const std::vector<char> texto = fdp.ConsumeRemainingBytes<char>();
    const bool com_falha = (modo & 0xC0U) == 0xC0U;

    fonte &f = f_atual;
    f = {texto.data(), texto.size(),     0,    texto.size() + 1, PASSOS[modo & 7U],
         sorteio,      (modo & 8U) != 0, false};
    if (com_falha) {
        f.falha_em = falha % (texto.size() + 1);
    }

    // O modelo. Numa falha, o leitor so viu os bytes ate ela, e os entrega
    // todos como se o arquivo acabasse ali: um CR no fim deles fica.
    const std::size_t vistos = com_falha ? f.falha_em : texto.size();
    const std::vector<std::string> pedacos = cortar(traduzir_crlf(texto.data(), vistos));

    estatistica ref;
    zerar_estatistica(&ref);
    std::vector<estatistica> outros(varredores.size());
    for (estatistica &e : outros) {
        zerar_estatistica(&e);
    }
    std::string eco;
    char linha[TAM_LINHA];
    std::vector<char> com_folga;
    for (const std::string &p : pedacos) {
        std::memcpy(linha, p.data(), p.size());
        linha[p.size()] = '\0';
        ++ref.num_linhas;
        processar_linha(linha, &ref);
        conferir_invariantes(ref);
        const std::size_t visiveis = std::strlen(linha);
        eco += std::to_string(p.size() - 1) + " " + std::string(linha, visiveis);

        // Os nucleos leem alem do pedaco: la ficam bytes que contariam se
        // fossem lidos como texto.
        com_folga.assign(p.begin(), p.end());
        com_folga.resize(p.size() + 64, ' ');
        for (std::size_t i = p.size(); i < com_folga.size(); i += 2) {
            com_folga[i] = 'x';
        }
        for (std::size_t k = 0; k < varredores.size(); ++k) {
            ++outros[k].num_linhas;
            const std::size_t parou = varredores[k].varrer(com_folga.data(), p.size(), &outros[k]);
            if (parou != visiveis || !iguais(ref, outros[k])) {
                std::fprintf(stderr, "nucleo %s\n", varredores[k].nome);
                conferir(false, "nucleo difere da referencia");
            }
        }
    }
    if (!com_falha) {
        calcular_media(&ref);
    }

    // A passagem de verdade, com a saida padrao e stderr capturados.
    conferir(ftruncate(STDOUT_FILENO, 0) == 0 && lseek(STDOUT_FILENO, 0, SEEK_SET) == 0,
             "zerar a saida");
    char *erros = nullptr;
    std::size_t tam_erros = 0;
    FILE *const stderr_original = stderr;
    FILE *const memoria = open_memstream(&erros, &tam_erros);
    conferir(memoria != nullptr, "open_memstream");
    stderr = memoria; // o programa escreve em stderr, o que glibc deixa trocar
    estatistica est;
    zerar_estatistica(&est);
    const int status = analisar_texto("/dev/null", &est, ler_da_memoria);
    int status_relatorio = 0;
    if (status == 0) {
        status_relatorio = imprimir_relatorio(&est);
    }
    stderr = stderr_original;
    std::fclose(memoria);
    const std::string msg(erros, tam_erros);
    std::free(erros);

    // Depois de uma falha de leitura o registro nao e impresso, mas cada byte
    // lido foi entregue numa linha: as contagens tem de bater do mesmo jeito.
    conferir(iguais(est, ref), "passagem difere do modelo");
    conferir_invariantes(est);
    const std::string saida = ler_saida();
    if (com_falha) {
        conferir(status == 1, "falha de leitura sem status 1");
        conferir(msg == "estatistica: erro ao ler /dev/null: Input/output error\n",
                 "mensagem da falha de leitura");
        conferir(saida == eco, "eco antes da falha difere do modelo");
    } else {
        conferir(status == 0 && status_relatorio == 0 && msg.empty(), "passagem sem falha falhou");
        const bool mesma_media = std::isnan(ref.tam_medio_palavras)
                                     ? std::isnan(est.tam_medio_palavras)
                                     : std::bit_cast<std::uint32_t>(ref.tam_medio_palavras) ==
                                           std::bit_cast<std::uint32_t>(est.tam_medio_palavras);
        conferir(mesma_media, "media difere");
        conferir(saida == eco + relatorio_printf(ref), "eco ou relatorio difere do modelo");
    }
    return 0;
}
