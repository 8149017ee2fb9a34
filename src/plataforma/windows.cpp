// A camada do sistema no Windows (mingw-w64).
//
// A entrada e lida em modo binario: o modo texto do runtime C terminaria o
// arquivo no byte 26 e engoliria CRs que o leitor trata por conta propria, e
// as contagens deixariam de ser as de qualquer outro sistema. A saida vai
// direto ao handle do sistema, e cada '\n' vira CR LF aqui mesmo, qualquer
// que seja o destino (console, arquivo ou pipe), como faria o modo texto do
// runtime C; assim nao depende de como cada runtime trata escritas parciais.
#include "plataforma/plataforma.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "plataforma/fila.h"

int abrir_leitura(const char *nome) {
    const int fd = _open(nome, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0 && errno == EACCES) {
        // Um diretorio nao abre para leitura aqui, e o runtime diz so "sem
        // permissao"; o motivo verdadeiro e outro.
        const DWORD atributos = GetFileAttributesA(nome);
        if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
        }
    }
    return fd;
}

ssize_t ler_bloco(int fd, void *buf, std::size_t n) {
    const unsigned pedido = n < INT_MAX ? static_cast<unsigned>(n) : INT_MAX;
    return _read(fd, buf, pedido);
}

void fechar(int fd) {
    _close(fd);
}

static HANDLE handle_de(int fd) {
    // O runtime guarda o handle como inteiro; a conversao e a da propria API.
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); // NOLINT(performance-no-int-to-ptr)
}

// O errno de uma escrita que falhou, para a mensagem sair como nos outros
// sistemas.
static int errno_da_escrita(DWORD erro) {
    switch (erro) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: // quem lia o pipe ja o fechou
    case ERROR_PIPE_NOT_CONNECTED:
        return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_INVALID_HANDLE:
    case ERROR_ACCESS_DENIED: // um handle aberto so para leitura
        return EBADF;
    default:
        return EIO;
    }
}

static int escrever_handle(HANDLE h, const char *p, std::size_t n) {
    while (n > 0) {
        const DWORD pedido = n < (DWORD{1} << 30) ? static_cast<DWORD>(n) : DWORD{1} << 30;
        DWORD escritos = 0;
        if (WriteFile(h, p, pedido, &escritos, nullptr) == 0) {
            return errno_da_escrita(GetLastError());
        }
        if (escritos == 0) {
            return EIO; // nada andou: tentar de novo nao sairia do lugar
        }
        p += escritos;
        n -= escritos;
    }
    return 0;
}

// A saida passa por aqui aos trechos, cada '\n' ja como CR LF; no pior caso,
// so de '\n', o trecho dobra. Um buffer so basta: nunca ha duas escritas ao
// mesmo tempo (a linha de fundo faz uma por vez, e a saida espera a fila
// esvaziar antes de escrever ela mesma).
constexpr std::size_t TAM_TRADUCAO = std::size_t{64} * 1024;
static char traduzido[2 * TAM_TRADUCAO];

int escrever_tudo(int fd, const char *p, std::size_t n) {
    if (n == 0) {
        return 0; // como write(2): nada a escrever nao e erro, nem numa saida fechada
    }
    const HANDLE h = handle_de(fd);
    if (h == INVALID_HANDLE_VALUE) {
        return EBADF; // saida padrao fechada
    }
    while (n > 0) {
        const std::size_t k = n < TAM_TRADUCAO ? n : TAM_TRADUCAO;
        const char *const fim = p + k;
        char *q = traduzido;
        while (p < fim) {
            const auto *nl =
                static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(fim - p)));
            const std::size_t corrida = static_cast<std::size_t>((nl != nullptr ? nl : fim) - p);
            std::memcpy(q, p, corrida);
            q += corrida;
            p += corrida;
            if (nl != nullptr) {
                *q++ = '\r';
                *q++ = '\n';
                ++p;
            }
        }
        const int erro = escrever_handle(h, traduzido, static_cast<std::size_t>(q - traduzido));
        if (erro != 0) {
            return erro;
        }
        n -= k;
    }
    return 0;
}

// O que identifica um arquivo aqui: o numero de serie do volume e o indice
// do arquivo nele (_fstat da st_dev e st_ino 0 para todo arquivo).
struct identidade {
    ULONGLONG volume;
    FILE_ID_128 indice;
};

// O indice de 128 bits e o unico exato no ReFS; FAT e sistemas antigos so
// tem o de 64 bits. Os dois arquivos sao comparados pela mesma forma.
static bool identificar_128(HANDLE h, identidade *id) {
    FILE_ID_INFO info{};
    if (GetFileInformationByHandleEx(h, FileIdInfo, &info, sizeof info) == 0) {
        return false;
    }
    id->volume = info.VolumeSerialNumber;
    id->indice = info.FileId;
    return true;
}

