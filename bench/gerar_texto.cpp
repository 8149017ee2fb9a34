// Gera, sempre igual, N MiB de texto de uma classe para o benchmark.
// Uso: gerar_texto CLASSE MIB > texto.txt
//   prosa        linhas de 0 a ~600 bytes (media ~200), palavras com UTF-8,
//                pontuacao e algumas linhas maiores que o pedaco que o programa entrega
//   versos       estrofes de versos curtos e citacoes, ~26 bytes por linha, LF
//   versos_crlf  o mesmo texto com CR LF
//   palavras     uma lista de palavras, uma por linha, ~10 bytes por linha
//   nl           so '\n'
//   aleatorio    bytes sorteados de 0 a 255
//   nul          a mesma prosa com um NUL a cada ~100 bytes, em media
// Os textos (versos, citacoes, palavras) sao escritos para este gerador.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Gerador proprio (xorshift64*): o mesmo arquivo em qualquer biblioteca padrao.
struct sorteio {
    // The state is passed by reference so that main can run two independent sequences. It must
    // start nonzero: shifts and xors of zero only give zero again.
    std::uint64_t estado;
};

// Advances the state and returns it multiplied; the product is not stored back. bytes_sorteados
// uses all 64 bits of the result, while sortear keeps the upper 32.
std::uint64_t proximo(sorteio &s) {
    s.estado ^= s.estado >> 12U;
    s.estado ^= s.estado << 25U;
    s.estado ^= s.estado >> 27U;
    return s.estado * 0x2545F4914F6CDD1DU;
}

// The result is below limite, which must be nonzero and is expected to fit in 32 bits. A different
// limite consumes the same single draw but maps it to another value.
std::uint64_t sortear(sorteio &s, std::uint64_t limite) {
    return (proximo(s) >> 32U) % limite;
}

// Taking the array by reference keeps its length in the type, so a plain pointer does not compile
// here instead of giving a wrong count.
template <typename T, std::size_t N> constexpr std::uint64_t tamanho(const T (&)[N]) {
    return N;
}

// One draw per pick, with the index always inside the list. Since N is the limit of the draw,
// adding or removing an entry in a table changes the picks made from it, and so the generated
// file.
template <typename T, std::size_t N> const T &escolher(sorteio &s, const T (&lista)[N]) {
    return lista[sortear(s, N)];
}

// --- Prosa: o mesmo texto que o benchmark sempre usou, byte a byte.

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
    "n\303\243o",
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
    "\303\240",
    "seu",
    "sua",
    "ou",
    "ser",
    "quando",
    "muito",
    "h\303\241",
    "nos",
    "j\303\241",
    "est\303\241",
    "eu",
    "tamb\303\251m",
    "s\303\263",
    "pelo",
    "pela",
    "at\303\251",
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
    "est\303\243o",
    "voc\303\252",
    "tinha",
    "foram",
    "essa",
    "num",
    "nem",
    "suas",
    "meu",
    "minha",
    "t\303\252m",
    "numa",
    "pelos",
    "elas",
    "havia",
    "seja",
    "qual",
    "ser\303\241",
    "cidade",
    "tempo",
    "rel\303\263gio",
    "esta\303\247\303\243o",
    "caminho",
    "\303\241gua",
    "cora\303\247\303\243o",
    "manh\303\243",
    "hist\303\263ria",
    "trabalho",
    "governo",
    "pessoas",
    "desenvolvimento",
    "informa\303\247\303\243o",
    "principalmente",
    "comunica\303\247\303\243o",
    "responsabilidade",
    "guarda-chuva",
    "d'\303\241gua",
    "2026",
    "tr\303\252s",
    "conversa",
    "janela",
    "rua",
    "noite",
    "livro",
    "palavra",
    "sil\303\252ncio",
    "lembran\303\247a",
    "esperan\303\247a",
};

const char *const SINAIS[] = {",", ",", ",", ".", ".", ";", ":", "!", "?"};

