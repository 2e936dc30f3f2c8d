/*
 * Translates a run's record to a JSON object and back, and derives its outcome text from the exit
 * code and the dumps' proofs. ParaJson and DoJson share key names and a few fixed words, so a
 * change on one side needs the same on the other, and lines already on file still carry the old
 * ones. Reading is lenient: a line needs only a valid start time and a numeric exit code to count
 * as a run.
 */
#include "tornivo/core/historico/TnRegistroExecucao.h"

#include <QJsonArray>

namespace tn::tornivo {

namespace {

// These words go into the file and ProvaDoTexto compares against them. If one were changed, proofs
// stored under the old word would read back as not tested.
QString TextoProva(TnResultadoProva p) {
    switch (p) {
    case TnResultadoProva::Conferido:
        return QStringLiteral("conferido");
    case TnResultadoProva::Falhou:
        return QStringLiteral("falhou");
    case TnResultadoProva::NaoTestado:
        break;
    }
    return QStringLiteral("não testado");
}

TnResultadoProva ProvaDoTexto(const QString& texto) {
    if (texto == QLatin1String("conferido")) {
        return TnResultadoProva::Conferido;
    }
    if (texto == QLatin1String("falhou")) {
        return TnResultadoProva::Falhou;
    }
    // A missing or unknown word falls here too, so a doubtful line never counts as proven.
    return TnResultadoProva::NaoTestado;
}

QString Data(const QDateTime& d) {
    return d.toString(Qt::ISODateWithMs);
}

QDateTime DataDe(const QJsonValue& v) {
    // A value that is missing or no text becomes an empty string and so an invalid date, which is
    // how DoJson notices a line without a start.
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

QJsonArray Lista(const QStringList& l) {
    return QJsonArray::fromStringList(l);
}

QStringList ListaDe(const QJsonValue& v) {
    QStringList l;
    // A value that is no array gives an empty list. An item that is no text becomes an empty
    // string, so the number of items is kept.
    for (const QJsonValue& item : v.toArray()) {
        l << item.toString();
    }
    return l;
}

qint64 Numero(const QJsonValue& v) {
    // -1 stands for a missing or non-numeric value, the same mark the collector uses for the size
    // of a missing file. JSON numbers pass through a double here, exact up to 2^53.
    return v.isDouble() ? static_cast<qint64>(v.toDouble()) : -1;
}

} // namespace

bool TnRegistroExecucao::Testado() const {
    // Without this test the loop would find no fault in an empty list, and a run with no databases
    // would be called tested.
    if (Dumps.isEmpty()) {
        return false;
    }
    for (const TnDumpHistorico& d : Dumps) {
        // One dump untested or failed is enough: two proven and one untested give false.
        if (d.Prova != TnResultadoProva::Conferido) {
            return false;
        }
    }
    return true;
}

QString TnRegistroExecucao::TextoResultado() const {
    QString r;
    switch (CodigoSaida) {
    case 0:
        r = QStringLiteral("concluído sem erros");
        break;
    case 1:
        r = QStringLiteral("concluído com erros");
        break;
    // Codes other than 0 and 1 mean that the run stopped, so 2 and -1 read alike.
    default:
        r = QStringLiteral("parou com erro");
        break;
    }
    // Independent of the exit code: a run that ended with 1 but proved each of its dumps reads
    // "concluído com erros, testado".
    if (Testado()) {
        r += QStringLiteral(", testado");
    }
    return r;
}

// Sizes and counts of -1 are written as they are and come back as -1, so an unknown value survives
// the round trip.
QJsonObject TnRegistroExecucao::ParaJson() const {
    QJsonArray dumps;
    for (const TnDumpHistorico& d : Dumps) {
        dumps.append(QJsonObject{{QStringLiteral("base"), d.Base},
                                 {QStringLiteral("arquivo"), d.Arquivo},
                                 {QStringLiteral("tamanho"), d.Tamanho},
                                 {QStringLiteral("tabelas"), d.Tabelas},
                                 {QStringLiteral("registros"), d.Registros},
                                 {QStringLiteral("prova"), TextoProva(d.Prova)},
                                 {QStringLiteral("detalhe"), d.Detalhe}});
    }
    QJsonArray arquivos;
    for (const TnArquivoHistorico& a : Arquivos) {
        arquivos.append(QJsonObject{{QStringLiteral("nome"), a.Nome},
                                    {QStringLiteral("tamanho"), a.Tamanho},
                                    {QStringLiteral("sha256"), a.Sha256},
                                    {QStringLiteral("destinos"), Lista(a.Destinos)},
                                    {QStringLiteral("ftp"), a.Ftp},
                                    {QStringLiteral("sftp"), a.Sftp},
                                    {QStringLiteral("s3"), a.S3},
                                    {QStringLiteral("email"), a.Email},
                                    {QStringLiteral("nao_comprovado"), a.NaoComprovado},
                                    {QStringLiteral("comprovado"), a.Comprovado}});
    }
    // "resultado" is for whoever reads the file: DoJson ignores it, and the text is worked out
    // again from the code and the dumps.
    return QJsonObject{{QStringLiteral("inicio"), Data(Inicio)},
                       {QStringLiteral("fim"), Data(Fim)},
                       {QStringLiteral("modo"),
                        Automatico ? QStringLiteral("agendado") : QStringLiteral("janela")},
                       {QStringLiteral("codigo"), CodigoSaida},
                       {QStringLiteral("resultado"), TextoResultado()},
                       {QStringLiteral("dumps"), dumps},
                       {QStringLiteral("arquivos"), arquivos},
                       {QStringLiteral("erros"), Lista(Erros)},
                       {QStringLiteral("notas"), Lista(Notas)},
                       {QStringLiteral("removidos"), Lista(Removidos)}};
}

std::optional<TnRegistroExecucao> TnRegistroExecucao::DoJson(const QJsonObject& o) {
    TnRegistroExecucao r;
    r.Inicio = DataDe(o.value(QLatin1String("inicio")));
    r.Fim = DataDe(o.value(QLatin1String("fim")));
    // Other fields may be missing. An object with just these two is accepted, with an invalid end
    // time, empty lists and the mode of a window run; an empty object is refused.
    if (!r.Inicio.isValid() || !o.value(QLatin1String("codigo")).isDouble()) {
        return std::nullopt;
    }
    // Any word but "agendado", or none, counts as a run from the window.
    r.Automatico = o.value(QLatin1String("modo")).toString() == QLatin1String("agendado");
    r.CodigoSaida = o.value(QLatin1String("codigo")).toInt();
    for (const QJsonValue& v : o.value(QLatin1String("dumps")).toArray()) {
        const QJsonObject d = v.toObject();
        // The values are matched by position, so their order must follow the members of
        // TnDumpHistorico, not the order of the keys in the file.
        r.Dumps.append({d.value(QLatin1String("base")).toString(),
                        d.value(QLatin1String("arquivo")).toString(),
                        Numero(d.value(QLatin1String("tamanho"))),
                        Numero(d.value(QLatin1String("tabelas"))),
                        Numero(d.value(QLatin1String("registros"))),
                        ProvaDoTexto(d.value(QLatin1String("prova")).toString()),
                        d.value(QLatin1String("detalhe")).toString()});
    }
    for (const QJsonValue& v : o.value(QLatin1String("arquivos")).toArray()) {
        const QJsonObject a = v.toObject();
        // The order here differs from ParaJson: sftp and s3 come last, after the two proof flags.
        // The six flags are all bool, so two of them swapped would still compile and quietly
        // exchange their meaning.
        r.Arquivos.append(
            {a.value(QLatin1String("nome")).toString(), Numero(a.value(QLatin1String("tamanho"))),
             a.value(QLatin1String("sha256")).toString(),
             ListaDe(a.value(QLatin1String("destinos"))), a.value(QLatin1String("ftp")).toBool(),
             a.value(QLatin1String("email")).toBool(),
             a.value(QLatin1String("nao_comprovado")).toBool(),
             a.value(QLatin1String("comprovado")).toBool(), a.value(QLatin1String("sftp")).toBool(),
             a.value(QLatin1String("s3")).toBool()});
    }
    // A line without one of these keys gives an empty list, so it still loads.
    r.Erros = ListaDe(o.value(QLatin1String("erros")));
    r.Notas = ListaDe(o.value(QLatin1String("notas")));
    r.Removidos = ListaDe(o.value(QLatin1String("removidos")));
    return r;
}

} // namespace tn::tornivo
