/*
 * Writes one notice into a Firebird database, then the rows of its recipients, picked by user
 * group. GravarErro gives each call a connection name of its own and has the connection removed on
 * the way out. Gravar does the work in a fixed order: open, look for the notice tables, take a
 * number and insert, add the recipients, close. Failing SQL ends in Falhar, which raises TnErro
 * with the database's own text; missing tables raise TnSemTabelasAviso instead, so a caller can
 * tell the two apart.
 */
#include "tornivo/core/aviso/TTornivoAviso.h"

#include "shared/programa/TnErro.h"
#include "shared/tempo/TnRelogio.h"
#include "tornivo/core/aviso/LogAviso.h"
#include "tornivo/core/aviso/TnSemTabelasAviso.h"
#include "tornivo/core/etapa/TnRelatorioErros.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace tn::tornivo {

namespace {

// The statements as the business database expects them, kept exactly.
const char* const kMaiorNumero =
    "select max(NUMEROKVTAVISO) from KVTAVISO where TIPOKVTAVISO = 'I'";
const char* const kInserirAviso =
    "insert into KVTAVISO(TIPOKVTAVISO,NUMEROKVTAVISO,DATAHORA,ASSUNTO,TEXTOAVISO,CODIGOUSUARIO,"
    "NUMEROATENDIMENTO) values('I',:NUMEROKVTAVISO,:DATAHORA,:ASSUNTO,:TEXTOAVISO,0,null)";
// No column list is given, so the order of the selected values must match the column order of
// KVTAVISODESTIN. 'I' and :pCodigo repeat the type and number of the notice.
const char* const kInserirDestinatarios =
    "insert into KVTAVISODESTIN select 'I', :pCodigo , CODIGOUSUARIO, :pData  from "
    "usuariogrupousu U  join grupousuario G  on G.CODIGOGRUPOUSUARIO = U.CODIGOGRUPOUSUARIO  "
    "where G.DESCRGRUPOUSUARIO = 'Administrador' ";

const char* const kTabelasAviso =
    "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in ('KVTAVISO', "
    "'KVTAVISODESTIN')";

// Two writers numbering at once: the loser of each round takes the number
// again. Past this many rounds something else is wrong.
constexpr int kTentativas = 5;
// Firebird's SQLCODE for a duplicate in a primary or unique key.
const char* const kChaveDuplicada = "-803";

// Atomic so that calls on different threads get different names; Qt replaces an existing
// connection when a name is added twice.
std::atomic<int> gConexoes{0};

QString TextoErro(const QSqlError& e) {
    QString t = e.databaseText().trimmed();
    const QString driver = e.driverText().trimmed();
    // The driver's text goes in front only when the database's text does not already contain it,
    // so nothing is told twice.
    if (!driver.isEmpty() && !t.contains(driver)) {
        t = t.isEmpty() ? driver : driver + TnRelatorioErros::Separador() + t;
    }
    return t.isEmpty() ? QStringLiteral("Erro desconhecido do banco de dados.") : t;
}

// Never returns, which lets callers carry on below it as on success and lets inserirAviso end
// without a return value.
[[noreturn]] void Falhar(const QString& contexto, const QSqlError& e) {
    throw TnErro(contexto + TnRelatorioErros::Separador() + TextoErro(e));
}

// The date-time value zero of the business software: 1899-12-30 00:00.
QDateTime DataHoraZero() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

bool TemTabelasAviso(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QString::fromLatin1(kTabelasAviso))) {
        Falhar(QStringLiteral("Aviso: não foi possível consultar as tabelas da base."),
               q.lastError());
    }
    const bool tem = q.next() && q.value(0).toInt() > 0;
    q.finish();
    return tem;
}

int MaiorNumero(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QString::fromLatin1(kMaiorNumero))) {
        Falhar(QStringLiteral("Aviso: não foi possível ler o número do aviso."), q.lastError());
    }
    // On an empty table max() still gives one row, holding NULL, which toInt reads as 0; the first
    // notice then gets number 1.
    const int n = q.next() ? q.value(0).toInt() : 0;
    // Ends the read's transaction before the inserts.
    q.finish();
    return n;
}

// True when written; false when the number was taken meanwhile.
bool inserirAviso(QSqlDatabase& db, int numero, const QString& titulo, const QString& mensagem,
                  bool ultima) {
    QSqlQuery q(db);
    if (!q.prepare(QString::fromLatin1(kInserirAviso))) {
        Falhar(QStringLiteral("Aviso: não foi possível preparar o aviso."), q.lastError());
    }
    q.bindValue(QStringLiteral(":NUMEROKVTAVISO"), numero);
    q.bindValue(QStringLiteral(":DATAHORA"), TnRelogio::Agora());
    q.bindValue(QStringLiteral(":ASSUNTO"), titulo);
    q.bindValue(QStringLiteral(":TEXTOAVISO"), mensagem);
    if (q.exec()) {
        return true;
    }
    // A duplicate key is a lost race and worth another round, except in the last one, where it is
    // raised like other errors. That is what ends the loop in Gravar.
    if (!ultima && q.lastError().nativeErrorCode() == QLatin1String(kChaveDuplicada)) {
        return false;
    }
    Falhar(QStringLiteral("Aviso: não foi possível gravar o aviso."), q.lastError());
}

