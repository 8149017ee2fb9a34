// Roda o programa compilado num diretorio temporario e compara a saida
// inteira, os erros e o status com o texto esperado, escrito a mao.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
    for (const char c : p.string()) {
        s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    s += '\'';
    return s;
}

// A linha de comando que roda o executavel: numa compilacao cruzada, dentro do
// emulador que o CMake recebeu (EMULADOR, vazio na build nativa), para que o
// teste nao dependa de o sistema saber rodar binarios de outra CPU.
std::string comando(const fs::path &executavel) {
    std::string s;
    for (const char *parte : std::initializer_list<const char *>{EMULADOR}) {
        s += entre_aspas(parte) + " ";
    }
    return s + entre_aspas(executavel);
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

    // redirecao: para onde vai a saida padrao; vazio = um arquivo que o teste le.
    resultado rodar(const std::string &redirecao = "",
                    const std::string &programa = comando(PROGRAMA)) const {
        const fs::path saida = dir / "saida";
        const fs::path erros = dir / "erros";
        std::string cmd = "cd " + entre_aspas(dir) + " && " + programa + " ";
        cmd += redirecao.empty() ? "> " + entre_aspas(saida) : redirecao;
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
    std::string a;
    std::string b;
    std::string c;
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

// Mais de 2^24 bytes de palavras de tamanho impar: 65536 linhas de 149 'a',
// um espaco, 148 'b' e o '\n', que entra na segunda palavra. Sao 2^17
// palavras de 149 bytes; a media, 149, so sai exata se o total nao for
// arredondado a cada palavra.
TEST_F(programa, media_exata_alem_de_2_24) {
    const std::string a(149, 'a');
    const std::string linha = a + " " + std::string(148, 'b') + "\n";
    constexpr int linhas = 65536;
    std::string texto;
    texto.reserve(linha.size() * linhas);
    for (int i = 0; i < linhas; ++i) {
        texto += linha;
    }
    escrever_texto(texto);
    const resultado r = rodar();
    EXPECT_EQ(r.erros, "");
    EXPECT_EQ(r.status, 0);
    // A linha inteira tem 299 bytes com o '\n': cabe num pedaco so.
    const std::string eco = "298 " + linha;
    const std::string rel =
        relatorio(linhas, linhas, 0, 0, 3L * linhas, 2L * linhas, "149.000000", a);
    ASSERT_EQ(r.saida.size(), eco.size() * linhas + rel.size());
    // Conferido aos pedacos, para que uma falha nao despeje 20 MB no log.
    for (std::size_t i = 0; i < linhas; ++i) {
        ASSERT_EQ(r.saida.compare(i * eco.size(), eco.size(), eco), 0) << "eco " << i;
    }
    EXPECT_EQ(r.saida.substr(eco.size() * linhas), rel);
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

// Com a saida anexada ao proprio texto.txt o programa leria o proprio eco sem
// fim; ele se recusa e nao escreve nada. Truncado pelo shell, o texto esta
// vazio quando o programa o le, e a conta e a de um arquivo vazio.
TEST_F(programa, texto_e_a_propria_saida) {
    escrever_texto("Ola mundo.\n");
    const resultado anexando = rodar(">> texto.txt");
    EXPECT_EQ(anexando.erros, "estatistica: texto.txt e tambem a saida padrao\n");
    EXPECT_EQ(anexando.status, 1);
    EXPECT_EQ(ler(dir / "texto.txt"), "Ola mundo.\n");
    const resultado truncando = rodar("> texto.txt");
    EXPECT_EQ(truncando.erros, "");
    EXPECT_EQ(truncando.status, 0);
    EXPECT_EQ(ler(dir / "texto.txt"), relatorio(0, 0, 0, 0, 0, 0, "nan", ""));
}

// Texto de linhas "linha 00000" a "linha NNNNN", 12 bytes cada com o '\n'.
std::string linhas_numeradas(int n) {
    std::string s;
    char buf[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "linha %05d\n", i);
        s += buf;
    }
    return s;
}

std::string ecos_numerados(int n) {
    std::string s;
    char buf[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "11 linha %05d\n", i);
        s += buf;
    }
    return s;
}

TEST_F(programa, saida_que_falha) {
    const std::string cheia =
        "estatistica: erro ao escrever na saida padrao: No space left on device\n";
    const std::string fechada =
        "estatistica: erro ao escrever na saida padrao: Bad file descriptor\n";
    // Um eco de muitos buffers vai pela escrita de fundo: o erro chega de
    // la, uma vez so, e o programa para.
    const std::string longo = linhas_numeradas(60000);
    const struct {
        const char *redirecao;
        std::string texto;
        const std::string &erros;
    } casos[] = {
        {"> /dev/full", "Ola mundo.\n", cheia},
        {"> /dev/full", "", cheia}, // so o relatorio e escrito
        {"> /dev/full", longo, cheia},
        {">&-", "Ola mundo.\n", fechada},
        {">&-", "", fechada},
        {">&-", longo, fechada},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.redirecao) + " com " +
                     testing::PrintToString(c.texto.substr(0, 20)));
        escrever_texto(c.texto);
        const resultado r = rodar(c.redirecao);
        EXPECT_EQ(r.erros, c.erros);
        EXPECT_EQ(r.status, 1);
        // Sem saida padrao o arquivo abre no descritor 1, so para leitura: nada o sobrescreve.
        EXPECT_EQ(ler(dir / "texto.txt"), c.texto);
    }
}