// Appends one line, '\n' included. The target is compared with the whole size of linha, so the
// caller must pass it empty or the line comes out short. The seed in main, the limits and the
// order of the draws match those of bench/gerar_prosa.cpp; changing any of them here makes the two
// generators diverge.
void linha_de_prosa(sorteio &s, std::string &linha) {
    // A maioria das linhas e um paragrafo medio; algumas vazias, algumas longas.
    const std::uint64_t tipo = sortear(s, 100);
    // A tipo of 50 gives 20 to 299 bytes and a tipo of 95 gives 300 to 599. A tipo below 5 gives 0
    // without a second draw, and the line is just its '\n'.
    const std::uint64_t alvo = tipo < 5    ? 0
                               : tipo < 93 ? 20 + sortear(s, 280)
                                           : 300 + sortear(s, 300);
    // alvo is a minimum, counted in bytes and not in letters. With alvo 20 and 19 bytes written, a
    // space and "responsabilidade" still go in whole and the line reaches 36 bytes, before any
    // sign.
    while (linha.size() < alvo) {
        const std::uint64_t r = sortear(s, 100);
        // The test for an empty line keeps a parenthesis and its leading space from opening a
        // line. In that case r from 0 to 2 goes to the quotes, so a first word is quoted 5 times
        // in 100 and a later one 2 in 100.
        if (r < 3 && !linha.empty()) {
            linha += " (";
            linha += escolher(s, PALAVRAS);
            linha += ")";
        } else if (r < 5) {
            linha += linha.empty() ? "\"" : " \"";
            linha += escolher(s, PALAVRAS);
            linha += "\"";
        } else {
            // The separator goes before the word, so the first word has no space in front and no
            // line ends in a space.
            if (!linha.empty()) {
                linha += ' ';
            }
            linha += escolher(s, PALAVRAS);
        }
        // This draw happens after every piece, whichever branch added it, so a sign can also
        // follow a closing parenthesis or quote.
        if (sortear(s, 100) < 12) {
            linha += escolher(s, SINAIS);
        }
    }
    linha += '\n';
}

// --- Versos: estrofes tiradas de versos soltos, separadas por linha vazia,
// e de vez em quando uma citacao com o nome de quem disse.

const char *const VERSOS[] = {
    "A chuva cai devagar e sem pressa",
    "sobre o telhado de zinco da venda,",
    "e a casa inteira fica escutando",
    "o que a noite tem para dizer.",
    "Quem parte leva consigo o caminho,",
    "quem fica guarda a janela aberta.",
    "O rio n\303\243o pede licen\303\247a a ningu\303\251m",
    "para passar por cima da pedra.",
    "Meu av\303\264 contava as estrelas",
    "com os dedos da m\303\243o esquerda;",
    "a direita segurava o chap\303\251u.",
    "H\303\241 um rel\303\263gio velho na cozinha",
    "que anda sempre um pouco atrasado.",
    "Ningu\303\251m o conserta: \303\251 dele",
    "o tempo mais verdadeiro da casa.",
    "Acordei antes do galo cantar,",
    "vesti a manh\303\243 pelo avesso.",
    "O vento trouxe not\303\255cias frescas",
    "de um mar que eu nunca vi.",
    "Na feira, a laranja brilha",
    "como um sol de cinco reais.",
    "Se a saudade tivesse algum peso,",
    "eu n\303\243o subiria mais a ladeira.",
    "Escrevo o teu nome na areia;",
    "a onda l\303\252, e n\303\243o responde.",
    "Fechei a porta com todo o cuidado",
    "para o sil\303\252ncio n\303\243o fugir de mim.",
    "A lua, redonda e calada,",
    "empresta a sua luz ao quintal.",
    "Tudo o que \303\251 pouco nos basta",
    "quando a mesa \303\251 bem repartida.",
    "P\303\243o quente, caf\303\251 e conversa:",
    "eis toda a riqueza da tarde.",
    "Quem canta espanta o medo?",
    "Eu canto, e o medo dan\303\247a comigo.",
    "Voltei \303\240 rua da minha inf\303\242ncia",
    "e ela era bem menor do que eu.",
    "O carteiro n\303\243o passou hoje;",
    "a esperan\303\247a veio a p\303\251, sozinha.",
    "Dois p\303\241ssaros pousados no fio",
    "discutem o pre\303\247o do milho.",
    "Plantei uma palavra no canteiro",
    "e nasceu uma pergunta.",
    "\303\200s tr\303\252s da tarde o calor",
    "dorme comprido na cal\303\247ada.",
    "N\303\243o h\303\241 pressa, diz a tartaruga,",
    "o fim tamb\303\251m sabe esperar.",
    "Guardei a chave no bolso",
    "e perdi a porta de vista.",
    "A professora escreveu \"amanh\303\243\"",
    "e a turma inteira suspirou.",
    "Meia-noite na esta\303\247\303\243o deserta;",
    "o trem \303\251 s\303\263 um apito ao longe.",
    "Quando o inverno chegar,",
    "teremos lenha, sopa e hist\303\263rias.",
    "Minha m\303\243e dobrava o tempo",
    "junto com a roupa limpa do varal.",
    "O gato sabe de tudo o que houve",
    "e n\303\243o conta nada a ningu\303\251m.",
    "Pelo vidro emba\303\247ado do \303\264nibus",
    "a cidade parece um sonho mal dormido.",
    "Cada degrau da escada antiga",
    "guarda o som de um passo.",
    "Sal, suor e maresia:",
    "o pescador volta devagar ao cais.",
    "Oh, manh\303\243 lenta de domingo!",
    "Nem o sino tem vontade de tocar.",
    "Contei at\303\251 dez, depois at\303\251 cem;",
    "a noite ainda n\303\243o terminou.",
    "Sou feito de barro e de espera,",
    "como o pote esquecido na varanda.",
    "(e ningu\303\251m viu, nem quis ver)",
    "Ai, que sono me d\303\241 a chuva!",
    "L\303\241 fora, o mundo inteiro;",
    "aqui dentro, s\303\263 a sopa e o p\303\243o.",
    "Nuvem, nuvem, para onde vais?",
    "Vou aonde o vento me mandar.",
};

