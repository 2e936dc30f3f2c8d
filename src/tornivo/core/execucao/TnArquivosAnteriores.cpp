#include "tornivo/core/execucao/TnArquivosAnteriores.h"

#include "shared/arquivo/Arquivos.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace tn::tornivo {

namespace {

// A mask that formats to a name with a separator points into another folder;
// nothing there is ours to touch, and the packer reports the name it cannot
// create.
bool NaPastaDestino(const QString& nome) {
    return !nome.isEmpty() && !nome.contains(QLatin1Char('/'));
}

} // namespace

TnArquivosAnteriores::~TnArquivosAnteriores() {
    Restaurar();
}

QString TnArquivosAnteriores::NomeAfastado(const QString& arquivo) {
    // A copy left by a run that was killed keeps its name: a second one gets
    // a number rather than replacing it.
    QString afastado = arquivo + QStringLiteral(".anterior");
    for (int n = 2; QFileInfo::exists(afastado) || QFileInfo(afastado).isSymLink(); ++n) {
        afastado = arquivo + QStringLiteral(".anterior") + QString::number(n);
    }
    return afastado;
}

void TnArquivosAnteriores::Afastar(const TnPlanoBackup& plano, const QString& dirDestino) {
    QSet<QString> usados;
    for (const TBackupFile& grupo : plano) {
        if (!grupo.BackupItems.isEmpty()) {
            for (const QString& nome : grupo.FileBackup) {
                usados.insert(nome);
            }
        }
    }
    QSet<QString> vistos;
    for (const TBackupFile& grupo : plano) {
        for (const QString& nome : grupo.FileBackup) {
            if (!NaPastaDestino(nome) || vistos.contains(nome)) {
                continue;
            }
            vistos.insert(nome);
            const QString arquivo = dirDestino + nome;
            // Only an archive is ours: a folder of that name stays where the
            // user put it, and the packer reports the name it cannot use.
            if (!QFileInfo(arquivo).isFile()) {
                continue;
            }
            if (!usados.contains(nome)) {
                QFile::remove(arquivo);
                continue;
            }
            const QString afastado = NomeAfastado(arquivo);
            if (QFile::rename(arquivo, afastado)) {
                FAfastados.append({arquivo, afastado});
            }
        }
    }
}

void TnArquivosAnteriores::AfastarCopias(const TnPlanoBackup& plano, const QStringList& linhas) {
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        if (linhas.at(i).isEmpty()) {
            continue;
        }
        for (const TBackupFile& grupo : plano) {
            for (const QString& nome : grupo.FileBackup) {
                const QString arquivo = linhas.at(i) + nome;
                if (!NaPastaDestino(nome) || !QFileInfo(arquivo).isFile() ||
                    IdentidadeArquivo(arquivo) == IdentidadeArquivo(linhas.at(0) + nome)) {
                    continue;
                }
                const QString afastado = NomeAfastado(arquivo);
                if (QFile::rename(arquivo, afastado)) {
                    FAfastados.append({arquivo, afastado});
                }
            }
        }
    }
}

void TnArquivosAnteriores::DescartarSubstituidos() {
    FAfastados.removeIf([](const TAfastado& a) {
        if (!QFileInfo::exists(a.Arquivo)) {
            return false;
        }
        QFile::remove(a.Afastado);
        return true;
    });
}

QStringList TnArquivosAnteriores::Manter() {
    QStringList mantidos;
    FAfastados.removeIf([&mantidos](const TAfastado& a) {
        if (!QFileInfo::exists(a.Arquivo)) {
            return false;
        }
        mantidos.append(a.Afastado);
        return true;
    });
    return mantidos;
}

void TnArquivosAnteriores::Restaurar() {
    // A name taken again in the meantime keeps what is there; the earlier
    // copy then stays under its other name rather than replace it.
    for (const TAfastado& a : FAfastados) {
        if (!QFileInfo::exists(a.Arquivo)) {
            QFile::rename(a.Afastado, a.Arquivo);
        }
    }
    FAfastados.clear();
}

} // namespace tn::tornivo
