/*
 * Gives a new job its starting values and describes the stored fields of a job and of its database
 * rows as tables. Each table entry pairs a stored name with a pointer to the member, so code that
 * walks a table can handle the record without naming its fields. The database rows in Bases are
 * not in the job's table; they have a table of their own in CamposBase. A small helper splits
 * multi-line fields into lines.
 */
#include "tornivo/core/trabalho/TnTrabalho.h"

#include "tornivo/core/trabalho/Padroes.h"

namespace tn::tornivo {

// Starts from the member initialisers, so whatever is not set here keeps the value given in the
// struct, such as the alert marks that begin ticked. The restore test is the one mark that
// differs: false in the struct, true for a new job.
TnTrabalho TnTrabalho::Padrao() {
    TnTrabalho t;
    t.MemoBackup = OrigemPadrao();
    t.EditDestino = DestinoPadrao();
    t.EditMascara = QStringLiteral("YYMMDDHHNN");
    t.EditSftpPorta = QStringLiteral("22");
    t.CheckBoxTestarRestauracao = true;
    return t;
}

// A member missing from this table is not described to code that goes by it. The order follows the
// declarations, and a new field belongs at the same place in both. Passwords, key passphrase and
// S3 secret use CampoSenha, not CampoTexto.
const std::vector<TnCampo<TnTrabalho>>& TnTrabalho::Campos() {
    using T = TnTrabalho;
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<TnCampo<T>> campos = {
        CampoTexto("MemoLinhaComando", &T::MemoLinhaComando),
        CampoTexto("MemoBackup", &T::MemoBackup),
        CampoTexto("MemoExclusao", &T::MemoExclusao),
        CampoTexto("EditDestino", &T::EditDestino),
        CampoTexto("EditMascara", &T::EditMascara),
        CampoMarca("CheckBoxDelLocal", &T::CheckBoxDelLocal),
        CampoTexto("EditManterUltimos", &T::EditManterUltimos),
        CampoTexto("EditManterDias", &T::EditManterDias),
        CampoSenha("EditSenhaZip", &T::EditSenhaZip),
        CampoMarca("CheckBoxHibernar", &T::CheckBoxHibernar),
        CampoMarca("CheckBoxUsar7Zip", &T::CheckBoxUsar7Zip),
        CampoPagina("PageControl1", &T::PageControl1),
        CampoMarca("CheckBoxCopiarServidor", &T::CheckBoxCopiarServidor),
        CampoSenha("EditSenhaServidor", &T::EditSenhaServidor),
        CampoTexto("EditUsuario", &T::EditUsuario),
        CampoTexto("EditHost", &T::EditHost),
        CampoTexto("EditDiretorio", &T::EditDiretorio),
        CampoMarca("CheckBoxModoPassivo", &T::CheckBoxModoPassivo),
        CampoMarca("CheckBoxFtpTls", &T::CheckBoxFtpTls),
        CampoMarca("CheckBoxCopiarSftp", &T::CheckBoxCopiarSftp),
        CampoTexto("EditSftpHost", &T::EditSftpHost),
        CampoTexto("EditSftpPorta", &T::EditSftpPorta),
        CampoTexto("EditSftpDiretorio", &T::EditSftpDiretorio),
        CampoTexto("EditSftpUsuario", &T::EditSftpUsuario),
        CampoSenha("EditSftpSenha", &T::EditSftpSenha),
        CampoTexto("EditSftpChave", &T::EditSftpChave),
        CampoSenha("EditSftpSenhaChave", &T::EditSftpSenhaChave),
        CampoMarca("CheckBoxEnviarEmail", &T::CheckBoxEnviarEmail),
        CampoSenha("EditEmailSenha", &T::EditEmailSenha),
        CampoTexto("EditEmailUsuario", &T::EditEmailUsuario),
        CampoTexto("EditEmailHost", &T::EditEmailHost),
        CampoTexto("EditEmails", &T::EditEmails),
        CampoTexto("EditDivdirAnexo", &T::EditDivdirAnexo),
        CampoMarca("CheckBoxEmailTls", &T::CheckBoxEmailTls),
        CampoMarca("CheckBoxRestore", &T::CheckBoxRestore),
        CampoMarca("CheckBoxTestarRestauracao", &T::CheckBoxTestarRestauracao),
        CampoMarca("CheckBoxAvisarEmail", &T::CheckBoxAvisarEmail),
        CampoTexto("EditAvisarFalhas", &T::EditAvisarFalhas),
        CampoMarca("CheckBoxAvisarDiario", &T::CheckBoxAvisarDiario),
        CampoMarca("CheckBoxAvisarDesktop", &T::CheckBoxAvisarDesktop),
        CampoMarca("CheckBoxAvisarBase", &T::CheckBoxAvisarBase),
        CampoMarca("CheckBoxCopiarS3", &T::CheckBoxCopiarS3),
        CampoTexto("EditS3Endpoint", &T::EditS3Endpoint),
        CampoTexto("EditS3Regiao", &T::EditS3Regiao),
        CampoTexto("EditS3Bucket", &T::EditS3Bucket),
        CampoTexto("EditS3Prefixo", &T::EditS3Prefixo),
        CampoTexto("EditS3Chave", &T::EditS3Chave),
        CampoSenha("EditS3Segredo", &T::EditS3Segredo),
        CampoMarca("CheckBoxS3EstiloCaminho", &T::CheckBoxS3EstiloCaminho),
    };
    return campos;
}

const std::vector<TnCampo<TnDadosBase>>& CamposBase() {
    using B = TnDadosBase;
    static const std::vector<TnCampo<B>> campos = {
        CampoTexto("EditServidor", &B::EditServidor), CampoTexto("EditPorta", &B::EditPorta),
        CampoTexto("EditBase", &B::EditBase),         CampoTexto("EditUser", &B::EditUser),
        CampoSenha("EditSenha", &B::EditSenha),
    };
    return campos;
}

QStringList LinhasDoTexto(const QString& texto) {
    // Splitting an empty text would give one empty line; an empty field has to give none.
    if (texto.isEmpty()) {
        return {};
    }
    QStringList linhas = texto.split(QLatin1Char('\n'));
    // Only one final break is taken off: "a\nb\n" splits into "a", "b", "" and gives two lines,
    // while "a\n\n" still gives "a" and an empty line.
    if (linhas.size() > 1 && linhas.last().isEmpty()) {
        linhas.removeLast();
    }
    return linhas;
}

} // namespace tn::tornivo
