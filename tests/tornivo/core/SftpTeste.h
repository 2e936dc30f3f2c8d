#pragma once
// A run's SFTP page filled for a test's sshd (key login into a folder under
// its root), with the server's key in the known_hosts of a home of the
// test's own, which HOME names while the object lives.

#include "fixtures/ServidorSFTP.h"
#include "fixtures/TestEnv.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QByteArray>

namespace tnt {

class SftpTeste {
public:
    SftpTeste(const TServidorSFTP& servidor, const PastaTemporaria& pasta)
        : FServidor(servidor), FHomeAnterior(qgetenv("HOME")) {
        pasta.Escrever(QStringLiteral("home/.ssh/known_hosts"),
                       servidor.LinhaHostsConhecidos().toUtf8() + '\n');
        qputenv("HOME", pasta.Arquivo(QStringLiteral("home")).toUtf8());
    }
    ~SftpTeste() { qputenv("HOME", FHomeAnterior); }
    SftpTeste(const SftpTeste&) = delete;
    SftpTeste& operator=(const SftpTeste&) = delete;

    // Ticks the page and fills it; the archives go to Raiz() + "/" + pasta.
    void Preencher(tn::tornivo::TnTrabalho& t, const QString& pasta) const {
        t.CheckBoxCopiarSftp = true;
        t.EditSftpHost = FServidor.Host();
        t.EditSftpPorta = QString::number(FServidor.Porta());
        t.EditSftpUsuario = FServidor.Usuario();
        t.EditSftpChave = FServidor.Chave();
        t.EditSftpDiretorio = FServidor.Raiz() + QLatin1Char('/') + pasta;
    }

private:
    const TServidorSFTP& FServidor;
    QByteArray FHomeAnterior;
};

} // namespace tnt
