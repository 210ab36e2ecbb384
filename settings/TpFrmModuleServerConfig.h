#pragma once
// The two values of the DICOM module settings that the general settings keep in step with:
// the modality of the DICOM objects the workstation sends and the worklist association choice.
// The dialog that edits them belongs to the patients and worklist module, which builds on this
// class. Window thread only; the program entry owns the one instance.

#include <QByteArray>

class TpFrmModuleServerConfig {
public:
    QByteArray DcmModality;        // 8-bit text, from CONFIGURACOES.DCM_MODALITY
    bool AssociarWorklist = false; // "Associar Exame Sem Worklist Para Envio"
};

// The one instance of the run, or null before it is made (the settings then keep the worklist
// choice on their own).
extern TpFrmModuleServerConfig *pFrmModuleServerConfig;
