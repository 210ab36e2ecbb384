#pragma once
// TRitmoOffLine: reads blocks of recorded rhythm back, either from the rhythm temporary file of
// the running exam (file mode: the rhythm store's descriptor and block count) or from the rows
// of the data module's rhythm dataset (table mode: the open exam's RITMO rows, in order), and
// saves the file's blocks as RITMO rows.
//
// Window thread only. The reader owns its block buffers, not the file descriptor, which
// belongs to the rhythm store; the data module must outlive it.

#include "records/TBlocoRitmo.h"

class TpDataModuleKinvexFirebird;

class TRitmoOffLine {
public:
    // File mode: `handle` (the rhythm store's GetHandle) holding `numeroBlocos` blocks. Below
    // 1 block, or a handle that is not open: an invalid reader that reads nothing.
    TRitmoOffLine(TpDataModuleKinvexFirebird &modulo, int handle, int numeroBlocos);
    // Table mode over the rhythm dataset's rows; below 1 block: invalid.
    TRitmoOffLine(TpDataModuleKinvexFirebird &modulo, int numeroBlocos);

    bool Valido() const { return valido_; }
    int NumeroBlocos() const { return numeroBlocos_; }
    // After a successful LeBloco: the exam number and the block read.
    int NumeroExame() const { return numeroExame_; }
    const TBlocoRitmo &Bloco() const { return bloco_; }

    // Loads block n; false when invalid, n is not below the block count or a read fails. A
    // stored blob shorter than its run fills the start of the buffer, the rest is 0.
    bool LeBloco(int n);
    // File mode: one RITMO row per readable block (NumeroAmostra = block + 1), with the
    // progress window; a block the dataset already holds (a save tried again after a failed
    // apply) is written over its row. The rows stay cached until the exam is applied.
    void SalvaRitmo();
    // Table mode: deletes every row of the rhythm dataset (cached until the exam is applied),
    // with the progress window. Both modes: nothing is readable afterwards.
    void ApagaRitmo();

private:
    bool LeArquivo(int n);
    bool LeTabela(int n);

    TpDataModuleKinvexFirebird &modulo_;
    bool valido_ = false;
    int handle_ = -1; // file mode; -1 in table mode
    int numeroBlocos_ = 0;
    int numeroExame_ = 0;
    TBlocoRitmo bloco_;
    std::vector<char> buffer_;
};

// The reader in use by the rhythm review or the exam save; null otherwise. Window thread.
extern TRitmoOffLine *pRitmoOffLine;
