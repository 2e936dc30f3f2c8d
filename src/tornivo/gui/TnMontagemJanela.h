#pragma once
// Builds the controls of the main window, band by band from the top, and
// gives them their names, captions, hints and defaults. The window's
// behaviour lives in TnfrmBackup; this is only its layout.

class QLabel;
class QSplitter;
class QVBoxLayout;

namespace tn::tornivo {

class TnfrmBackup;

struct TnPartesJanela {
    QVBoxLayout* LayoutBases; // holds the database rows, in order
    QLabel* LabelBases;       // its accelerator takes the user to the rows
    QSplitter* Bandas;        // the resizable bands
};

TnPartesJanela MontarJanelaBackup(TnfrmBackup& janela);

} // namespace tn::tornivo
