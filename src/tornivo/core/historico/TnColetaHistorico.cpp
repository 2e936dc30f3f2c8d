/*
 * Fills one record in memory between Iniciar and Encerrar, and appends it to the job's history
 * only at the end. When no history is kept the record is gathered all the same, so callers can
 * still read it through Registro().
 */
#include "tornivo/core/historico/TnColetaHistorico.h"

#include "shared/programa/TnErro.h"
#include "shared/tempo/TnRelogio.h"
#include "tornivo/core/historico/LogHistorico.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace tn::tornivo {

QString Sha256Arquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The file is read through the device piece by piece, so a large archive is not loaded whole.
    // A read error gives an empty text, not the hash of the part that was read.
    if (!hash.addData(&f)) {
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

void TnColetaHistorico::Iniciar(const QString& arquivoTrabalho, bool automatico) {
    // Record and history both start afresh, so nothing of an earlier run carries over.
    FRegistro = TnRegistroExecucao();
    FRegistro.Inicio = TnRelogio::Agora();
    FRegistro.Automatico = automatico;
    FHistorico.reset();
    // A job never saved has no place for its history yet.
    if (!arquivoTrabalho.isEmpty() && QFileInfo::exists(arquivoTrabalho)) {
        FHistorico.emplace(TnHistorico::DoTrabalho(arquivoTrabalho));
    }
}

void TnColetaHistorico::AdicionarDump(TnDumpHistorico dump) {
    const QFileInfo info(dump.Arquivo);
    // -1 marks a missing file, as 0 is the size of an empty one.
    dump.Tamanho = info.exists() ? info.size() : -1;
    FRegistro.Dumps.append(std::move(dump));
}

void TnColetaHistorico::AdicionarArquivo(const QString& caminho, TnArquivoHistorico arquivo) {
    const QFileInfo info(caminho);
    arquivo.Tamanho = info.exists() ? info.size() : -1;
    // An empty hash with a size of 0 or more means the archive was there but could not be read.
    arquivo.Sha256 = info.exists() ? Sha256Arquivo(caminho) : QString();
    FRegistro.Arquivos.append(std::move(arquivo));
}

QString TnColetaHistorico::Encerrar(int codigoSaida, const QString& erros,
                                    const QStringList& notas) {
    FRegistro.Fim = TnRelogio::Agora();
    FRegistro.CodigoSaida = codigoSaida;
    // Splitting an empty text would give a list with one empty line, so no errors is handled
    // apart.
    FRegistro.Erros = erros.isEmpty() ? QStringList() : erros.split(QStringLiteral("\r\n"));
    FRegistro.Notas = notas;
    if (!FHistorico) {
        return {};
    }
    try {
        FHistorico->Acrescentar(FRegistro);
    } catch (const TnErro& e) {
        qCWarning(LogHistorico).noquote() << e.Mensagem();
        return QStringLiteral("Histórico não gravado: ") + e.Mensagem();
    }
    return {};
}

} // namespace tn::tornivo
