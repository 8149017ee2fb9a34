// A passagem de verdade, com cada nucleo, lendo um arquivo de verdade, contra
// o modelo: o texto cortado em pedacos do jeito mais direto, varrido pela
// referencia e ecoado com "%d %s".
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "1_leitor.h"
#include "5_saida.h"
#include "6_relatorio.h"
#include "apoio.h"
#include "passagem.h"

namespace {

using namespace std::string_literals;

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

// Roda a passagem de cada nucleo sobre o conteudo, num arquivo de verdade
// aberto por analisar_texto, e compara com o modelo. picado: o arquivo e
// lido pela leitura falsa, em leituras curtas e de tamanho sorteado, como
// as de um pipe (blocos que terminam no meio de palavras, de CR LF e de
// linhas longas).
void conferir_passagem(const std::string &conteudo, bool picado = false,
                       destino d = destino::arquivo) {
    char nome[] = "/tmp/passagem_texto_XXXXXX";
    const int fd = mkstemp(nome);
    ASSERT_EQ(write(fd, conteudo.data(), conteudo.size()), static_cast<ssize_t>(conteudo.size()));
    close(fd);
    estatistica esperado;
    zerar_estatistica(&esperado);
    const std::string eco_esperado = referencia(cortar(traduzir_crlf(conteudo)), &esperado);
    for (const nucleo *n : nucleos_desta_cpu()) {
        SCOPED_TRACE(n->nome);
        estatistica est;
        zerar_estatistica(&est);
        preparar_leitura(conteudo, {.passo_max = 333});
        const resultado_passagem r = capturar([&](saida *s) {
            return analisar_texto(nome, &est, s, picado ? ler_da_memoria : nullptr, n);
        }, d);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.eco == eco_esperado);
        EXPECT_TRUE(iguais(est, esperado)) << descrever(est) << "\nem vez de\n" << descrever(esperado);
    }
    unlink(nome);
}

// Roda f com esta linha de execucao presa a um processador so, e depois a
// solta: com um so, a passagem varre cada trecho na principal, antes do eco,
// em vez de deixar a varredura para a linha da leitura.
template <typename F> void num_processador_so(F f) {
    cpu_set_t antes;
    ASSERT_EQ(sched_getaffinity(0, sizeof antes, &antes), 0);
    cpu_set_t um;
    CPU_ZERO(&um);
    CPU_SET(sched_getcpu(), &um);
    ASSERT_EQ(sched_setaffinity(0, sizeof um, &um), 0);
    f();
    ASSERT_EQ(sched_setaffinity(0, sizeof antes, &antes), 0);
}

// O menor descritor livre agora: o que o proximo open daria.
int descritor_livre() {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(fd);
    return fd;
}

