// Conta as instrucoes que uma funcao de um programa executa, em todas as
// chamadas, passo a passo pelo ptrace. Serve onde nao ha contadores de
// hardware (uma VM sem PMU, onde o perf stat diz "not supported") e o
// valgrind nao entende as instrucoes da funcao (AVX-512). Fora da funcao o
// programa roda solto; dentro, cada instrucao e um passo, de uns
// microssegundos: para textos de poucos MiB.
//
// Uso: contar_instrucoes ENDERECO PROGRAMA [ARGS...]
// ENDERECO e o da funcao no executavel, em hexadecimal, como o nm o da
// (nm PROGRAMA | grep varrer_avx512); o total sai na saida de erros. So a
// linha de execucao principal pode chamar a funcao. Uma instrucao com
// prefixo rep conta uma vez por volta.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void falhar(const char *o_que) {
    std::fprintf(stderr, "contar_instrucoes: %s: %s\n", o_que, std::strerror(errno));
    std::exit(2);
}

// Onde o executavel foi carregado: o comeco do seu primeiro mapeamento.
std::uint64_t base_do_executavel(pid_t pid, const char *programa) {
    char caminho[PATH_MAX];
    if (realpath(programa, caminho) == nullptr) {
        falhar("realpath");
    }
    const std::string mapas = "/proc/" + std::to_string(pid) + "/maps";
    FILE *f = std::fopen(mapas.c_str(), "r");
    if (f == nullptr) {
        falhar("maps");
    }
    char linha[PATH_MAX + 256];
    std::uint64_t base = 0;
    while (std::fgets(linha, sizeof linha, f) != nullptr) {
        unsigned long long ini = 0;
        unsigned long long deslocamento = 0;
        char nome[PATH_MAX] = "";
        if (std::sscanf(linha, "%llx-%*x %*s %llx %*s %*s %4095s", &ini, &deslocamento, nome) ==
                3 &&
            deslocamento == 0 && std::strcmp(nome, caminho) == 0) {
            base = ini;
            break;
        }
    }
    std::fclose(f);
    return base;
}

long ler(pid_t t, std::uint64_t onde) {
    errno = 0;
    const long v = ptrace(PTRACE_PEEKTEXT, t, reinterpret_cast<void *>(onde), nullptr);
    if (errno != 0) {
        falhar("PEEKTEXT");
    }
    return v;
}

void escrever(pid_t t, std::uint64_t onde, long v) {
    if (ptrace(PTRACE_POKETEXT, t, reinterpret_cast<void *>(onde), reinterpret_cast<void *>(v)) !=
        0) {
        falhar("POKETEXT");
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: contar_instrucoes ENDERECO PROGRAMA [ARGS...]\n");
        return 2;
    }
    const std::uint64_t endereco = std::strtoull(argv[1], nullptr, 16);
    const pid_t filho = fork();
    if (filho == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    waitpid(filho, &status, 0); // parado no exec
    ptrace(PTRACE_SETOPTIONS, filho, nullptr,
           reinterpret_cast<void *>(PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL));
    const std::uint64_t funcao = base_do_executavel(filho, argv[2]) + endereco;
    const long original = ler(filho, funcao);
    const long com_int3 = (original & ~0xFFL) | 0xCC;
    escrever(filho, funcao, com_int3);
    ptrace(PTRACE_CONT, filho, nullptr, nullptr);

    std::uint64_t passos = 0;
    std::uint64_t chamadas = 0;
    std::uint64_t volta = 0; // o endereco de retorno da chamada em curso
    std::uint64_t pilha = 0; // o rsp na entrada
    bool dentro = false;
    int saida = 1;
    for (;;) {
        const pid_t t = waitpid(-1, &status, __WALL);
        if (t < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (t == filho) {
                saida = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            continue;
        }
        int sinal = WSTOPSIG(status);
        if (sinal == SIGSTOP || (sinal == SIGTRAP && (status >> 16) != 0)) {
            ptrace(PTRACE_CONT, t, nullptr, nullptr); // uma linha nova
            continue;
        }
        if (sinal != SIGTRAP || t != filho) {
            ptrace(dentro && t == filho ? PTRACE_SINGLESTEP : PTRACE_CONT, t, nullptr,
                   reinterpret_cast<void *>(static_cast<long>(sinal)));
            continue;
        }
        user_regs_struct r{};
        ptrace(PTRACE_GETREGS, t, nullptr, &r);
        if (!dentro) {
            // O int3 da entrada: volta ao comeco e tira o int3 ate sair.
            if (r.rip != funcao + 1) {
                ptrace(PTRACE_CONT, t, nullptr, reinterpret_cast<void *>(static_cast<long>(sinal)));
                continue;
            }
            r.rip = funcao;
            ptrace(PTRACE_SETREGS, t, nullptr, &r);
            escrever(t, funcao, original);
            volta = static_cast<std::uint64_t>(ler(t, r.rsp));
            pilha = r.rsp;
            dentro = true;
            ++chamadas;
            ptrace(PTRACE_SINGLESTEP, t, nullptr, nullptr);
            continue;
        }
        ++passos;
        if (r.rip == volta && r.rsp > pilha) {
            dentro = false;
            escrever(t, funcao, com_int3);
            ptrace(PTRACE_CONT, t, nullptr, nullptr);
        } else {
            ptrace(PTRACE_SINGLESTEP, t, nullptr, nullptr);
        }
    }
    std::fprintf(stderr, "instrucoes: %llu em %llu chamadas\n",
                 static_cast<unsigned long long>(passos),
                 static_cast<unsigned long long>(chamadas));
    return saida;
}
