#pragma once
// The job's own command lines, run once per run before the archives are
// planned, so that a command can prepare files the archives then take in.
//
// A line is split the way Windows splits a command line (blanks separate,
// double quotes group and are removed, backslashes escape only quotes), so
// a job written for either system reads the same. The program is the first
// part of the line and must be given by path, relative to the current
// folder or absolute: nothing is looked up on PATH. It runs in its own
// folder, hidden, and is waited for; what it prints and its exit code are
// not looked at, and a program that cannot be started is skipped without a
// word, as the job's author expects of these lines.

#include "shared/processo/TnComando.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace tn::tornivo {

// The program text of a line: after an opening double quote, up to the
// next one (or the end); otherwise up to the first blank (or the end).
QString ProgramaDaLinha(const QString& linha);

// The parts of a command line as a Windows program receives them in argv.
QStringList DividirLinhaComando(const QString& linha);

// How the line is started: the program by its full path, its folder as the
// working folder, the remaining parts as arguments. A ".sh" file that is not
// executable runs through /bin/sh, as a ".bat" needs no execute right.
TnComando ComandoDaLinha(const QString& linha);

// Starts one line and waits for its end. Returns at once when cancelar is
// set, after ending the program and all it started.
void ExecutarLinha(const QString& linha, const std::atomic<bool>* cancelar = nullptr);

// Every line in order; lines with no characters are skipped. Stops before
// the next line once cancelar is set. progresso, when given, learns how many
// lines have been taken so far out of the total.
void ExecutarLinhasComando(const QStringList& linhas, const std::atomic<bool>* cancelar = nullptr,
                           const std::function<void(int feitas, int total)>& progresso = {});

} // namespace tn::tornivo
