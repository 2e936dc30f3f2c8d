/*
 * Answers whether marker files exist and keeps each answer under the marker's name. Ligado tries
 * the cache and, on a miss, builds the path through DirUsu, which may itself query "tsplus";
 * Consultar then tests the disk and stores the answer. The mutex is not recursive, so no method
 * may hold it while calling another that locks.
 */
#include "shared/programa/TnConfig.h"

#include "shared/programa/Programa.h"
#include "shared/tempo/TnRelogio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tn {

namespace {
constexpr std::int64_t kValidadeMs = 20000;
} // namespace

TnConfig& TnConfig::Instancia() {
    static TnConfig instancia;
    return instancia;
}

QString TnConfig::DirUsu() {
    if (!EhTSPlus()) {
        return PastaPrograma();
    }
    const QString documentos =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // "/home/u/Documents" is cut to "/home/u/", giving "/home/u/Mirvane/".
    return documentos.left(documentos.lastIndexOf(QLatin1Char('/')) + 1) +
           QStringLiteral("Mirvane/");
}

bool TnConfig::EhTSPlus() {
    return Consultar(QStringLiteral("tsplus"), PastaPrograma() + QStringLiteral("tsplus"), false);
}

bool TnConfig::Ligado(const QString& nome, bool desligar) {
    {
        // DirUsu asks EhTSPlus, which takes the lock itself.
        std::lock_guard<std::mutex> l(FTrava);
        const auto it = FCache.constFind(nome);
        if (it != FCache.constEnd() && TnRelogio::Ms() - it->Tempo < kValidadeMs) {
            return it->Resultado;
        }
    }
    return Consultar(nome, DirUsu() + nome, desligar);
}

bool TnConfig::Consultar(const QString& nome, const QString& caminho, bool desligar) {
    std::lock_guard<std::mutex> l(FTrava);
    const std::int64_t agora = TnRelogio::Ms();
    const auto it = FCache.constFind(nome);
    // Checked again because another thread may have filled the entry after Ligado released the
    // lock.
    if (it != FCache.constEnd() && agora - it->Tempo < kValidadeMs) {
        return it->Resultado;
    }
    const bool existe = QFileInfo::exists(caminho);
    if (existe && desligar) {
        QFile::remove(caminho);
    }
    FCache.insert(nome, Entrada{existe, agora});
    return existe;
}

} // namespace tn