// The saying and its author are drawn separately, so any of the 8 sayings can appear with any of
// the 6 authors.
const char *const DITOS[] = {
    "\"O caminho se faz de volta, nunca de ida.\"",
    "\"Nenhum rel\303\263gio marca a hora da saudade.\"",
    "\"Quem espera muito conversa com a porta.\"",
    "\"A pressa \303\251 a m\303\243e de todo trope\303\247o.\"",
    "\"Casa cheia, panela pequena, cora\303\247\303\243o grande!\"",
    "\"Fala baixo, menino, que a noite ouve.\"",
    "\"S\303\263 o rio sabe onde termina o rio.\"",
    "\"\303\201gua mole n\303\243o tem pressa de chegar.\"",
};

const char *const AUTORES[] = {
    "\342\200\224 Dona Rosa, 1987",        "\342\200\224 dito na feira", "\342\200\224 caderno de receitas",
    "\342\200\224 seu Joaquim (pescador)", "\342\200\224 an\303\264nimo",       "\342\200\224 carta de 12/03/1954",
};

// Appends one stanza with fim closing every line, the blank one included. fim takes no part in the
// draws, so versos and versos_crlf follow the same sequence of stanzas; the extra CR bytes only
// make the second reach the requested size sooner.
void estrofe(sorteio &s, std::string &bloco, const char *fim) {
    // 15 stanzas in 100 are a quotation: one line for the saying, one for the author.
    if (sortear(s, 100) < 15) {
        bloco += escolher(s, DITOS);
        bloco += fim;
        bloco += escolher(s, AUTORES);
        bloco += fim;
    } else {
        // Versos seguidos da lista, como um trecho do mesmo poema.
        const std::uint64_t primeiro = sortear(s, tamanho(VERSOS));
        // From 3 to 7 verses.
        const std::uint64_t versos = 3 + sortear(s, 5);
        for (std::uint64_t i = 0; i < versos; ++i) {
            // The remainder wraps around the end of the list: a stanza of 3 that starts at the
            // last verse takes the last, the first and the second.
            bloco += VERSOS[(primeiro + i) % tamanho(VERSOS)];
            bloco += fim;
        }
    }
    // The blank line closes both kinds of stanza, so consecutive calls need no separator between
    // them.
    bloco += fim;
}

// --- Lista de palavras: um verbete por linha, alguns no plural.