// Cada saida de analisar_texto fecha o que abriu, e as de erro dao 1: o
// arquivo que nao abre e o que e tambem a saida padrao (o eco iria parar no
// fim dele).
TEST(passagem, analisar_texto_fecha_o_arquivo_e_da_1_nos_erros) {
    char nome[] = "/tmp/passagem_fecha_XXXXXX";
    const int fd = mkstemp(nome);
    ASSERT_EQ(write(fd, "um dois\n", 8), 8);
    close(fd);
    const struct {
        const char *nome;
        const char *arquivo;
        bool como_saida_padrao;
        int status;
    } casos[] = {
        {"lido", nome, false, 0},
        {"nao_abre", "/tmp/passagem_fecha_nao_existe", false, 1},
        {"e_a_saida_padrao", nome, true, 1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        estatistica est;
        zerar_estatistica(&est);
        static saida s;
        const int saida_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        iniciar_saida(&s, saida_fd);
        int guardada = -1;
        if (c.como_saida_padrao) {
            guardada = dup(SAIDA_PADRAO);
            const int mesmo = open(nome, O_WRONLY | O_APPEND | O_CLOEXEC);
            ASSERT_GE(mesmo, 0);
            dup2(mesmo, SAIDA_PADRAO);
            close(mesmo);
        }
        const int livre = descritor_livre();
        const int status = analisar_texto(c.arquivo, &est, &s);
        EXPECT_EQ(descritor_livre(), livre) << "um descritor ficou aberto";
        if (c.como_saida_padrao) {
            fflush(stdout);
            dup2(guardada, SAIDA_PADRAO);
            close(guardada);
        }
        terminar_saida(&s);
        close(saida_fd);
        EXPECT_EQ(status, c.status);
    }
    unlink(nome);
}

TEST(passagem, igual_ao_modelo_em_arquivos_de_varios_blocos) {
    std::mt19937 g(42);
    for (const std::size_t tamanho :
         {std::size_t{0}, std::size_t{1000}, TAM_BLOCO - 1, TAM_BLOCO + 1, 3 * TAM_BLOCO + 777}) {
        const std::string conteudo = arquivo_aleatorio(g, tamanho);
        SCOPED_TRACE(tamanho);
        conferir_passagem(conteudo);
        conferir_passagem(conteudo, true);
        num_processador_so([&] {
            conferir_passagem(conteudo);
            conferir_passagem(conteudo, true, destino::arquivo_na_hora);
        });
    }
}

// O eco enche mais de um buffer de saida num bloco so: linhas curtas e
// vazias rendem mais eco que texto. Cada buffer cheio vai para a escrita de
// fundo enquanto o eco enche o outro, e a troca cai no meio do bloco; ou,
// escrito na hora, o mesmo buffer volta a encher.
TEST(passagem, eco_que_passa_por_varios_buffers_de_saida) {
    std::string curtas;
    while (curtas.size() < 2 * TAM_BLOCO) {
        curtas += "a\n";
    }
    for (const std::string &conteudo :
         {std::string(3 * TAM_BLOCO + 5, '\n'), curtas, curtas + std::string(TAM_BLOCO, '\n')}) {
        SCOPED_TRACE(conteudo.size());
        for (const destino d : {destino::arquivo, destino::arquivo_na_hora, destino::pipe}) {
            SCOPED_TRACE(static_cast<int>(d));
            conferir_passagem(conteudo, false, d);
        }
    }
}

// A fila da escrita de fundo: as escritas saem na ordem; depois de uma que
// falha, a que ja estava na fila nao escreve nada e da o mesmo erro; e, com
// a fila vazia, a falha fica para tras.
TEST(escrita_de_fundo, a_fila_para_na_primeira_falha) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(fcntl(p[0], F_SETFL, O_NONBLOCK), 0); // o que nao saiu nao prende o teste
    const auto lidos = [&p] {
        char buf[64];
        const ssize_t n = read(p[0], buf, sizeof buf);
        return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    };
    comecar_escrita(p[1], "ab", 2);
    comecar_escrita(p[1], "cd", 2);
    EXPECT_EQ(esperar_escrita(), 0);
    EXPECT_EQ(esperar_escrita(), 0);
    EXPECT_EQ(lidos(), "abcd");

    comecar_escrita(-1, "ab", 2); // descritor invalido: EBADF
    comecar_escrita(p[1], "cd", 2);
    EXPECT_EQ(esperar_escrita(), EBADF);
    EXPECT_EQ(esperar_escrita(), EBADF);
    EXPECT_EQ(esperar_escrita(), 0); // nenhuma na fila

    comecar_escrita(p[1], "ef", 2);
    EXPECT_EQ(esperar_escrita(), 0);
    EXPECT_EQ(lidos(), "ef"); // o "cd" da fila que falhou nunca saiu
    close(p[0]);
    close(p[1]);
}

// Escreve n bytes c na saida, em reservas de ate MAX_RESERVA; false se uma
// deu nulo. Com n ate TAM_SAIDA + 1, so a primeira pode descarregar: as
// outras acham no maximo TAM_SAIDA usados.
bool escrever_na_saida(saida *s, std::size_t n, char c) {
    while (n > 0) {
        const espaco_saida e = reservar(s, MAX_RESERVA);
        if (e.p == nullptr) {
            return false;
        }
        const std::size_t k = std::min(n, MAX_RESERVA);
        std::memset(e.p, c, k);
        confirmar(s, e.p + k);
        n -= k;
    }
    return true;
}

