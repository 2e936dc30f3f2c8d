/*
 * Prepares real Firebird databases, runs the backup step on them and inspects the outcome with
 * isql and fbstat. A test makes a database with Local and passes its row to Rodar, which joins the
 * settings from parametros with the context from Contexto and calls BackupFirebird. Notices raised
 * on the way reach FEventos through the callback set in the constructor. The program folder and
 * environment variables are changed by objects that undo their change when destroyed, while the
 * server is shared by the tests of one process.
 */
#include "tornivo/core/DumpTeste.h"

#include "fixtures/BancoFirebird.h"
#include "fixtures/ProcessoServidor.h"
#include "shared/processo/LocalizarPrograma.h"
#include "shared/programa/Programa.h"
#include "tornivo/core/BaseNegocio.h"
#include "tornivo/core/aviso/TTornivoAviso.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <memory>

namespace tnt {

bool CriarBaseComDados(const QString& caminho, int linhas, QString* erro) {
    // SET TERM makes "^" the terminator, so the semicolons inside the block do not end it early.
    // IDs run from 0 to linhas - 1: 25 rows give 0 to 24. The argument is filled in before the
    // business schema is appended.
    const QString sql =
        QStringLiteral("CREATE TABLE CLIENTE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60));\n"
                       "SET TERM ^;\n"
                       "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
                       "  WHILE (I < %1) DO BEGIN\n"
                       "    INSERT INTO CLIENTE VALUES (:I, 'Conceição nº ' || :I); I = I + 1;\n"
                       "  END\nEND^\nSET TERM ;^\n")
            .arg(linhas) +
        EsquemaNegocio();
    return BancoFirebird::Criar(caminho, sql, erro);
}

int ContarClientes(const QString& conexao, const QString& senha) {
    const ResultadoIsql r = BancoFirebird::Executar(
        conexao, QStringLiteral("SET LIST ON;\nSELECT COUNT(*) AS N FROM CLIENTE;\n"),
        QStringLiteral("SYSDBA"), senha);
    static const QRegularExpression n(QStringLiteral("N +(\\d+)"));
    const auto m = n.match(r.saida);
    // -1 keeps an unreadable database apart from an empty table, which gives 0.
    return r.Ok() && m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString AtributosBase(const QString& conexao, const QString& senha) {
    QString saida;
    // The login goes through the environment, and the password variable is added only when there
    // is one.
    QList<QPair<QString, QString>> ambiente{{QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA")}};
    if (!senha.isEmpty()) {
        ambiente.append({QStringLiteral("ISC_PASSWORD"), senha});
    }
    if (ExecutarFerramenta(QStringLiteral("fbstat"), {QStringLiteral("-h"), conexao}, ambiente,
                           &saida) != 0) {
        // Failures come back as text, so a failed comparison in a test shows what fbstat said.
        return QStringLiteral("fbstat failed: ") + saida;
    }
    static const QRegularExpression atributos(QStringLiteral("Attributes\\s+([^\\n]*)"));
    const auto m = atributos.match(saida);
    return m.hasMatch() ? m.captured(1).trimmed() : QStringLiteral("no attributes: ") + saida;
}

quint64 Inode(const QString& caminho) {
    struct stat st {};
    // A file that cannot be examined gives 0, so check for that before comparing two results.
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_ino : 0;
}

tn::tornivo::TnDadosBase BaseLocal(const QString& caminho) {
    // The embedded engine does not verify passwords, so any text serves here.
    return {{}, {}, caminho, QStringLiteral("SYSDBA"), QStringLiteral("qualquer")};
}

void EventosGravados::GravarAviso(const QString& titulo, const QString& mensagem) {
    // Recorded before the database write, so the list holds the notice whatever that write does.
    avisos.append({titulo, mensagem});
    if (baseAvisos != nullptr) {
        tn::tornivo::TTornivoAviso::GravarErro(baseAvisos->EditServidor, baseAvisos->EditPorta,
                                               baseAvisos->EditBase, baseAvisos->EditUser,
                                               baseAvisos->EditSenha, titulo, mensagem);
    }
}

QStringList EventosGravados::Titulos() const {
    QStringList t;
    for (const auto& a : avisos) {
        t << a.first;
    }
    return t;
}

PastaProgramaTeste::PastaProgramaTeste() {
    tn::DefinirPastaPrograma(Caminho());
}

PastaProgramaTeste::~PastaProgramaTeste() {
    // This sets an empty folder rather than the previous one, so two of these objects should not
    // overlap. FPasta still exists at this point, as members are destroyed after the body.
    tn::DefinirPastaPrograma({});
}

void PastaProgramaTeste::InstalarScript(const QString& nome, const QString& corpo) const {
    const QString c = FPasta.Escrever(nome, (QStringLiteral("#!/bin/sh\n") + corpo).toUtf8());
    // Without the execute permission the script could not be started as a program.
    QFile::setPermissions(c, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool FerramentasFirebird() {
    return BancoFirebird::Disponivel() &&
           !tn::LocalizarPrograma(QStringLiteral("gbak")).isEmpty() &&
           !tn::LocalizarPrograma(QStringLiteral("gfix")).isEmpty();
}

void PastaProgramaTeste::InstalarLogger(const QString& registro) const {
    // Quoting "$@" keeps an argument with blanks on one line, and ">>" collects the arguments of
    // successive calls. The path sits in single quotes, so it must not contain one.
    InstalarScript(QStringLiteral("logger"),
                   QStringLiteral("for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '") +
                       registro + QStringLiteral("'\n"));
}

QString SenhaPadraoTeste() {
    return QStringLiteral("plumtrove-teste");
}

TesteDump::TesteDump() {
    // The callback holds this fixture's address; FEventos is declared before FContexto and so
    // outlives it.
    FContexto.DefinirGravarAviso([this](const QString& titulo, const QString& mensagem) {
        FEventos.GravarAviso(titulo, mensagem);
    });
}

void TesteDump::SetUp() {
    TN_REQUIRE(FerramentasFirebird(), kSemFerramentasFirebird);
    // The blanks in the path make a missing quote around it show up.
    FDestino = FPasta.Caminho() + QStringLiteral("/destino com blank/");
}

ServidorFirebird* TesteDump::Servidor() {
    static std::unique_ptr<ServidorFirebird> s;
    static bool tentado = false;
    // A null pointer alone could not tell "not tried" from "failed"; the flag keeps later tests
    // from repeating a failed start. Callers borrow the pointer and must not delete it.
    if (!tentado) {
        tentado = true;
        if (ServidorFirebird::Disponivel()) {
            s = std::make_unique<ServidorFirebird>();
            if (!s->Iniciar()) {
                s.reset();
            }
        }
    }
    return s.get();
}

QString TesteDump::Local(const QString& nome, int linhas) {
    const QString c = FPasta.Arquivo(nome);
    // The name may include subfolders, which must exist before the database is created.
    QDir().mkpath(QFileInfo(c).absolutePath());
    QString erro;
    EXPECT_TRUE(CriarBaseComDados(c, linhas, &erro)) << erro.toStdString();
    return c;
}

tn::tornivo::TnParametrosBackupFirebird
TesteDump::parametros(const QList<tn::tornivo::TnDadosBase>& bases) const {
    tn::tornivo::TnParametrosBackupFirebird p;
    p.Bases = bases;
    p.SenhaAdministrador = SenhaPadraoTeste();
    // This method is const but Config takes a plain pointer. The result points into the fixture
    // and must not outlive it.
    p.Config = const_cast<tn::TnConfig*>(&FConfig);
    return p;
}

tn::tornivo::TnContextoEtapa& TesteDump::Contexto(bool automatico) {
    // FDestino is copied on each call, so a test can change it before running. The context itself
    // is the same object each time, and FEventos keeps adding up over several runs.
    FContexto.FDirDestino = FDestino;
    FContexto.FModoAutomatico = automatico;
    return FContexto;
}

tn::tornivo::TnResultadoBackupFirebird
TesteDump::Rodar(const QList<tn::tornivo::TnDadosBase>& bases, bool automatico, bool restore) {
    tn::tornivo::TnParametrosBackupFirebird p = parametros(bases);
    p.CheckBoxRestore = restore;
    return tn::tornivo::BackupFirebird(p, Contexto(automatico));
}

VariavelAmbiente::VariavelAmbiente(const char* nome, const QString& valor)
    : FNome(nome), FAnterior(qgetenv(nome)), FHavia(qEnvironmentVariableIsSet(nome)) {
    // The old value is saved by the initializers before this overwrites it. FHavia is needed
    // because qgetenv returns an empty value both for an unset variable and for an empty one. Only
    // the pointer to the name is kept, so the name must outlive the object.
    qputenv(nome, valor.toUtf8());
}

VariavelAmbiente::~VariavelAmbiente() {
    if (FHavia) {
        qputenv(FNome, FAnterior);
    } else {
        qunsetenv(FNome);
    }
}

} // namespace tnt
