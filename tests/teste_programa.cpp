// Roda o programa compilado num diretorio temporario: os casos de
// tests/casos, que a conferencia do Windows tambem le, e, em codigo, o que
// nao cabe num arquivo de dados (sockets, FIFO, falha de leitura, o SIGPIPE
// ignorado, um texto de 20 MB).
#include <algorithm>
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
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct resultado {
    std::string saida, erros;
    int status;
};

std::string ler(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// O conteudo, se p for um arquivo; um diretorio ou nada da nullopt.
std::optional<std::string> ler_arquivo(const fs::path &p) {
    if (!fs::is_regular_file(p)) {
        return std::nullopt;
    }
    return ler(p);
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

// Para onde um caso pode mandar a saida padrao, escrito como no shell; vazio
// e um arquivo que o teste le. A conferencia do Windows conhece os mesmos.
const std::set<std::string> destinos{"",           "> saida.txt", "> texto.txt", ">> texto.txt",
                                     "> /dev/full", ">&-",         "| head -n 1"};

// Roda o programa em dir com a saida padrao no destino. O SIGPIPE fica como
// num shell, no padrao, a menos que o teste peca outro tratamento.
resultado rodar(const fs::path &dir, const std::string &destino = "",
                const std::string &programa = comando(PROGRAMA), void (*sigpipe)(int) = SIG_DFL) {
    if (!destinos.contains(destino)) {
        ADD_FAILURE() << "destino desconhecido: " << destino;
        return {"", "", -1};
    }
    const fs::path saida = dir / "saida";
    const fs::path erros = dir / "erros";
    // O timeout so impede que um programa preso trave o teste.
    std::string cmd = "cd " + entre_aspas(dir) + " && timeout -s KILL 60 " + programa +
                      " < /dev/null 2> " + entre_aspas(erros) + " ";
    if (destino.empty()) {
        cmd += "> " + entre_aspas(saida);
    } else if (destino[0] == '|') {
        // O status e o do programa, nao o do ultimo comando do pipe.
        cmd += destino + " > " + entre_aspas(saida) + "; exit \"${PIPESTATUS[0]}\"";
    } else {
        cmd += destino;
    }
    const auto anterior = std::signal(SIGPIPE, sigpipe);
    const int s = std::system(("bash -c " + entre_aspas(cmd)).c_str());
    std::signal(SIGPIPE, anterior);
    return {ler(destino == "> saida.txt" ? dir / "saida.txt" : saida), ler(erros),
            WIFEXITED(s) ? WEXITSTATUS(s) : -1};
}

// Compara textos sem despejar megabytes no log: diz onde comecam a diferir.
testing::AssertionResult iguais(const std::string &obtido, const std::string &esperado) {
    if (obtido == esperado) {
        return testing::AssertionSuccess();
    }
    const std::size_t i = static_cast<std::size_t>(
        std::mismatch(obtido.begin(), obtido.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(obtido.size(), esperado.size())),
                      esperado.begin())
            .first -
        obtido.begin());
    const std::size_t de = i < 40 ? 0 : i - 40;
    return testing::AssertionFailure()
           << "difere no byte " << i << " (" << obtido.size() << " bytes, esperado "
           << esperado.size() << "): " << testing::PrintToString(obtido.substr(de, 80))
           << " em vez de " << testing::PrintToString(esperado.substr(de, 80));
}

// Texto de linhas "linha 00000" a "linha N-1", 12 bytes cada com o '\n' ate
// a linha 99999; com o prefixo "11 ", o eco delas.
std::string linhas_numeradas(int n, const char *prefixo = "") {
    std::string s;
    char buf[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%slinha %05d\n", prefixo, i);
        s += buf;
    }
    return s;
}

std::string ecos_numerados(int n) {
    return linhas_numeradas(n, "11 ");
}

// Um caso de tests/casos, lido da pasta; o formato esta no README de la.
struct caso {
    std::string nome;
    std::optional<std::string> texto; // nullopt: nenhum arquivo texto.txt
    bool diretorio = false;           // texto.txt e um diretorio
    std::string destino;
    std::string saida, erros;
    int status = 0;
    std::optional<std::string> texto_depois;
};

std::string sem_fim_de_linha(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) {
        s.pop_back();
    }
    return s;
}

