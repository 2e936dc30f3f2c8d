/*
 * Turns a scheduled job into one crontab line and reads such a line back. Writing goes in layers:
 * ComandoShell quotes the job's words for the shell, EscaparCron protects text from cron, and
 * MontarLinhaCrontab checks the job, puts the schedule in front and the tag behind. Reading peels
 * them off: LerLinhaCrontab splits off the fields, LerComoCron undoes cron's escapes while
 * remembering positions, and InicioComentario finds the tag as the shell would. A change to one
 * direction needs its match in the other, or jobs already in a crontab are no longer recognised.
 */
#include "shared/platform/linux/TnLinhaCrontab.h"

#include "shared/programa/TnErro.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace tn {

namespace {

// What cron reads for the longest command (its buffer holds 1000 bytes with
// the terminating zero); crontab refuses longer lines, cron would cut them.
constexpr int LimiteComandoCron = 999;

bool Branco(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Takes in line breaks and tab; a name holding one is refused, while a comment gets a blank in its
// place.
bool Controle(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// One character of the command as cron hands it to the shell, with where it
// starts in the crontab line.
struct TnCaractere {
    QChar c;
    // Index in the raw text, which runs ahead of the vector's index after an escape: in a\%b the
    // "b" is element 2 but inicio is 3.
    qsizetype inicio;
};

// Folds each escaped pair into one character. A backslash before anything else, or at the very
// end, stays an ordinary character.
std::vector<TnCaractere> LerComoCron(const QString& bruto) {
    std::vector<TnCaractere> r;
    for (qsizetype i = 0; i < bruto.size(); ++i) {
        const QChar c = bruto[i];
        if (c == QLatin1Char('\\') && i + 1 < bruto.size() &&
            (bruto[i + 1] == QLatin1Char('%') || bruto[i + 1] == QLatin1Char('\\'))) {
            // The position kept is the backslash's, so cutting the raw text there never splits a
            // pair.
            r.push_back({bruto[i + 1], i});
            ++i;
            continue;
        }
        if (c == QLatin1Char('%')) {
            break;
        }
        r.push_back({c, i});
    }
    return r;
}

// Where the shell's comment starts in bruto (the crontab text of a command),
// or -1: a "#" that begins a word outside quotes.
qsizetype InicioComentario(const std::vector<TnCaractere>& cs) {
    // Follows the shell's quoting so that a "#" inside a quoted path is not taken for the tag: in
    // echo 'a #b' # x only the last one counts.
    enum { Normal, Simples, Duplas } estado = Normal;
    bool inicioPalavra = true;
    for (size_t i = 0; i < cs.size(); ++i) {
        const QChar c = cs[i].c;
        switch (estado) {
        case Simples:
            if (c == QLatin1Char('\'')) {
                estado = Normal;
            }
            break;
        case Duplas:
            // Inside double quotes a backslash hides the next character, so \" does not close
            // them; in single quotes it is plain text, hence no test there.
            if (c == QLatin1Char('\\')) {
                ++i;
            } else if (c == QLatin1Char('"')) {
                estado = Normal;
            }
            break;
        case Normal:
            if (c == QLatin1Char('#') && inicioPalavra) {
                // An index into bruto, not into cs, because the caller cuts the raw text with it.
                return cs[i].inicio;
            }
            if (c == QLatin1Char('\\')) {
                ++i;
            } else if (c == QLatin1Char('\'')) {
                estado = Simples;
            } else if (c == QLatin1Char('"')) {
                estado = Duplas;
            }
            // Blanks and shell operators end a word, so a;#b has a comment and a#b has none. The
            // continue keeps this value from being reset below.
            inicioPalavra = Branco(c) || QStringView(u";&|()<>").contains(c);
            continue;
        }
        // A closing quote does not end the word: in 'a'#b the "#" is plain text.
        inicioPalavra = false;
    }
    return -1;
}

std::optional<int> Numero(const QString& campo, int minimo, int maximo) {
    bool ok = false;
    const int n = campo.toInt(&ok);
    if (!ok || n < minimo || n > maximo || campo.startsWith(QLatin1Char('+'))) {
        return std::nullopt;
    }
    return n;
}

std::optional<int> DiaSemana(const QString& item) {
    static const char* const nomes[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    for (int d = 0; d < 7; ++d) {
        if (item.compare(QLatin1String(nomes[d]), Qt::CaseInsensitive) == 0) {
            return d;
        }
    }
    const std::optional<int> n = Numero(item, 0, 7);
    if (!n) {
        return std::nullopt;
    }
    // Both 0 and 7 mean Sunday; the remainder folds them into 0.
    return *n % 7;
}

// Builds a mask with bit 0 for Sunday up to bit 6 for Saturday: "1-3,6" gives 2 + 4 + 8 + 64 = 78.
// One unreadable item rejects the whole field.
std::optional<TnDiasSemana> LerDias(const QString& campo) {
    if (campo == QLatin1String("*")) {
        return TodosOsDias;
    }
    TnDiasSemana dias = 0;
    for (const QString& item : campo.split(QLatin1Char(','))) {
        const QStringList faixa = item.split(QLatin1Char('-'));
        if (faixa.size() > 2) {
            return std::nullopt;
        }
        // A single day has one part, so first and last are the same item and the loop below runs
        // once.
        const std::optional<int> de = DiaSemana(faixa.first());
        const std::optional<int> ate = DiaSemana(faixa.last());
        if (!de || !ate) {
            return std::nullopt;
        }
        // "5-7" runs Friday to Sunday: 7 is Sunday at the end of the week.
        const int fim = faixa.size() == 2 && *ate == 0 && *de > 0 ? 7 : *ate;
        if (fim < *de) {
            return std::nullopt;
        }
        for (int d = *de; d <= fim; ++d) {
            dias |= static_cast<TnDiasSemana>(1u << (d % 7));
        }
    }
    return dias;
}

// Writes a plain list without ranges: mask 78 gives "1,2,3,6". An empty mask would leave the field
// empty and shift the rest of the line, so MontarLinhaCrontab refuses it beforehand.
QString CampoDias(TnDiasSemana dias) {
    if ((dias & TodosOsDias) == TodosOsDias) {
        return QStringLiteral("*");
    }
    QStringList itens;
    for (int d = 0; d < 7; ++d) {
        if ((dias & (1u << d)) != 0) {
            itens.append(QString::number(d));
        }
    }
    return itens.join(QLatin1Char(','));
}

// The schedule fields of a line into tarefa; false when they say something
// the job's fields cannot (the line is still ours, just not editable here).
bool LerAgenda(const QStringList& campos, TnTarefaAgendada& tarefa) {
    // The job has no day of month or month, so both must be "*". "@daily" arrives as a single
    // field and fails the count.
    if (campos.size() != 5 || campos[2] != QLatin1String("*") || campos[3] != QLatin1String("*")) {
        return false;
    }
    const std::optional<int> minuto = Numero(campos[0], 0, 59);
    const std::optional<int> hora = Numero(campos[1], 0, 23);
    const std::optional<TnDiasSemana> dias = LerDias(campos[4]);
    if (!minuto || !hora || !dias) {
        return false;
    }
    // Written only after all three have parsed, so a refused schedule leaves tarefa's fields as
    // they were.
    tarefa.Minuto = *minuto;
    tarefa.Hora = *hora;
    tarefa.Dias = *dias;
    return true;
}

} // namespace

QString CitarShell(const QString& palavra) {
    // An empty word starts as not simple: it needs '' or the shell would drop the argument.
    bool simples = !palavra.isEmpty();
    for (const QChar c : palavra) {
        const char16_t u = c.unicode();
        const bool literal = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                             (u >= '0' && u <= '9') || QStringView(u"_-./,:+@").contains(c);
        simples = simples && literal;
    }
    if (simples) {
        return palavra;
    }
    QString r = palavra;
    // Nothing can be escaped inside single quotes, so the quoting is closed, the quote put in
    // double quotes and the quoting opened again: it's becomes 'it'"'"'s'.
    r.replace(QLatin1Char('\''), QLatin1String("'\"'\"'"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

// Apply it once, after the shell quoting: a second pass would turn \% into \\\%.
QString EscaparCron(const QString& texto) {
    QString r;
    r.reserve(texto.size() + 8);
    for (const QChar c : texto) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%')) {
            r += QLatin1Char('\\');
        }
        r += c;
    }
    return r;
}

QString DesfazerEscapeCron(const QString& texto) {
    QString r;
    for (const TnCaractere& c : LerComoCron(texto)) {
        r += c.c;
    }
    return r;
}

// The result does not have cron's escapes yet, which MontarLinhaCrontab expects in its
// comandoBruto.
QString ComandoShell(const TnTarefaAgendada& tarefa) {
    QStringList partes;
    if (!tarefa.Pasta.isEmpty()) {
        partes << QStringLiteral("cd") << CitarShell(tarefa.Pasta) << QStringLiteral("&&");
    }
    partes << CitarShell(tarefa.Aplicativo);
    for (const QString& a : tarefa.Argumentos) {
        partes << CitarShell(a);
    }
    if (!tarefa.ArquivoLog.isEmpty()) {
        // 2>&1 has to follow the >>: placed before it, errors would go to the earlier output
        // instead of the log.
        partes << QStringLiteral(">>") + CitarShell(tarefa.ArquivoLog) << QStringLiteral("2>&1");
    }
    // A schedule outlives the package it came from: once the program is
    // gone, the line says so once per day in the job's log (or, when that
    // cannot be written, in the system log) and does nothing else, instead
    // of failing in cron's mail with "can't cd".
    const QString aviso =
        QStringLiteral("O programa %1 não existe mais: o backup agendado \"%2\" não foi feito. "
                       "Para remover o agendamento, apague com crontab -e a linha que termina "
                       "em \"# tornivo: %2 ...\".")
            .arg(tarefa.Aplicativo, tarefa.Nome);
    // When the log cannot be opened the shell does not run cat, so the sentence is still in the
    // pipe for logger to read.
    const QString destinoAviso =
        tarefa.ArquivoLog.isEmpty()
            ? QStringLiteral("logger -t tornivo")
            : QStringLiteral("{ cat 2>/dev/null >>%1 || logger -t tornivo; }")
                  .arg(CitarShell(tarefa.ArquivoLog));
    // The log the redirection makes is the job's and private, whatever
    // umask cron gives its commands.
    return QStringLiteral("umask 077; if [ -x %1 ]; then %2; else echo %3 | %4; fi")
        .arg(CitarShell(tarefa.Aplicativo), partes.join(QLatin1Char(' ')), CitarShell(aviso),
             destinoAviso);
}

QString MontarLinhaCrontab(const TnTarefaAgendada& tarefa, const QString& comandoBruto) {
    const QString& nome = tarefa.Nome;
    // A "/" would end the name early on reading: "a/b" would come back as the name "a".
    if (nome.trimmed().isEmpty() || nome.contains(QLatin1Char('/')) ||
        std::any_of(nome.begin(), nome.end(), Controle)) {
        throw TnErro(QStringLiteral("O nome \"%1\" não serve para um agendamento: ele deve ter "
                                    "algum texto e não pode conter \"/\" nem quebras de linha.")
                         .arg(nome));
    }
    if (tarefa.Hora < 0 || tarefa.Hora > 23 || tarefa.Minuto < 0 || tarefa.Minuto > 59) {
        throw TnErro(QStringLiteral("Horário inválido para o agendamento: %1:%2.")
                         .arg(tarefa.Hora)
                         .arg(tarefa.Minuto, 2, 10, QLatin1Char('0')));
    }
    if ((tarefa.Dias & TodosOsDias) == 0) {
        throw TnErro(QStringLiteral("Escolha ao menos um dia da semana para o agendamento."));
    }
    if (std::any_of(comandoBruto.begin(), comandoBruto.end(),
                    [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); })) {
        throw TnErro(QStringLiteral("O comando do agendamento não pode conter quebras de linha: "
                                    "o cron leria cada linha como outra tarefa."));
    }
    QString comentario = tarefa.Comentario;
    for (QChar& c : comentario) {
        if (Controle(c)) {
            c = QLatin1Char(' ');
        }
    }
    // The "/" always closes the name, so a name that ends in blanks keeps them.
    const QString marca = QString::fromLatin1(TnMarcaCrontab) + nome + QStringLiteral(" /") +
                          (comentario.isEmpty() ? QString() : QLatin1Char(' ') + comentario);
    // The blank makes the tag's "#" begin a word; without it the shell would join it to the last
    // argument. Only the tag is escaped here, since comandoBruto already is.
    const QString comando = comandoBruto + QLatin1Char(' ') + EscaparCron(marca);
    // Cron's limit is in bytes, so UTF-8 is measured: "ã" counts as two. The tag counts too, the
    // schedule fields do not.
    const qsizetype bytes = comando.toUtf8().size();
    if (bytes > LimiteComandoCron) {
        throw TnErro(QStringLiteral("O comando do agendamento ficou com %1 bytes e o cron aceita "
                                    "no máximo %2. Use pastas e nomes mais curtos para o programa "
                                    "e para o arquivo de configuração.")
                         .arg(bytes)
                         .arg(LimiteComandoCron));
    }
    return QStringLiteral("%1 %2 * * %3 %4")
        .arg(tarefa.Minuto)
        .arg(tarefa.Hora)
        .arg(CampoDias(tarefa.Dias), comando);
}

// Fills in name, comment, command and schedule only; program, folder, arguments and log are not
// taken apart again from the command text.
std::optional<TnLinhaCrontab> LerLinhaCrontab(const QString& linhaLida) {
    QString linha = linhaLida;
    if (linha.endsWith(QLatin1Char('\r'))) {
        linha.chop(1);
    }
    qsizetype i = 0;
    const auto pularBrancos = [&] {
        while (i < linha.size() && Branco(linha[i])) {
            ++i;
        }
    };
    pularBrancos();
    if (i >= linha.size() || linha[i] == QLatin1Char('#')) {
        return std::nullopt;
    }
    // "@daily" and its kind stand for all five fields.
    const int quantos = linha[i] == QLatin1Char('@') ? 1 : 5;
    QStringList campos;
    while (campos.size() < quantos) {
        const qsizetype inicio = i;
        while (i < linha.size() && !Branco(linha[i])) {
            ++i;
        }
        // A line that ends within the fields, such as PATH=/bin, has no command and is no job.
        if (i == inicio || i >= linha.size()) {
            return std::nullopt;
        }
        campos.append(linha.mid(inicio, i - inicio));
        pularBrancos();
    }
    const QString bruto = linha.mid(i);
    const qsizetype comentario = InicioComentario(LerComoCron(bruto));
    if (comentario < 0) {
        return std::nullopt;
    }
    const QString marca = DesfazerEscapeCron(bruto.mid(comentario));
    const QString prefixo = QString::fromLatin1(TnMarcaCrontab);
    if (!marca.startsWith(prefixo)) {
        return std::nullopt;
    }

    TnLinhaCrontab r;
    TnTarefaAgendada& t = r.Tarefa;
    const QString resto = marca.mid(prefixo.size());
    const qsizetype barra = resto.indexOf(QLatin1Char('/'));
    t.Nome = barra < 0 ? resto : resto.left(barra);
    if (barra >= 0) {
        // Only the blank written before the "/" goes, so a name that itself ends in a blank keeps
        // it.
        if (t.Nome.endsWith(QLatin1Char(' '))) {
            t.Nome.chop(1);
        }
        t.Comentario = resto.mid(barra + 1);
        if (t.Comentario.startsWith(QLatin1Char(' '))) {
            t.Comentario.remove(0, 1);
        }
    }
    // Kept with its escapes, the form MontarLinhaCrontab takes, so the same command can be written
    // back under another schedule.
    r.ComandoBruto = bruto.left(comentario);
    while (!r.ComandoBruto.isEmpty() && Branco(r.ComandoBruto.back())) {
        r.ComandoBruto.chop(1);
    }
    t.Comando = DesfazerEscapeCron(r.ComandoBruto);
    t.AgendaSimples = LerAgenda(campos, t);
    return r;
}

} // namespace tn
