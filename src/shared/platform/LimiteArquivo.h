#pragma once
// A write past the system's file-size limit (ulimit -f, or a quota set that
// way for a cron job) by default ends the whole process with a signal: no
// message, a half-written archive left behind, no copies, no report. Taken
// as an error of that one write instead, the archive writer reports it in
// words, removes what it wrote and the run goes on to say it failed.

namespace tn {

// Call once at start, before any work thread exists. Programs started
// afterwards inherit it, so their writes fail in words too.
void LimiteArquivoComoErro();

} // namespace tn