// Com windows, o esperado proprio do Windows (nome.windows) toma o lugar do
// comum; o resto da pasta e o mesmo.
caso carregar_caso(const fs::path &pasta, bool windows = false) {
    static const std::set<std::string> conhecidos{
        "texto.txt", "gerar",        "destino",       "saida",         "erros",
        "status",    "texto.depois", "saida.windows", "erros.windows", "status.windows"};
    caso c;
    c.nome = pasta.filename().string();
    for (const auto &e : fs::directory_iterator(pasta)) {
        EXPECT_TRUE(conhecidos.contains(e.path().filename().string()))
            << "arquivo desconhecido num caso: " << e.path();
    }
    const auto esperado = [&](const std::string &nome) {
        const auto proprio = windows ? ler_arquivo(pasta / (nome + ".windows")) : std::nullopt;
        return proprio ? proprio : ler_arquivo(pasta / nome);
    };
    c.texto = ler_arquivo(pasta / "texto.txt");
    std::string ecos;
    std::istringstream regras(ler(pasta / "gerar"));
    for (std::string linha; std::getline(regras, linha);) {
        std::istringstream campos(linha);
        std::string arquivo;
        std::string regra;
        std::string argumento;
        campos >> arquivo >> regra >> argumento;
        EXPECT_FALSE(arquivo == "texto.txt" && c.texto) << "texto.txt e uma regra para ele";
        if (arquivo == "texto.txt" && regra == "numeradas") {
            c.texto = linhas_numeradas(std::stoi(argumento));
        } else if (arquivo == "texto.txt" && regra == "copia") {
            const fs::path origem = fs::path(CASOS).parent_path().parent_path() / argumento;
            EXPECT_TRUE(fs::is_regular_file(origem)) << origem;
            c.texto = ler(origem);
        } else if (arquivo == "texto.txt" && regra == "diretorio") {
            c.diretorio = true;
        } else if (arquivo == "saida" && regra == "ecos_numerados") {
            ecos = ecos_numerados(std::stoi(argumento));
        } else {
            ADD_FAILURE() << "regra desconhecida em " << pasta / "gerar" << ": " << linha;
        }
    }
    c.destino = sem_fim_de_linha(ler(pasta / "destino"));
    c.saida = ecos + esperado("saida").value_or("");
    c.erros = esperado("erros").value_or("");
    c.status = std::stoi(esperado("status").value_or("0"));
    const auto depois = ler_arquivo(pasta / "texto.depois");
    c.texto_depois = depois ? depois : c.texto;
    return c;
}

void preparar(const caso &c, const fs::path &dir) {
    fs::create_directories(dir);
    if (c.diretorio) {
        fs::create_directory(dir / "texto.txt");
    } else if (c.texto) {
        std::ofstream(dir / "texto.txt", std::ios::binary) << *c.texto;
    }
}

// Confere o que a rodada deu, e o texto.txt que ficou, contra o caso.
void conferir(const caso &c, const fs::path &dir, const resultado &r) {
    EXPECT_TRUE(iguais(r.saida, c.saida)) << "saida padrao";
    EXPECT_TRUE(iguais(r.erros, c.erros)) << "saida de erros";
    EXPECT_EQ(r.status, c.status);
    const auto texto = ler_arquivo(dir / "texto.txt");
    EXPECT_EQ(fs::is_directory(dir / "texto.txt"), c.diretorio);
    ASSERT_EQ(texto.has_value(), c.texto_depois.has_value()) << "texto.txt depois";
    if (texto) {
        EXPECT_TRUE(iguais(*texto, *c.texto_depois)) << "texto.txt depois";
    }
}

