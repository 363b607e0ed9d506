/*
 * Turns the command line into an Options value, starting from the defaults and overwriting a field
 * for each option met, so a repeated option keeps its last value. Numbers go through one checked
 * conversion, and bad input ends in std::invalid_argument, whose text main prints before exiting
 * with 2. The choice of database is checked after the loop, because the two options may come in
 * any position.
 */
#include "Options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace host_program {

namespace {

// A whole number between `low` and `high`; anything else is refused, never wrapped.
long long number(const std::string &option, const std::string &text, long long low = LLONG_MIN,
                 long long high = LLONG_MAX)
{
    char *end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    // For "12x" the end pointer stops at x and the text is refused; "" needs its own test, because
    // there the end already is the terminator. 9223372036854775808, one past LLONG_MAX, gives
    // ERANGE.
    if (text.empty() || *end != '\0' || errno == ERANGE)
        throw std::invalid_argument("valor inválido para " + option + ": \"" + text + "\" (esperado um número inteiro)");
    if (n < low || n > high)
        throw std::invalid_argument("valor fora do intervalo para " + option + ": \"" + text + "\" (de " +
                                    std::to_string(low) + " a " + std::to_string(high) + ")");
    return n;
}

} // namespace

Options parseOptions(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i on to the next word, so the loop does not read the value as an option. The word
        // is taken whatever it begins with, which lets "--company -5" through.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument("falta o valor de " + arg);
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--sqlite") {
            o.sqliteFolder = value();
        } else if (arg == "--postgres") {
            o.postgresConninfo = value();
        } else if (arg == "--language") {
            // The bounds make the narrowing to int lossless: 3000000000 fits a long long but is
            // refused here.
            o.language = int(number(arg, value(), INT_MIN, INT_MAX));
        } else if (arg == "--company") {
            o.company = number(arg, value());
        } else if (arg == "--modal") {
            o.modal = true;
        } else if (arg == "--non-modal") {
            o.modal = false;
        } else if (arg == "--no-report") {
            o.report = false;
        } else if (arg == "--library") {
            o.library = value();
        } else {
            throw std::invalid_argument("opção desconhecida: " + arg);
        }
    }
    // Help wins over the database check, so --help alone is valid; an unknown option or a missing
    // value has already thrown by now.
    if (o.help) return o;
    // The two tests are equal when both texts are empty or both are filled, so none and two are
    // refused alike; an empty value counts as not given.
    if (o.sqliteFolder.empty() == o.postgresConninfo.empty())
        throw std::invalid_argument("informe o banco de dados: --sqlite PASTA ou --postgres CONNINFO (um dos dois)");
    return o;
}

const char *helpText()
{
    return R"(Uso: auditoria-host (--sqlite PASTA | --postgres CONNINFO) [opções]

Faz o papel do ERP que hospeda o módulo de auditoria de estoque: abre a sua conexão
com o banco de dados, define a empresa atual da sessão, carrega libauditoria.so,
grava as linhas de parâmetros da sessão (talvo.talvo_session), chama DBSync com a sua
conexão, abre o relatório de auditoria de estoque (Ex_F_RAuditoriaEstoque) e espera
que o usuário feche a janela, chama LibExit e descarrega a biblioteca.

O programa é um programa Qt: a biblioteca usa o seu objeto de aplicação, e o laço de
eventos do programa atende às janelas do módulo. Com --modal, Ex_F_RAuditoriaEstoque
só retorna quando a janela é fechada; com --non-modal, retorna logo e o programa roda o
seu laço de eventos até que as janelas do módulo sejam fechadas.

Banco de dados (um dos dois):
  --sqlite PASTA          pasta de um banco SQLite do ERP (auditoria demo-db --sqlite PASTA)
  --postgres CONNINFO     string de conexão libpq de um banco PostgreSQL do ERP; informe a
                          senha por PGPASSWORD ou ~/.pgpass, não na linha de comando

Opções:
  --language N            idioma do módulo (linha LANGUAGE): 1 português, 2 espanhol,
                          3 inglês; padrão 1
  --company N             empresa atual da sessão e linha DEFAULT COMPANY; padrão 1
  --modal                 abre o relatório em janela modal (padrão)
  --non-modal             abre o relatório em janela não modal; o programa continua até
                          que as janelas do módulo sejam fechadas
  --no-report             não abre o relatório: só entrega a conexão (DBSync) e libera o
                          módulo (LibExit)
  --library CAMINHO       a biblioteca a carregar; padrão: libauditoria.so na pasta deste
                          programa ou, se não houver, a da árvore de compilação
  -h, --help              mostra esta ajuda

Sem tela gráfica (DISPLAY e WAYLAND_DISPLAY vazios) e sem QT_QPA_PLATFORM definido, o
programa usa QT_QPA_PLATFORM=offscreen para as janelas do módulo.

Saída: 0 quando tudo correu bem, 1 quando uma etapa falhou, 2 para linha de comando inválida.
)";
}

} // namespace host_program