static bool identificar_64(HANDLE h, identidade *id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info) == 0) {
        return false;
    }
    id->volume = info.dwVolumeSerialNumber;
    id->indice = FILE_ID_128{};
    std::memcpy(id->indice.Identifier, &info.nFileIndexLow, sizeof info.nFileIndexLow);
    std::memcpy(id->indice.Identifier + 4, &info.nFileIndexHigh, sizeof info.nFileIndexHigh);
    return true;
}

bool saida_padrao_no_arquivo(int fd) {
    if (fd == SAIDA_PADRAO) {
        return false; // a saida padrao estava fechada: as escritas e que vao falhar
    }
    const HANDLE entrada = handle_de(fd);
    const HANDLE saida = handle_de(SAIDA_PADRAO);
    identidade a{};
    identidade b{};
    if (entrada == INVALID_HANDLE_VALUE || saida == INVALID_HANDLE_VALUE ||
        GetFileType(saida) != FILE_TYPE_DISK || _filelengthi64(fd) <= 0) {
        return false;
    }
    if (!(identificar_128(entrada, &a) && identificar_128(saida, &b)) &&
        !(identificar_64(entrada, &a) && identificar_64(saida, &b))) {
        return false;
    }
    // Um handle herdado sem nome (o wine da assim a saida que o shell abriu)
    // nao sabe o volume e o da como 0: o indice decide sozinho.
    return (a.volume == b.volume || b.volume == 0) &&
           std::memcmp(&a.indice, &b.indice, sizeof a.indice) == 0;
}

bool escrita_de_fundo_vale(int fd) {
    const HANDLE h = handle_de(fd);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD tipo = GetFileType(h);
    DWORD modo = 0;
    // FILE_TYPE_CHAR e o console ou o NUL; so o console e trabalho de verdade.
    return tipo != FILE_TYPE_CHAR || GetConsoleMode(h, &modo) != 0;
}

// Um pipe do Windows tem o tamanho que lhe deu quem o criou.
void pedir_buffer_de_pipe(int /*fd*/, std::size_t /*tam*/) {}

namespace {

// Uma linha de execucao de fundo faz os pedidos da sua fila (fila.h),
// passados a ela sob uma trava, com uma condicao que as duas esperam
// dormindo. Ha uma para a escrita e outra para a leitura.
struct linha_de_fundo {
    // Inicializadas na carga, sem nada a criar nem a destruir: as linhas de
    // execucao dormem nelas ate o fim do processo.
    SRWLOCK trava = SRWLOCK_INIT;
    CONDITION_VARIABLE mudou = CONDITION_VARIABLE_INIT;
    // cppcheck-suppress unusedStructMember ; usada pelos modelos de fila.h
    fila_de_fundo fila{};
    bool com_linha = false; // a linha de execucao ja existe
    bool sincrona = false;  // ela nao pode ser criada: faz-se na hora
};

void travar(linha_de_fundo *t) {
    AcquireSRWLockExclusive(&t->trava);
}

void destravar(linha_de_fundo *t) {
    ReleaseSRWLockExclusive(&t->trava);
}

void dormir(linha_de_fundo *t) {
    SleepConditionVariableSRW(&t->mudou, &t->trava, INFINITE, 0);
}

void acordar_todos(linha_de_fundo *t) {
    WakeAllConditionVariable(&t->mudou);
}

DWORD WINAPI corpo(LPVOID dado) {
    trabalhar_na_fila(static_cast<linha_de_fundo *>(dado));
}

bool criar_linha(linha_de_fundo *t) {
    const HANDLE linha = CreateThread(nullptr, 0, corpo, t, 0, nullptr);
    if (linha == nullptr) {
        return false;
    }
    CloseHandle(linha); // ela vive ate o fim do processo
    return true;
}

constinit linha_de_fundo escrita;
constinit linha_de_fundo leitura;

} // namespace

void comecar_escrita(int fd, const char *p, std::size_t n) {
    pedir_escrita(&escrita, fd, p, n);
}

int esperar_escrita() {
    return erro_da_escrita(&escrita);
}

void comecar_leitura(funcao_leitura ler, int fd, char *p, std::size_t n, bool so_depois_de_cheia,
                     depois_da_leitura depois) {
    pedir_leitura(&leitura, ler, fd, p, n, so_depois_de_cheia, depois);
}

ssize_t esperar_leitura(int *erro) {
    return resultado_da_leitura(&leitura, erro);
}

unsigned processadores_disponiveis() {
    DWORD_PTR do_processo = 0;
    DWORD_PTR do_sistema = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &do_processo, &do_sistema) != 0 &&
        do_processo != 0) {
        return static_cast<unsigned>(__builtin_popcountll(do_processo));
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}