fs::path pasta_do_caso(const std::string &nome) {
    return fs::path(CASOS) / nome;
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

    // Cada caso de tests/casos com o executavel dado.
    void rodar_casos(const std::string &executavel) const {
        std::vector<fs::path> pastas;
        for (const auto &e : fs::directory_iterator(CASOS)) {
            if (e.is_directory()) {
                pastas.push_back(e.path());
            }
        }
        std::sort(pastas.begin(), pastas.end());
        ASSERT_FALSE(pastas.empty()) << "nenhum caso em " << CASOS;
        for (const auto &pasta : pastas) {
            SCOPED_TRACE(pasta.filename().string());
            const caso c = carregar_caso(pasta);
            const fs::path trabalho = dir / c.nome;
            preparar(c, trabalho);
            conferir(c, trabalho, rodar(trabalho, c.destino, executavel));
            fs::remove_all(trabalho);
        }
    }

    fs::path dir;
};

// Todos os casos de tests/casos, cada um na sua pasta de trabalho, com o
// programa e com ele num sistema sem linhas de execucao, onde a leitura
// adiantada e a escrita de fundo sao feitas na hora, na ordem.
TEST_F(programa, casos) {
    for (const char *executavel : {PROGRAMA, PROGRAMA_SEM_LINHAS}) {
        SCOPED_TRACE(executavel);
        rodar_casos(comando(executavel));
    }
}

// O relatorio com as contagens na ordem em que saem, para os testes em codigo.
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
    const resultado r = rodar(dir);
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

// Com a entrada padrao fechada, o texto.txt abre como o descritor 0, e e um
// arquivo como outro qualquer.
TEST_F(programa, entrada_padrao_fechada) {
    escrever_texto("um dois\ntres.\n");
    const resultado certo = rodar(dir);
    const resultado r =
        rodar(dir, "", "bash -c " + entre_aspas("exec " + comando(PROGRAMA) + " 0<&-"));
    EXPECT_EQ(r.erros, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.saida, certo.saida);
}

// O programa com o limite de tamanho de arquivo do processo, em KiB, e o
// SIGXFSZ ignorado: uma escrita alem dele falha com EFBIG.
std::string com_limite_de_arquivo(std::size_t kib) {
    return "bash -c " + entre_aspas("trap '' XFSZ; ulimit -f " + std::to_string(kib) +
                                    " && exec " + comando(PROGRAMA));
}

// Um erro de escrita para o programa na hora, mesmo que o texto nunca acabe:
// um texto.txt que e um FIFO, alimentado sem fim, e a saida cheia, escrita
// na hora (/dev/full) ou pela escrita de fundo (um arquivo com limite).
TEST_F(programa, erro_de_escrita_para_sem_ler_o_resto) {
    const struct {
        std::string destino;
        std::string programa;
        const char *erro;
    } casos[] = {
        {"> /dev/full", comando(PROGRAMA), "No space left on device"},
        {"", com_limite_de_arquivo(600), "File too large"},
    };
    const fs::path fifo = dir / "texto.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.erro);
        // O yes acaba pelo SIGPIPE quando o programa fecha o FIFO.
        const std::string alimentar =
            "cd " + entre_aspas(dir) + " && (yes 'linha de um texto sem fim' > texto.txt &)";
        ASSERT_EQ(std::system(alimentar.c_str()), 0);
        const resultado r = rodar(dir, c.destino, c.programa);
        EXPECT_EQ(r.erros, std::string("estatistica: erro ao escrever na saida padrao: ") + c.erro + "\n");
        EXPECT_EQ(r.status, 1);
    }
}