// Uma saida no disco cheio, com cada buffer passando um byte de TAM_SAIDA.
// Escrito na hora, o erro volta ja na descarga do primeiro buffer; pela
// escrita de fundo, o buffer entregue so e esperado quando o eco volta a ele
// (na descarga do ultimo dos NUM_BUFFERS_SAIDA) ou no fim, e nesse meio
// tempo o eco segue nos outros. Depois de um nulo ninguem termina a saida,
// como na passagem que para no erro de escrita. Reiniciada num arquivo, a
// mesma saida escreve como nova: o erro, o que sobrou no buffer e a fila da
// escrita de fundo ficaram para tras; e terminar de novo (a passagem que
// para num erro de leitura ja terminou a saida) nao escreve nada.
TEST(saida, erro_na_hora_ou_quando_o_buffer_volta) {
    const struct {
        const char *nome;
        jeito_de_escrever jeito;
        int buffers;       // os cheios, e cada um depois do primeiro descarrega o anterior
        int volta_nulo_no; // o buffer cuja primeira reserva da nulo; 0: nenhum, so o fim falha
    } casos[] = {
        {"na_hora", jeito_de_escrever::na_hora, 2, 2},
        {"de_fundo_no_fim", jeito_de_escrever::de_fundo, NUM_BUFFERS_SAIDA, 0},
        {"de_fundo_quando_o_buffer_volta", jeito_de_escrever::de_fundo, NUM_BUFFERS_SAIDA + 1,
         NUM_BUFFERS_SAIDA + 1},
    };
    const int disco_cheio = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(disco_cheio, 0);
    FILE *const arquivo = std::tmpfile();
    ASSERT_NE(arquivo, nullptr);
    static saida s;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        iniciar_saida(&s, disco_cheio, c.jeito);
        int volta_nulo_no = 0;
        for (int b = 1; b <= c.buffers && volta_nulo_no == 0; ++b) {
            if (!escrever_na_saida(&s, TAM_SAIDA + 1, 'x')) {
                volta_nulo_no = b;
            }
        }
        EXPECT_EQ(volta_nulo_no, c.volta_nulo_no);
        if (volta_nulo_no == 0) {
            EXPECT_FALSE(terminar_saida(&s));
        }

        ASSERT_EQ(ftruncate(fileno(arquivo), 0), 0);
        ASSERT_EQ(lseek(fileno(arquivo), 0, SEEK_SET), 0);
        iniciar_saida(&s, fileno(arquivo), c.jeito);
        EXPECT_TRUE(escrever_na_saida(&s, TAM_SAIDA + 1, 'a'));
        EXPECT_TRUE(escrever_na_saida(&s, 2, 'b'));
        EXPECT_TRUE(terminar_saida(&s));
        EXPECT_TRUE(terminar_saida(&s));
        std::string escrito(static_cast<std::size_t>(lseek(fileno(arquivo), 0, SEEK_END)), '\0');
        ASSERT_EQ(pread(fileno(arquivo), escrito.data(), escrito.size(), 0),
                  static_cast<ssize_t>(escrito.size()));
        EXPECT_TRUE(escrito == std::string(TAM_SAIDA + 1, 'a') + "bb") << escrito.size() << " bytes";
    }
    std::fclose(arquivo);
    close(disco_cheio);
}

// Um pipe que ninguem le por um tempo: a escrita de fundo para no primeiro
// buffer, e o eco enche os outros e so volta a um buffer depois que a
// escrita dele acabou. Cada buffer tem um byte seu; um buffer reusado antes
// da hora poria no pipe bytes do seguinte.
TEST(saida, buffer_so_volta_depois_de_escrito) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::string lido;
    std::thread leitor([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        char buf[65536];
        ssize_t n = 0;
        while ((n = read(p[0], buf, sizeof buf)) > 0) {
            lido.append(buf, static_cast<std::size_t>(n));
        }
    });
    static saida s;
    iniciar_saida(&s, p[1], jeito_de_escrever::de_fundo);
    std::string esperado;
    for (char c = 'a'; c < static_cast<char>('a' + 2 * NUM_BUFFERS_SAIDA + 1); ++c) {
        EXPECT_TRUE(escrever_na_saida(&s, TAM_SAIDA + 1, c));
        esperado += std::string(TAM_SAIDA + 1, c);
    }
    EXPECT_TRUE(terminar_saida(&s));
    close(p[1]);
    leitor.join();
    close(p[0]);
    EXPECT_TRUE(lido == esperado) << lido.size() << " bytes";
}

// Depois do primeiro bloco o recorde ja nao e zero, e cada recordista nova,
// espalhada entre muitos brancos, tem de ser achada pelos grupos candidatos.
TEST(passagem, recordistas_espalhadas) {
    std::string conteudo = "ab\n";
    conteudo += std::string(TAM_BLOCO, ' ');
    for (std::size_t tam = 3; tam < 60; ++tam) {
        conteudo += std::string(tam, 'p') + std::string(1000, ' ') + "\n";
    }
    conferir_passagem(conteudo);
}

