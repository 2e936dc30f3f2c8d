#pragma once
// What the run tests share: the host of HostTeste.h, a job on temporary
// folders with a fixed clock, a packer made of a function, and the names
// inside an archive as unzip lists them.

#include "fixtures/TestEnv.h"
#include "fixtures/TnDataHoraDeTeste.h"
#include "tornivo/core/HostTeste.h"
#include "tornivo/core/execucao/TnExecucao.h"
#include "tornivo/core/pacote/TnCompactador.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>

namespace tnt {

// A run whose hibernation only counts and whose other outside steps are the
// program's own; its archives take their names from the clock, which a test
// holds at MomentoFixo with a TnDataHoraDeTeste.
inline tn::tornivo::TnEtapasExecucao EtapasTeste(int* hibernacoes = nullptr) {
    tn::tornivo::TnEtapasExecucao e = tn::tornivo::TnEtapasExecucao::Padrao();
    // As the program's own step does, without putting the machine to sleep.
    e.HibernarAoFinalizar = [hibernacoes](const tn::tornivo::TnTrabalho& t,
                                          tn::tornivo::TnHostExecucao& host) {
        if (t.CheckBoxHibernar && host.ContagemRegressiva(30) && hibernacoes != nullptr) {
            ++*hibernacoes;
        }
    };
    return e;
}

// A 7-Zip packer seam whose packer runs compactar.
inline auto Compactador7ZipDe(
    std::function<void(tn::tornivo::TnPlanoBackup&, tn::tornivo::TnContextoEtapa&)> compactar) {
    class TnCompactadorTeste : public tn::tornivo::TnCompactador {
    public:
        explicit TnCompactadorTeste(
            std::function<void(tn::tornivo::TnPlanoBackup&, tn::tornivo::TnContextoEtapa&)> f)
            : FFuncao(std::move(f)) {}
        void Compactar(tn::tornivo::TnPlanoBackup& plano,
                       tn::tornivo::TnContextoEtapa& contexto) override {
            FFuncao(plano, contexto);
        }

    private:
        std::function<void(tn::tornivo::TnPlanoBackup&, tn::tornivo::TnContextoEtapa&)> FFuncao;
    };
    return [compactar](const QString&,
                       const QStringList&) -> std::unique_ptr<tn::tornivo::TnCompactador> {
        return std::make_unique<TnCompactadorTeste>(compactar);
    };
}

// A job of no databases over the given lines (joined by "\n").
inline tn::tornivo::TnTrabalho TrabalhoTeste(const QStringList& origem, const QStringList& destino,
                                             const QStringList& exclusao = {}) {
    tn::tornivo::TnTrabalho t = tn::tornivo::TnTrabalho::Padrao();
    t.MemoBackup = origem.join(QLatin1Char('\n'));
    t.EditDestino = destino.join(QLatin1Char('\n'));
    t.MemoExclusao = exclusao.join(QLatin1Char('\n'));
    return t;
}

struct SaidaFerramenta {
    int codigo = -1;
    QString texto;
};

inline SaidaFerramenta RodarFerramenta(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(programa, argumentos);
    SaidaFerramenta s;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return s;
    }
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.texto = QString::fromUtf8(p.readAll());
    return s;
}

// Stored names of an archive, sorted ("unzip -Z1").
inline QStringList NomesNoZip(const QString& arquivo) {
    const SaidaFerramenta s =
        RodarFerramenta(QStringLiteral("unzip"), {QStringLiteral("-Z1"), arquivo});
    QStringList nomes = s.texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    nomes.sort();
    return s.codigo == 0 ? nomes : QStringList{QStringLiteral("unzip falhou: ") + s.texto};
}

// "unzip -t" passes (with the password, when given).
inline ::testing::AssertionResult ZipIntegro(const QString& arquivo, const QString& senha = {}) {
    QStringList args{QStringLiteral("-t")};
    if (!senha.isEmpty()) {
        args << QStringLiteral("-P") << senha;
    }
    args << arquivo;
    const SaidaFerramenta s = RodarFerramenta(QStringLiteral("unzip"), args);
    if (s.codigo == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "unzip -t " << arquivo.toStdString() << ": " << s.texto.toStdString();
}

// A stored name as the archive holds it: the path without its leading "/".
inline QString Guardado(const QString& caminho) {
    return caminho.mid(1);
}

// Two files hold the same bytes.
inline ::testing::AssertionResult MesmoArquivo(const QString& a, const QString& b) {
    if (!QFileInfo::exists(a) || !QFileInfo::exists(b)) {
        return ::testing::AssertionFailure()
               << "missing: " << a.toStdString() << " or " << b.toStdString();
    }
    if (LerArquivo(a) != LerArquivo(b)) {
        return ::testing::AssertionFailure()
               << a.toStdString() << " differs from " << b.toStdString();
    }
    return ::testing::AssertionSuccess();
}

// Files of a folder (not recursive), sorted.
inline QStringList ArquivosDa(const QString& pasta) {
    QStringList l = QDir(pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return l;
}

} // namespace tnt