void InserirDestinatarios(QSqlDatabase& db, int numero) {
    QSqlQuery q(db);
    if (!q.prepare(QString::fromLatin1(kInserirDestinatarios))) {
        Falhar(QStringLiteral("Aviso: não foi possível preparar os destinatários."), q.lastError());
    }
    q.bindValue(QStringLiteral(":pCodigo"), numero);
    q.bindValue(QStringLiteral(":pData"), DataHoraZero());
    if (!q.exec()) {
        Falhar(QStringLiteral("Aviso: não foi possível gravar os destinatários do aviso."),
               q.lastError());
    }
}

void Gravar(const QString& nomeConexao, const QString& servidor, const QString& porta,
            const QString& base, const QString& usuario, const QString& senha,
            const QString& titulo, const QString& mensagem) {
    // This handle is local, as are the queries, so they are gone before GravarErro removes the
    // connection.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nomeConexao);
    if (!db.isValid()) {
        throw TnErro(QStringLiteral("Aviso: o driver de Firebird do Qt SQL (QIBASE) não está "
                                    "instalado."));
    }
    db.setHostName(servidor);
    // A blank port is left to the driver's default. Otherwise it must be a whole number from 1 to
    // 65535: " 3050 " passes, "0", "70000" and "abc" raise an error before connecting.
    if (!porta.trimmed().isEmpty()) {
        bool ok = false;
        const int p = porta.trimmed().toInt(&ok);
        if (!ok || p <= 0 || p > 65535) {
            throw TnErro(QStringLiteral("Aviso: porta inválida: ") + porta);
        }
        db.setPort(p);
    }
    db.setDatabaseName(base);
    db.setUserName(usuario);
    db.setPassword(senha);
    // Accents of titles and texts reach the database as the characters they are.
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    // Names base, server, port and user; the password stays out of the log.
    qCDebug(LogAviso).noquote() << QStringLiteral("conectando a %1 em %2:%3 como %4")
                                       .arg(base,
                                            servidor.isEmpty() ? QStringLiteral("(local)")
                                                               : servidor,
                                            porta, usuario);
    if (!db.open()) {
        Falhar(QStringLiteral("Aviso: não foi possível conectar à base ") + base +
                   QStringLiteral("."),
               db.lastError());
    }
    // Checked before numbering, so that a base without the tables raises its own exception type
    // and not a failed select.
    if (!TemTabelasAviso(db)) {
        throw TnSemTabelasAviso(QStringLiteral("A base ") + base +
                                QStringLiteral(" não tem as tabelas de avisos (KVTAVISO, "
                                               "KVTAVISODESTIN)."));
    }
    int numero = 0;
    // The loop needs no bound of its own: rounds 1 to 4 may lose the number, round 5 writes or
    // throws. If the highest number is 41 and two writers both try 42, the loser reads 42 and
    // takes 43.
    for (int tentativa = 1;; ++tentativa) {
        numero = MaiorNumero(db) + 1;
        if (inserirAviso(db, numero, titulo, mensagem, tentativa == kTentativas)) {
            break;
        }
    }
    // Needs the number that was finally written, hence after the loop.
    InserirDestinatarios(db, numero);
    db.close();
    qCDebug(LogAviso).noquote() << "aviso" << numero << "gravado:" << titulo;
}

} // namespace

void TTornivoAviso::GravarErro(const QString& _AServidor, const QString& _APorta,
                               const QString& _ADataBase, const QString& _AUsername,
                               const QString& _APassword, const QString& _ATitulo,
                               const QString& _AMensagem) {
    // The counter is raised before use, so the first call is "tn_aviso_1".
    const QString nome = QStringLiteral("tn_aviso_%1").arg(++gConexoes);
    // The connection is forgotten on every exit, once nothing uses it.
    struct Remover {
        QString nome;
        ~Remover() { QSqlDatabase::removeDatabase(nome); }
    } remover{nome};
    // The remover is declared before this call, so its destructor runs after Gravar has dropped
    // its handle, on a throw too. Qt requires that nothing still uses a connection when it is
    // removed.
    Gravar(nome, _AServidor, _APorta, _ADataBase, _AUsername, _APassword, _ATitulo, _AMensagem);
}

} // namespace tn::tornivo