// Cada marca ('\n', CR LF, NUL, o corte dos pedacos e uma corrida longa)
// logo antes, em cima e logo depois das divisas que a passagem tem: a dos
// trechos varridos de cada vez e a dos blocos lidos.
TEST(passagem, marcas_nas_divisas_de_trecho_e_de_bloco) {
    const std::string marcas[] = {"\n", "\r\n", "\0"s, "\0\n"s, "\r\0\n"s, "ab.\n"};
    for (const std::size_t divisa : {TAM_TRECHO, 2 * TAM_TRECHO, TAM_BLOCO}) {
        // A marca comeca de 3 bytes antes da divisa a 2 bytes depois dela.
        for (std::size_t onde = divisa - 3; onde <= divisa + 2; ++onde) {
            for (const std::string &marca : marcas) {
                // Linhas comuns ate perto da divisa, depois a marca nela.
                std::string conteudo;
                while (conteudo.size() + 40 < onde) {
                    conteudo += "uma linha comum, de palavras.\n";
                }
                conteudo += std::string(onde - conteudo.size(), 'x');
                conteudo += marca + "depois\n";
                SCOPED_TRACE(std::to_string(onde) + " " + testing::PrintToString(marca));
                conferir_passagem(conteudo);
            }
            // Uma linha longa que e cortada perto da divisa.
            std::string longa(onde - MAX_PEDACO * 3, '\n');
            longa += std::string(MAX_PEDACO * 3 + 5, 'y') + "\n";
            conferir_passagem(longa);
        }
    }
}

// Um bloco lido inteiro de zeros, como o comeco de uma imagem de disco ou de
// um arquivo esparso: sem nenhum outro byte no bloco, cada pedaco de NULs
// que sai no fim dele ainda e escondido inteiro.
TEST(passagem, bloco_inteiro_de_nuls) {
    conferir_passagem(std::string(TAM_BLOCO, '\0') + "\nfim\n");
}

// O programa inteiro, passagem e relatorio, com a saida num socket de
// mensagens, onde cada escrita chega como uma mensagem: o que cabe num buffer
// de saida sai numa escrita so, eco e relatorio juntos (assim um leitor que
// fecha cedo, como o head, nao pega o programa escrevendo); o que nao cabe
// sai em escritas de no maximo um buffer. O buffer e o de 256 KiB que o
// README e a man page dizem, e so se descarrega o que passou dele: um eco de
// 256 KiB exatos ainda sai com o relatorio, um byte a mais ja nao.
TEST(passagem, eco_e_relatorio_numa_escrita_quando_cabem) {
    std::string pequeno;
    while (pequeno.size() < TAM_SAIDA / 4) {
        pequeno += "Uma linha de texto, com palavras.\n";
    }
    const std::string grande = pequeno + pequeno + pequeno + pequeno + pequeno;
    // Cada "a\n" ecoa como "1 a\n", 4 bytes; "ab\n", como "2 ab\n", 5.
    const std::size_t kib_256 = std::size_t{256} * 1024;
    std::string ecoa_256_kib;
    for (std::size_t i = 0; i < kib_256 / 4; ++i) {
        ecoa_256_kib += "a\n";
    }
    const std::string ecoa_256_kib_e_1 = ecoa_256_kib.substr(2) + "ab\n";
    const struct {
        const char *nome;
        const std::string &texto;
        bool uma_escrita;
    } casos[] = {{"cabe", pequeno, true},
                 {"nao_cabe", grande, false},
                 {"eco_de_256_kib", ecoa_256_kib, true},
                 {"eco_de_256_kib_e_1", ecoa_256_kib_e_1, false}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        char nome[] = "/tmp/passagem_escritas_XXXXXX";
        const int fd = mkstemp(nome);
        ASSERT_EQ(write(fd, c.texto.data(), c.texto.size()), static_cast<ssize_t>(c.texto.size()));
        close(fd);
        int par[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, par), 0);
        // Lugar no socket para uma escrita de um buffer inteiro, que ele nao
        // parte; quem le, le enquanto o programa escreve.
        const int envio = 4 * static_cast<int>(grande.size());
        ASSERT_EQ(setsockopt(par[0], SOL_SOCKET, SO_SNDBUF, &envio, sizeof envio), 0);
        ASSERT_EQ(setsockopt(par[1], SOL_SOCKET, SO_RCVBUF, &envio, sizeof envio), 0);
        std::vector<std::string> mensagens;
        std::thread leitor([&mensagens, fd = par[1]] {
            std::vector<char> buf(CAPACIDADE_SAIDA * 2);
            for (ssize_t n = 0; (n = recv(fd, buf.data(), buf.size(), 0)) > 0;) {
                mensagens.emplace_back(buf.data(), static_cast<std::size_t>(n));
            }
        });
        estatistica est;
        zerar_estatistica(&est);
        static saida s;
        iniciar_saida(&s, par[0]);
        const int status = analisar_texto(nome, &est, &s);
        imprimir_relatorio(&est, &s);
        const bool escreveu = terminar_saida(&s);
        close(par[0]);
        leitor.join();
        close(par[1]);
        unlink(nome);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(escreveu);

        estatistica modelo;
        zerar_estatistica(&modelo);
        std::string esperado = referencia(cortar(c.texto), &modelo);
        char relatorio[TAM_RELATORIO];
        esperado.append(relatorio, formatar_relatorio(&modelo, relatorio));
        std::string tudo;
        for (const std::string &m : mensagens) {
            EXPECT_LE(m.size(), CAPACIDADE_SAIDA);
            tudo += m;
        }
        EXPECT_TRUE(tudo == esperado);
        if (c.uma_escrita) {
            EXPECT_EQ(mensagens.size(), 1U);
        } else {
            EXPECT_GT(mensagens.size(), 1U);
        }
    }
}

