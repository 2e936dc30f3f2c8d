#pragma once
// The packing step of a run, one interface for its two packers: TnZipBackup
// (CompactarZip, ".zip") and TnCompactador7Zip (Compactar7Zip, ".7z"). The
// run picks one by the job's CheckBoxUsar7Zip and hands it the plan and the
// step's context.
//
// The contract both keep:
// - every name of every group becomes one archive in the context's
//   FDirDestino, holding the group's sources (stored by their path without
//   the leading "/", the job's exclusions left out), encrypted with the
//   context's FPassword when there is one;
// - a failure of one archive or source never stops the step: it becomes one
//   line of the context's error report, and the other archives are made;
// - a source that is missing or cannot be read is a line too;
// - the context's cancel token ends the archive being written (what was
//   written is removed) and no archive is made after it, and each packer
//   reports the cancel in its own words;
// - what the user sees goes through the context's host (the status line,
//   the progress bar).
// What each writes in its lines, and whether an archive with a failed
// source is kept, is each packer's own (see their headers). Raises only
// when the step cannot go on at all (tn::TnErro, TnAbortoSilencioso).

#include "tornivo/core/etapa/TBackupFile.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"

namespace tn::tornivo {

class TnCompactador {
public:
    virtual ~TnCompactador() = default;

    // The plan may grow: a packer that splits an archive appends the names
    // of its further volumes to the group, so the copies take them too.
    virtual void Compactar(TnPlanoBackup& plano, TnContextoEtapa& contexto) = 0;
};

} // namespace tn::tornivo