// Uma escrita que falha no meio de um arquivo comum (o limite de tamanho de
// arquivo do processo, com o SIGXFSZ ignorado): no primeiro buffer, no
// segundo e no terceiro, com os outros na escrita de fundo, e perto do fim.
// Uma mensagem so, status 1, e o arquivo e exatamente o comeco da saida
// certa: nada sai depois do que faltou.
TEST_F(programa, erro_de_escrita_no_meio_de_um_arquivo) {
    escrever_texto(linhas_numeradas(200000));
    const resultado certo = rodar(dir);
    ASSERT_EQ(certo.status, 0);
    const std::size_t kib = certo.saida.size() / 1024;
    ASSERT_GT(kib, 1000U);
    for (const std::size_t limite : {std::size_t{100}, std::size_t{300}, std::size_t{600}, kib - 4}) {
        SCOPED_TRACE(limite);
        const resultado r = rodar(dir, "", com_limite_de_arquivo(limite));
        EXPECT_EQ(r.erros, "estatistica: erro ao escrever na saida padrao: File too large\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(iguais(r.saida, certo.saida.substr(0, limite * 1024)));
    }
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
            rodar(dir, "", comando(PROGRAMA_FALHA_LEITURA) + " " + std::to_string(c.falha_em));
        // Cada byte lido antes da falha e ecoado, o ultimo pedaco como no fim
        // de um arquivo; o relatorio nao sai.
        EXPECT_EQ(r.saida, c.saida);
        EXPECT_EQ(r.erros, "estatistica: erro ao ler texto.txt: Input/output error\n");
        EXPECT_EQ(r.status, 1);
    }
    // O mesmo executavel, com a falha alem do fim, e o programa normal.
    escrever_texto(tres);
    const resultado r = rodar(dir, "", comando(PROGRAMA_FALHA_LEITURA) + " 1000");
    EXPECT_EQ(r.saida,
              "2 um\n4 dois\n4 tres\n" + relatorio(3, 0, 0, 0, 3, 3, "4.333333", "dois\n"));
    EXPECT_EQ(r.status, 0);
}

// Uma escrita que falha uma vez so, num destino que logo volta a aceitar (um
// disco cheio que ganha espaco): o programa de teste tem a saida padrao que
// da EIO na primeira escrita. Nada sai depois do que faltou, nem o ultimo
// buffer, escrito no fim, nem o que ja estava na fila da escrita de fundo;
// uma mensagem so, e status 1.
TEST_F(programa, escrita_que_falha_uma_vez) {
    // 300 KB de eco: o primeiro buffer, de fundo, falha, e o ultimo vem no
    // fim. 900 KB: o segundo ja esta na fila quando o primeiro falha.
    for (const int linhas : {20000, 60000}) {
        SCOPED_TRACE(linhas);
        escrever_texto(linhas_numeradas(linhas));
        const resultado r = rodar(dir, "", comando(PROGRAMA_FALHA_ESCRITA));
        EXPECT_EQ(r.saida.size(), 0U);
        EXPECT_EQ(r.erros, "estatistica: erro ao escrever na saida padrao: Input/output error\n");
        EXPECT_EQ(r.status, 1);
    }
}

// Uma saida (eco e relatorio) que cabe no buffer de saida do programa sai
// numa escrita so, no fim, e o programa pede ao pipe que guarde um buffer
// inteiro: quando o head fecha o pipe, o programa ja escreveu tudo, e o
// status e 0. Os 150 KB daqui passam do pipe padrao do Linux (64 KiB), onde
// a escrita esperaria pelo head, que sai antes de ler o resto.
TEST_F(programa, pipe_fechado_cedo_depois_de_uma_escrita_so) {
    escrever_texto(linhas_numeradas(10000));
    const resultado r = rodar(dir, "| head -n 1");
    EXPECT_EQ(r.saida, "11 linha 00000\n");
    EXPECT_EQ(r.erros, "");
    EXPECT_EQ(r.status, 0);
}

// O pipe fechado cedo com o SIGPIPE herdado ignorado: o write da EPIPE e e um
// erro de escrita como outro, com mensagem e status 1. E o que o Windows,
// sem o sinal, faz sempre: o esperado e o da pasta do caso para o Windows.
// Com o SIGPIPE no padrao, o mesmo caso roda no teste casos.
TEST_F(programa, pipe_fechado_cedo_com_sigpipe_ignorado) {
    const caso c = carregar_caso(pasta_do_caso("pipe_fechado_cedo"), true);
    ASSERT_EQ(c.status, 1);
    preparar(c, dir);
    conferir(c, dir, rodar(dir, c.destino, comando(PROGRAMA), SIG_IGN));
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
    // O caso de 420 KB de eco: mais de um buffer de saida cheio.
    const caso esperado = carregar_caso(pasta_do_caso("muitos_blocos"));
    preparar(esperado, dir);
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
        EXPECT_TRUE(iguais(r.saida, esperado.saida));
    }
}

} // namespace