// Um erro de escrita para a passagem na hora, venha a descarga que falha da
// reserva de um pedaco do caminho geral ou da do laco das linhas comuns: o
// eco nao segue num buffer que nunca sai, e o bloco seguinte nem e lido. O
// eco de linhas comuns chega perto de TAM_SAIDA e o de uma linha cortada (o
// pedaco cheio e o resto com o '\n', pelo caminho geral) passa dele: ja no
// pedaco cheio, e a descarga vem na reserva do resto; ou so no resto, e ela
// vem na das linhas comuns que o seguem.
TEST(passagem, erro_de_escrita_para_na_hora) {
    const auto tam_eco = [](const std::string &t) {
        estatistica e;
        zerar_estatistica(&e);
        return referencia(cortar(t), &e).size();
    };
    const std::string comum = "a\n";
    const std::string pedaco_cheio(MAX_PEDACO, 'x');
    const std::string cortada = pedaco_cheio + std::string(200, 'x') + "\n";
    const std::size_t comuns_ate_o_cheio = (TAM_SAIDA - tam_eco(pedaco_cheio)) / tam_eco(comum);
    const struct {
        const char *nome;
        std::size_t comuns;     // linhas comuns antes da cortada
        std::string sem_passar; // o que da cortada ainda cabe em TAM_SAIDA
        std::string passa;      // e o que passa dele
    } casos[] = {
        {"descarga_no_resto_do_corte", comuns_ate_o_cheio + 1, "", pedaco_cheio},
        {"descarga_nas_linhas_comuns", comuns_ate_o_cheio, pedaco_cheio, cortada},
    };
    const int disco_cheio = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(disco_cheio, 0);
    static saida s;
    static fluxo f;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        std::string antes;
        for (std::size_t i = 0; i < c.comuns; ++i) {
            antes += comum;
        }
        ASSERT_LE(tam_eco(antes + c.sem_passar), TAM_SAIDA);
        ASSERT_GT(tam_eco(antes + c.passa), TAM_SAIDA);
        std::string bloco = antes + cortada;
        for (int i = 0; i < 1000; ++i) {
            bloco += comum;
        }
        ASSERT_LT(bloco.size(), TAM_BLOCO); // lido numa leitura so
        const std::string texto = bloco + "o bloco seguinte\n";
        estatistica est;
        zerar_estatistica(&est);
        preparar_leitura(texto, {.cheias = true, .blocos = {bloco.size()}});
        iniciar_fluxo(&f, -1, ler_da_memoria);
        iniciar_saida(&s, disco_cheio, jeito_de_escrever::na_hora);
        EXPECT_EQ(percorrer(&f, &s, nucleo_escolhido(), "texto.txt", &est), 1);
        EXPECT_EQ(fonte_atual.entregues, bloco.size());
    }
    close(disco_cheio);
}

} // namespace