// Um erro de escrita para o programa na hora, mesmo que o texto nunca acabe:
// um texto.txt que e um FIFO, alimentado sem fim, e a saida cheia.
TEST_F(programa, erro_de_escrita_para_sem_ler_o_resto) {
    const fs::path fifo = dir / "texto.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // O timeout so impede que um programa que nao para trave o teste; o yes
    // acaba pelo SIGPIPE quando o programa fecha o FIFO.
    const std::string alimentar = "(yes 'linha de um texto sem fim' > texto.txt &) && ";
    const resultado r = rodar("> /dev/full", alimentar + "timeout -s KILL 60 " + comando(PROGRAMA));
    EXPECT_EQ(r.erros, "estatistica: erro ao escrever na saida padrao: No space left on device\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(programa, erro_de_leitura_no_meio) {
    const std::string tres = "um\ndois\ntres\n";
    // 20000 linhas passam de um bloco de leitura e de um buffer de saida.
    const std::string muitas = linhas_numeradas(20000);
    const std::string x298(298, 'x');
    const std::string cr_no_limite = x298 + "\r\nfim\n";
    const std::string cr = "abc\r\ndef\n";
    const std::string ab_cd = "ab\ncd";
    const struct {
        const char *nome;
        const std::string &texto;
        std::size_t falha_em;
        std::string saida;
    } casos[] = {
        {"na_primeira_leitura", tres, 0, ""},
        {"no_meio_da_segunda_linha", tres, 6, "2 um\n2 doi"},
        {"na_divisa_de_linhas", tres, 8, "2 um\n4 dois\n"},
        {"no_meio_do_ultimo_byte", tres, tres.size() - 1, "2 um\n4 dois\n3 tres"},
        // O arquivo inteiro veio no primeiro read; so o segundo falha.
        {"depois_do_fim_sem_newline", ab_cd, ab_cd.size(), "2 ab\n1 cd"},
        // O CR esperava o byte seguinte para saber se era de um CR LF.
        {"depois_de_um_cr", cr, 4, "3 abc\r"},
        {"depois_de_299_bytes_com_cr", cr_no_limite, 299, "298 " + x298 + "\r"},
        {"depois_de_varios_blocos", muitas, 200000, ecos_numerados(200000 / 12) + "7 linha 16"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        escrever_texto(c.texto);
        const resultado r =
            rodar("", comando(PROGRAMA_FALHA_LEITURA) + " " + std::to_string(c.falha_em));
        // Cada byte lido antes da falha e ecoado, o ultimo pedaco como no fim
        // de um arquivo; o relatorio nao sai.
        EXPECT_EQ(r.saida, c.saida);
        EXPECT_EQ(r.erros, "estatistica: erro ao ler texto.txt: Input/output error\n");
        EXPECT_EQ(r.status, 1);
    }
    // O mesmo executavel, com a falha alem do fim, e o programa normal.
    escrever_texto(tres);
    const resultado r = rodar("", comando(PROGRAMA_FALHA_LEITURA) + " 1000");
    EXPECT_EQ(r.saida,
              "2 um\n4 dois\n4 tres\n" + relatorio(3, 0, 0, 0, 3, 3, "4.333333", "dois\n"));
    EXPECT_EQ(r.status, 0);
}

// estatistica | head -n 1: o head sai depois da primeira linha e o programa,
// que ainda tem megabytes para ecoar, tem de parar logo em vez de terminar a
// passagem.
TEST_F(programa, pipe_fechado_cedo) {
    escrever_texto(linhas_numeradas(99999) + linhas_numeradas(99999) + linhas_numeradas(99999));
    const struct {
        const char *nome;
        void (*sinal)(int);
        int status;
        std::string erros;
    } casos[] = {
        // O normal: o SIGPIPE mata o processo, sem mensagem.
        {"sigpipe_padrao", SIG_DFL, 128 + SIGPIPE, ""},
        // Herdado ignorado, o write da EPIPE: e um erro de escrita como outro.
        {"sigpipe_ignorado", SIG_IGN, 1,
         "estatistica: erro ao escrever na saida padrao: Broken pipe\n"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const fs::path saida = dir / "saida";
        const fs::path erros = dir / "erros";
        const fs::path status = dir / "status";
        // O timeout so impede que um programa preso trave o teste.
        const std::string cmd = "cd " + entre_aspas(dir) + " && timeout -s KILL 60 " +
                                comando(PROGRAMA) + " < /dev/null 2> " + entre_aspas(erros) +
                                " | head -n 1 > " + entre_aspas(saida) +
                                "; echo \"${PIPESTATUS[0]}\" > " + entre_aspas(status);
        const auto anterior = std::signal(SIGPIPE, c.sinal);
        const int s = std::system(("bash -c " + entre_aspas(cmd)).c_str());
        std::signal(SIGPIPE, anterior);
        ASSERT_TRUE(WIFEXITED(s) && WEXITSTATUS(s) == 0);
        EXPECT_EQ(ler(saida), "11 linha 00000\n");
        EXPECT_EQ(ler(erros), c.erros);
        EXPECT_EQ(ler(status), std::to_string(c.status) + "\n");
    }
}

// Roda o programa em dir com a saida padrao em par[0] e devolve o que
// chegou no outro lado do par de sockets, mensagem por mensagem, ate o
// programa sair. Num socket de datagramas nao ha fim de arquivo: o fim e o
// processo ter saido e a fila estar vazia.
struct resultado_socket {
    std::string saida;
    int status;
    bool a_tempo;
};

resultado_socket rodar_no_socket(const fs::path &dir, int par[2]) {
    // O programa, dentro do emulador numa compilacao cruzada.
    std::vector<const char *> argv{EMULADOR};
    argv.push_back(PROGRAMA);
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int nulo = open("/dev/null", O_RDONLY);
        const int erros = open((dir / "erros").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(dir.c_str()) != 0 || dup2(par[0], STDOUT_FILENO) < 0 ||
            dup2(nulo, STDIN_FILENO) < 0 || dup2(erros, STDERR_FILENO) < 0) {
            _exit(127);
        }
        close(par[0]);
        close(par[1]);
        execv(argv[0], const_cast<char *const *>(argv.data()));
        _exit(127);
    }
    close(par[0]);
    resultado_socket r{"", -1, false};
    if (pid < 0) {
        close(par[1]);
        return r;
    }
    std::vector<char> buf(std::size_t{1} << 20);
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool saiu = false;
    int s = 0;
    while (std::chrono::steady_clock::now() < prazo) {
        pollfd pfd{par[1], POLLIN, 0};
        const int pronto = poll(&pfd, 1, 20);
        const ssize_t n = pronto > 0 ? recv(par[1], buf.data(), buf.size(), MSG_DONTWAIT) : -1;
        if (n > 0) {
            r.saida.append(buf.data(), static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0 || saiu) {
            r.a_tempo = true; // fim do SEQPACKET, ou fila vazia depois da saida
            break;
        }
        saiu = waitpid(pid, &s, WNOHANG) == pid;
    }
    if (!saiu) {
        kill(pid, SIGKILL);
        waitpid(pid, &s, 0);
    }
    close(par[1]);
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return r;
}

// Um socket de mensagens recusa com EMSGSIZE, inteira, uma escrita maior que
// o seu limite de envio, que o padrao do sistema deixa abaixo do buffer de
// saida do programa e o teste pode baixar ainda mais. Os mesmos bytes tem de
// chegar, em mensagens menores.
TEST_F(programa, saida_num_socket_de_mensagens) {
    // 420 KB de eco: mais de um buffer de saida cheio.
    escrever_texto(linhas_numeradas(30000));
    const resultado esperado = rodar();
    ASSERT_EQ(esperado.status, 0);
    const struct {
        const char *nome;
        int tipo;
        int limite; // SO_SNDBUF pedido; 0 = o padrao do sistema
    } casos[] = {
        {"seqpacket", SOCK_SEQPACKET, 0},
        {"dgram", SOCK_DGRAM, 0},
        {"seqpacket_limite_minimo", SOCK_SEQPACKET, 4096},
        {"dgram_limite_minimo", SOCK_DGRAM, 4096},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        int par[2];
        ASSERT_EQ(socketpair(AF_UNIX, c.tipo, 0, par), 0) << std::strerror(errno);
        if (c.limite > 0) {
            ASSERT_EQ(setsockopt(par[0], SOL_SOCKET, SO_SNDBUF, &c.limite, sizeof c.limite), 0);
        }
        const resultado_socket r = rodar_no_socket(dir, par);
        EXPECT_TRUE(r.a_tempo);
        EXPECT_EQ(ler(dir / "erros"), "");
        EXPECT_EQ(r.status, 0);
        // Comparado pelo tamanho antes, para que uma falha nao despeje 400 KB no log.
        ASSERT_EQ(r.saida.size(), esperado.saida.size());
        EXPECT_TRUE(r.saida == esperado.saida);
    }
}

} // namespace