const char *const VERBETES[] = {
    "abacaxi",      "abelha",         "abismo",     "acorde\303\243o",      "a\303\247ucareiro",  "afeto",
    "agulheiro",    "alfaiate",       "algodoeiro", "almofada",      "amanhecer",   "amizade",
    "andorinha",    "anzol",          "aquarela",   "arado",         "areia",       "arquivista",
    "assobio",      "azeitona",       "bagagem",    "balan\303\247a",       "bananeira",   "barqueiro",
    "bicicleta",    "bordadeira",     "borboleta",  "cabana",        "cachoeira",   "caderneta",
    "caminhoneiro", "can\303\247\303\243o",         "caneca",     "carretel",      "castanheira", "cercado",
    "chaleira",     "chuvisqueiro",   "colcha",     "colheitadeira", "correnteza",  "costureira",
    "cozinheiro",   "degrau",         "desenhista", "destino",       "enxada",      "escadaria",
    "espelho",      "esquina",        "estrada",    "fagulha",       "faroleiro",   "feiti\303\247o",
    "fermento",     "figueira",       "fogareiro",  "formigueiro",   "fuma\303\247a",      "gaveta",
    "girassol",     "goiabada",       "granizo",    "horizonte",     "hortali\303\247a",   "ilha-grande",
    "janela",       "jangadeiro",     "joaninha",   "lagoa",         "lamparina",   "lanterna",
    "len\303\247ol",       "limoeiro",       "luaruzinho", "madeireiro",    "mandioca",    "maresia",
    "martelo",      "melancia",       "mexerica",   "moinho",        "montanha",    "neblina",
    "novelo",       "oficina",        "orvalho",    "pa\303\247oca",        "palheta",     "panela",
    "parafuso",     "passarinho",     "pedreira",   "peneira",       "pescaria",    "pipoqueiro",
    "poente",       "quintal",        "rabisco",    "redemoinho",    "rel\303\242mpago",   "rodovi\303\241ria",
    "sabi\303\241",        "sanfoneiro",     "saudade",    "semente",       "serrote",     "sobrado",
    "tamborim",     "tapete",         "telhado",    "tempestade",    "tesoura",     "travesseiro",
    "trovoada",     "vagalume",       "varanda",    "ventania",      "vidra\303\247a",     "x\303\255cara",
    "zabumba",      "p\303\251-de-moleque",  "bem-te-vi",  "arco-\303\255ris",     "caramujo",    "desassossego",
    "esconderijo",  "paralelep\303\255pedo", "marinheiro", "solid\303\243o",       "felicidade",  "n\303\263-cego",
    "amendoim",     "beija-flor",     "cantoria",   "encruzilhada",  "esperan\303\247a",   "friorento",
    "guarda-roupa", "jabuticabeira",  "lavadeira",  "marcenaria",    "ninhada",     "palavra",
    "quitanda",     "rapadura",       "sereno",     "trilha",        "umbigo",      "vendaval",
};

// Appends one entry and its '\n'. It makes one draw for the word and a second only when the word
// can take the plural, so editing the endings in VERBETES also shifts the draws of the entries
// that follow.
void verbete(sorteio &s, std::string &linha) {
    const char *palavra = escolher(s, VERBETES);
    linha += palavra;
    // Plural so onde basta o 's'.
    const char ultima = palavra[std::strlen(palavra) - 1];
    // ultima is a byte, not a letter: a word ending in an accented vowel ends in a UTF-8
    // continuation byte and stays singular. The ending is tested before the draw, and swapping the
    // two would spend a draw on every word and change the file.
    if ((ultima == 'a' || ultima == 'e' || ultima == 'o') && sortear(s, 100) < 30) {
        linha += 's';
    }
    linha += '\n';
}

// --- Bytes sem estrutura, em blocos que dividem 1 MiB.

constexpr std::size_t BLOCO_BRUTO = 64 * 1024;

// Appends exactly BLOCO_BRUTO bytes. As 16 blocks make 1 MiB, the aleatorio class, like nl, ends
// at exactly the requested size.
void bytes_sorteados(sorteio &s, std::string &bloco) {
    // Each draw yields 8 bytes, so a block takes 8192 draws. BLOCO_BRUTO must stay a multiple of
    // 8, or the last turn would go past it.
    for (std::size_t i = 0; i < BLOCO_BRUTO; i += 8) {
        const std::uint64_t r = proximo(s);
        for (unsigned b = 0; b < 8; ++b) {
            // Lowest byte first, by shifting rather than copying memory, so the file does not
            // depend on the byte order of the machine.
            bloco += static_cast<char>(r >> (8U * b) & 0xFFU);
        }
    }
}

