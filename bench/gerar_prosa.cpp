// Gera, sempre igual, N MiB de prosa em portugues para o benchmark: linhas de
// 0 a ~600 bytes, palavras com UTF-8, pontuacao e algumas linhas maiores que
// o pedaco do leitor. Uso: gerar_prosa MIB > texto.txt
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Gerador proprio (xorshift64*): o mesmo arquivo em qualquer biblioteca padrao.
std::uint64_t estado = 0x9E3779B97F4A7C15U;

// Draws a number from 0 to limite - 1; limite must not be 0, because it is the divisor. Each call
// advances the one global state, so adding, removing or reordering a call changes the text from
// that point on.
std::uint64_t sortear(std::uint64_t limite) {
    estado ^= estado >> 12U;
    estado ^= estado << 25U;
    estado ^= estado >> 27U;
    // The product wraps modulo 2^64 and only its upper 32 bits reach the remainder, so a limite
    // above 2^32 would leave part of the range unreachable.
    return (estado * 0x2545F4914F6CDD1DU >> 32U) % limite;
}

const char *const PALAVRAS[] = {
    "o",
    "a",
    "de",
    "que",
    "e",
    "do",
    "da",
    "em",
    "um",
    "para",
    "com",
    "não",
    "uma",
    "os",
    "no",
    "se",
    "na",
    "por",
    "mais",
    "as",
    "dos",
    "como",
    "mas",
    "foi",
    "ao",
    "ele",
    "das",
    "tem",
    "à",
    "seu",
    "sua",
    "ou",
    "ser",
    "quando",
    "muito",
    "há",
    "nos",
    "já",
    "está",
    "eu",
    "também",
    "só",
    "pelo",
    "pela",
    "até",
    "isso",
    "ela",
    "entre",
    "era",
    "depois",
    "sem",
    "mesmo",
    "aos",
    "ter",
    "seus",
    "quem",
    "nas",
    "me",
    "esse",
    "eles",
    "estão",
    "você",
    "tinha",
    "foram",
    "essa",
    "num",
    "nem",
    "suas",
    "meu",
    "minha",
    "têm",
    "numa",
    "pelos",
    "elas",
    "havia",
    "seja",
    "qual",
    "será",
    "cidade",
    "tempo",
    "relógio",
    "estação",
    "caminho",
    "água",
    "coração",
    "manhã",
    "história",
    "trabalho",
    "governo",
    "pessoas",
    "desenvolvimento",
    "informação",
    "principalmente",
    "comunicação",
    "responsabilidade",
    "guarda-chuva",
    "d'água",
    "2026",
    "três",
    "conversa",
    "janela",
    "rua",
    "noite",
    "livro",
    "palavra",
    "silêncio",
    "lembrança",
    "esperança",
};
constexpr std::uint64_t NUM_PALAVRAS = sizeof PALAVRAS / sizeof PALAVRAS[0];

// Repetition is the weight: a comma comes out 3 times in 9, a period 2 in 9, each other sign 1 in
// 9.
const char *const SINAIS[] = {",", ",", ",", ".", ".", ";", ":", "!", "?"};

} // namespace

int main(int argc, char **argv) {
    // Text that is not a number makes atol return 0, and the output is then empty.
    const long mib = argc > 1 ? std::atol(argv[1]) : 256;
    const std::uint64_t total = static_cast<std::uint64_t>(mib) * 1024 * 1024;
    std::string linha;
    std::uint64_t escritos = 0;
    while (escritos < total) {
        linha.clear();
        // A maioria das linhas e um paragrafo medio; algumas vazias, algumas longas.
        const std::uint64_t tipo = sortear(100);
        // Out of 100 draws, 5 ask for an empty line, 88 for 20 to 299 bytes and 7 for 300 to 599.
        // The empty case makes no second draw.
        const std::uint64_t alvo = tipo < 5    ? 0
                                   : tipo < 93 ? 20 + sortear(280)
                                               : 300 + sortear(300);
        while (linha.size() < alvo) {
            const std::uint64_t s = sortear(100);
            // A line never opens with a parenthesis: on an empty line, s from 0 to 2 falls into
            // the next branch and opens it with a quoted word instead.
            if (s < 3 && !linha.empty()) {
                linha += " (";
                linha += PALAVRAS[sortear(NUM_PALAVRAS)];
                linha += ")";
            } else if (s < 5) {
                linha += linha.empty() ? "\"" : " \"";
                linha += PALAVRAS[sortear(NUM_PALAVRAS)];
                linha += "\"";
            } else {
                if (!linha.empty()) {
                    linha += ' ';
                }
                linha += PALAVRAS[sortear(NUM_PALAVRAS)];
            }
            // The sign sticks to what was just added, since the space is put before the next word,
            // not after this one.
            if (sortear(100) < 12) {
                linha += SINAIS[sortear(sizeof SINAIS / sizeof SINAIS[0])];
            }
        }
        linha += '\n';
        std::fwrite(linha.data(), 1, linha.size(), stdout);
        escritos += linha.size();
    }
    return 0;
}
