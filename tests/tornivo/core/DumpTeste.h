#pragma once
// What the dump and restore tests share: databases with rows to count, what
// the step showed its host and the notices it wrote, written down in order,
// and a program folder of the test's own (tool copies, marker files).

#include "fixtures/ServidorFirebird.h"
#include "fixtures/TestEnv.h"
#include "shared/programa/TnConfig.h"
#include "tornivo/core/dump/BackupFirebird.h"
#include "tornivo/core/dump/TnLoginFirebird.h"
#include "tornivo/core/etapa/TnCancelamento.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/etapa/TnHostExecucao.h"
#include "tornivo/core/etapa/TnRelatorioErros.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace tnt {

// A database with CLIENTE (linhas rows, accents included) and the business
// tables that receive notices.
bool CriarBaseComDados(const QString& caminho, int linhas = 25, QString* erro = nullptr);

// Rows of CLIENTE through isql-fb, -1 when the database cannot be read.
int ContarClientes(const QString& conexao, const QString& senha = {});

// The "Attributes" line of the database header (fbstat -h): "shutdown" or
// "maintenance" in it means users cannot attach.
QString AtributosBase(const QString& conexao, const QString& senha = {});

// The file's identity: a database replaced by a restore is a new file.
quint64 Inode(const QString& caminho);

// A row reaching a database file directly (embedded engine).
tn::tornivo::TnDadosBase BaseLocal(const QString& caminho);

// The host of the dump step, and the notice writer of its context.
class EventosGravados : public tn::tornivo::TnHostExecucao {
public:
    void Status(const QString& texto) override { status << texto; }
    void Progresso(qint64 posicao, qint64 maximo) override {
        progresso << QStringLiteral("%1/%2").arg(posicao).arg(maximo);
    }
    void Mensagem(const QString& texto) override {
        mensagens << texto;
        if (aoMostrar) {
            aoMostrar(texto);
        }
    }
    bool Pergunta(const QString&, const QString&) override { return false; }
    bool ContagemRegressiva(int) override { return false; }
    void CampoAlterado(const QString&, const QString&) override {}
    void GravarAviso(const QString& titulo, const QString& mensagem);

    QStringList Titulos() const;

    // When set, notices are written for real into this row's database, as
    // the run does with its first row.
    tn::tornivo::TnDadosBase* baseAvisos = nullptr;
    std::function<void(const QString&)> aoMostrar;

    QStringList status, progresso, mensagens;
    QList<QPair<QString, QString>> avisos;
};

// The test's own program folder for its lifetime.
class PastaProgramaTeste {
public:
    PastaProgramaTeste();
    ~PastaProgramaTeste();
    QString Caminho() const { return FPasta.Caminho() + QLatin1Char('/'); }
    // A program of that name in the folder, found before the system's own.
    void InstalarScript(const QString& nome, const QString& corpo) const;
    // A logger that writes each of its arguments as a line into registro.
    void InstalarLogger(const QString& registro) const;

private:
    PastaTemporaria FPasta;
};

// The shared part of the dump and restore tests: a temporary folder, a
// program folder of their own, their switches and the step's context over
// the host that writes everything down.
class TesteDump : public ::testing::Test {
protected:
    TesteDump();
    void SetUp() override;
    // One private server for every test of the program: starting one takes
    // a while. Null when it cannot start.
    static ServidorFirebird* Servidor();
    // A database with linhas customers at that name inside the folder.
    QString Local(const QString& nome, int linhas = 25);
    tn::tornivo::TnParametrosBackupFirebird
    parametros(const QList<tn::tornivo::TnDadosBase>& bases) const;
    // The context with FDestino and the run mode.
    tn::tornivo::TnContextoEtapa& Contexto(bool automatico);
    tn::tornivo::TnResultadoBackupFirebird Rodar(const QList<tn::tornivo::TnDadosBase>& bases,
                                                 bool automatico, bool restore = false);

    PastaTemporaria FPasta;
    PastaProgramaTeste FPrograma;
    tn::TnConfig FConfig;
    EventosGravados FEventos;
    tn::tornivo::TnCancelamento FCancelamento;
    tn::tornivo::TnRelatorioErros FErros;
    tn::tornivo::TnContextoEtapa FContexto{FEventos, FCancelamento, FErros};
    QString FDestino;
};

// isql-fb, gbak and gfix are there to make, dump and check real databases.
bool FerramentasFirebird();
inline const char* const kSemFerramentasFirebird =
    "isql-fb, gbak and gfix (Firebird 3) are not installed";

// The default administrator password the tests run with.
QString SenhaPadraoTeste();

// An environment variable set for the lifetime of the object.
class VariavelAmbiente {
public:
    VariavelAmbiente(const char* nome, const QString& valor);
    ~VariavelAmbiente();

private:
    const char* FNome;
    QByteArray FAnterior;
    bool FHavia;
};

} // namespace tnt