// NUL a cada 1 a 199 bytes (media 100), com sorteio proprio: o texto em volta
// e a mesma prosa da classe prosa.
void espalhar_nul(sorteio &s, std::uint64_t &ate_nul, const std::string &linha,
                  std::string &bloco) {
    // ate_nul is the number of prose bytes left before the next NUL. It lives in main and carries
    // over from line to line, so a gap can span several lines, and each '\n' counts too. With
    // ate_nul at 3, the line "abcd" gets its NUL after the c.
    for (const char c : linha) {
        bloco += c;
        // ate_nul must be at least 1 on entry: from 0 the decrement would wrap to a huge value and
        // no NUL would come. Both places that draw it add 1 for this reason.
        if (--ate_nul == 0) {
            bloco += '\0';
            ate_nul = 1 + sortear(s, 199);
        }
    }
}

// The order matters: ler_classe turns a position in its list of names into a value of this enum. A
// new class goes before nenhuma, at the same position in both lists.
enum class classe { prosa, versos, versos_crlf, palavras, nl, aleatorio, nul, nenhuma };

// The comparison is exact, including case; an unknown name gives nenhuma, which main answers with
// the usage text.
classe ler_classe(const char *nome) {
    const char *const nomes[] = {"prosa", "versos",    "versos_crlf", "palavras",
                                 "nl",    "aleatorio", "nul"};
    for (std::size_t i = 0; i < tamanho(nomes); ++i) {
        if (std::strcmp(nome, nomes[i]) == 0) {
            // For example, "versos_crlf" is found at i = 2, the value of classe::versos_crlf.
            return static_cast<classe>(i);
        }
    }
    return classe::nenhuma;
}

} // namespace

// Returns 2 for wrong arguments, 1 when writing fails and 0 when everything was written.
int main(int argc, char **argv) {
    // With the wrong number of arguments, argv is not read, and the values chosen here fail the
    // check below.
    const classe c = argc == 3 ? ler_classe(argv[1]) : classe::nenhuma;
    const long mib = argc == 3 ? std::atol(argv[2]) : 0;
    // atol gives 0 for text that is not a number, so that is refused here too. Negative values
    // must stop before the conversion to unsigned, which would turn them into enormous sizes.
    if (c == classe::nenhuma || mib <= 0) {
        std::fputs("uso: gerar_texto prosa|versos|versos_crlf|palavras|nl|aleatorio|nul MIB\n",
                   stderr);
        return 2;
    }
    const std::uint64_t total = static_cast<std::uint64_t>(mib) * 1024 * 1024;
    sorteio texto{0x9E3779B97F4A7C15U};
    // The NUL gaps have their own sequence so that drawing them does not advance texto; otherwise
    // the prose of the nul class would differ from that of prosa after the first NUL.
    sorteio marcas{0xD1B54A32D192ED03U};
    std::uint64_t ate_nul = 1 + sortear(marcas, 199);
    std::string linha;
    std::string bloco;
    std::uint64_t escritos = 0;
    // Cada volta escreve uma unidade inteira (linha, estrofe, bloco); o
    // arquivo passa do tamanho pedido por no maximo uma unidade.
    while (escritos < total) {
        // The generators append, so both strings must be emptied on each turn; otherwise the
        // previous unit would be written again and linha_de_prosa would measure its target against
        // old text.
        linha.clear();
        bloco.clear();
        // Every class adds at least one byte per turn, since even an empty line has its '\n'. That
        // is what guarantees that escritos advances and the loop ends.
        switch (c) {
        case classe::prosa:
            linha_de_prosa(texto, bloco);
            break;
        case classe::versos:
            estrofe(texto, bloco, "\n");
            break;
        case classe::versos_crlf:
            estrofe(texto, bloco, "\r\n");
            break;
        case classe::palavras:
            verbete(texto, bloco);
            break;
        case classe::nl:
            bloco.assign(BLOCO_BRUTO, '\n');
            break;
        case classe::aleatorio:
            bytes_sorteados(texto, bloco);
            break;
        case classe::nul:
            // The prose goes to linha first, because espalhar_nul reads the finished line and
            // builds the version with NULs in bloco.
            linha_de_prosa(texto, linha);
            espalhar_nul(marcas, ate_nul, linha, bloco);
            break;
        case classe::nenhuma:
            return 2;
        }
        // The size is passed explicitly, so NUL bytes in the block do not cut it short.
        if (std::fwrite(bloco.data(), 1, bloco.size(), stdout) != bloco.size()) {
            return 1;
        }
        // Counts every byte written, CRs and NULs included, so those classes hold a little less
        // text for the same size.
        escritos += bloco.size();
    }
    // stdout is buffered, so a failure such as a full disk may only show up when the last bytes
    // are flushed; the exit code has to wait for that.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
